#!/usr/bin/env bash
# Every test: install what is missing, build, then run the whole suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cd "${VELLUMET_BUILD_DIR:-$root/build}"
ctest --output-on-failure --timeout 900
