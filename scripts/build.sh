#!/usr/bin/env bash
# Configures (once) and builds into build/: everything, or only the targets
# named (scripts/build.sh vellumet-render).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELLUMET_BUILD_DIR:-$root/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
