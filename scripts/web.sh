#!/usr/bin/env bash
# The browser edition: builds out/web/ (the page, its scripts and the audio
# worklet), a folder any static web host can serve. With --serve [PORT] it
# also serves it at http://127.0.0.1:PORT/ (8080 by default) until stopped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/out/web"

serve=0
port=8080
while [ $# -gt 0 ]; do
  case "$1" in
    --serve)
      serve=1
      if [ $# -gt 1 ] && [[ "$2" =~ ^[0-9]+$ ]]; then port=$2; shift; fi
      ;;
    -h|--help)
      echo "usage: scripts/web.sh [--serve [PORT]]"
      exit 0
      ;;
    *)
      echo "web.sh: unknown argument '$1' (usage: scripts/web.sh [--serve [PORT]])" >&2
      exit 2
      ;;
  esac
  shift
done

command -v node >/dev/null 2>&1 || "$root/scripts/setup.sh"
node "$root/tools/web/build.js" "$out"
echo "Built the browser edition in $out"
if [ "$serve" = 1 ]; then
  exec node "$root/tools/web/serve.js" "$out" "$port"
fi
