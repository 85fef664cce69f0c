#!/usr/bin/env bash
# The LV2 bundle's Turtle, read against the LV2 vocabularies that Debian's
# lv2-dev installs (not whatever other plug-ins lie beside them), plus what
# the validator does not look at: float literals for ranges, a license.
#
#   lv2_turtle_test.sh BUNDLE
set -euo pipefail
bundle=$1
fail() { echo "FAIL: $*"; exit 1; }

mapfile -t schemas < <(dpkg -L lv2-dev | grep '^/usr/lib/lv2/.*\.ttl$')
[ ${#schemas[@]} -gt 0 ] || fail "no LV2 vocabularies: is lv2-dev installed?"
report=$(sord_validate "${schemas[@]}" "$bundle"/*.ttl 2>&1) || fail "sord_validate did not run: $report"
grep -Eq '^(error|warning):' <<< "$report" && fail "the bundle's Turtle:
$report"

if grep -En 'lv2:(minimum|maximum|default)[[:space:]]+-?[0-9]+[[:space:]]*[;.]?$' "$bundle"/*.ttl; then
  fail "integer literals where the values are floats"
fi
grep -q 'doap:license <' "$bundle/dsp.ttl" || fail "no doap:license"
echo "$(tail -n 1 <<< "$report")"
