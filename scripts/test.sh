#!/usr/bin/env bash
# Every test: install what is missing, build, then run the whole suite, then
# the checked builds (sanitizers and the fuzzers' smoke runs, scripts/checked.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
status=0
(cd "${VELLUMET_BUILD_DIR:-$root/build}" && ctest --output-on-failure --timeout 900) || status=1
"$root/scripts/checked.sh" || status=1
exit $status
