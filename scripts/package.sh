#!/usr/bin/env bash
# Builds the Debian package out/vellumet_<version>_amd64.deb (install it with
# apt install ./out/vellumet_<version>_amd64.deb).
#
#   scripts/package.sh [--no-build] [--out DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELLUMET_BUILD_DIR:-$root/build}
out=$root/out
build_first=1
while [ $# -gt 0 ]; do
  case $1 in
    --no-build) build_first=0 ;;
    --out) out=${2:?--out needs a folder}; shift ;;
    *) echo "package: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

if [ $build_first = 1 ]; then
  "$root/scripts/build.sh" Vellumet_All vellumet-render
fi
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
# cpack stages the package's tree beside it; only the package is wanted.
rm -rf "$out/_CPack_Packages"
ls "$out"/vellumet_*_amd64.deb
