#!/usr/bin/env bash
# The stand-alone app with a JACK server present (the dummy back end, no
# sound card): it must connect to JACK, and a computer key pressed on its
# page must come out of its JACK output. Run under run_under_xvfb.sh.
#   standalone_plays_jack.sh <app>
set -euo pipefail
app=$1
work=$(mktemp -d)
server=vellumet-test-$$
jack_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill -KILL -- "-$app_pid" 2>/dev/null || true
  [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null && wait "$jack_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export JACK_DEFAULT_SERVER=$server
jackd -n "$server" --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jack_pid=$!
for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || { cat "$work/jackd.log" >&2; fail "no JACK server"; }

HOME="$work/home" setsid "$app" >"$work/out" 2>&1 &
app_pid=$!

# Up once its JACK output exists and the page's helper has WebKit under it.
for _ in $(seq 150); do
  helper=$(pgrep -P "$app_pid" -x vellumet-webvie || true)
  if jack_lsp 2>/dev/null | grep -q '^Vellumet:out_1$' && [ -n "$helper" ] \
     && [ "$(pgrep -P "$helper" | wc -l)" -ge 2 ]; then
    break
  fi
  kill -0 "$app_pid" 2>/dev/null || { cat "$work/out" >&2; fail "the app exited"; }
  sleep 0.1
done
jack_lsp 2>/dev/null | grep -q '^Vellumet:out_1$' || fail "the app has no JACK output"
sleep 2

# A click on the page's title gives it the keyboard; A plays C3.
jack_rec -f "$work/out.wav" -d 2 Vellumet:out_1 >/dev/null 2>&1 &
rec_pid=$!
sleep 0.3
xdotool mousemove 60 100 click 1 sleep 0.3 key a
wait "$rec_pid"

# 16-bit samples after the 44-byte header: the loudest must be well above silence.
peak=$(od -An -v -t d2 -j 44 "$work/out.wav" | tr -s ' ' '\n' \
       | awk 'NF { v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m + 0 }')
[ "$peak" -gt 1000 ] || fail "nothing came out of JACK (peak $peak)"
[ ! -s "$work/out" ] || { cat "$work/out" >&2; fail "unexpected output"; }
echo "PASS (peak $peak)"
