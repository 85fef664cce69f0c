#!/usr/bin/env bash
# The main job: install what is missing, build, and render the demo groove.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" vellumet-render
out=${1:-$root/out/demo.wav}
mkdir -p "$(dirname "$out")"
"${VELLUMET_BUILD_DIR:-$root/build}/tools/vellumet-render" "$root/data/demo.mid" "$out"
echo "Rendered the demo groove to $out"
