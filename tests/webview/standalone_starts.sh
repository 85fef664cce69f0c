#!/usr/bin/env bash
# The stand-alone app on a display with no audio device: it must open its
# window with the page, say once (and only) that it has no device, and leave
# no process behind when stopped. Run under run_under_xvfb.sh.
#   standalone_starts.sh <app> <screenshot.png>
set -euo pipefail
app=$1
shot=$2
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL -- "-$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Its settings go to a private home; an empty ALSA configuration and a JACK
# server name nobody uses make sure no device exists whatever the machine has.
: >"$work/alsa.conf"
HOME="$work/home" ALSA_CONFIG_PATH="$work/alsa.conf" JACK_DEFAULT_SERVER="vellumet-none-$$" \
  setsid "$app" >"$work/out" 2>&1 &
pid=$!

# The page is up once the helper has WebKit's processes under it.
helper=
for _ in $(seq 150); do
  helper=$(pgrep -P "$pid" -x vellumet-webvie || true)
  [ -n "$helper" ] && [ "$(pgrep -P "$helper" | wc -l)" -ge 2 ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/out" >&2; fail "the app exited"; }
  sleep 0.1
done
[ -n "$helper" ] || fail "no web-view helper started"
sleep 2

mkdir -p "$(dirname "$shot")"
import -window root "$shot"
colours=$(identify -format %k "$shot")
[ "$colours" -gt 200 ] || fail "the window looks empty ($colours colours)"

expected="No audio output device could be opened, so Vellumet is silent. Choose a device under Options > Audio/MIDI Settings."
[ "$(cat "$work/out")" = "$expected" ] || { cat "$work/out" >&2; fail "unexpected output"; }

tree=$(pgrep -g "$pid" | tr '\n' ' ')
kill -TERM -- "-$pid"
for _ in $(seq 50); do
  left=$(for p in $tree; do if [ -d "/proc/$p" ]; then echo "$p"; fi; done)
  [ -z "$left" ] && break
  sleep 0.1
done
[ -z "$left" ] || fail "processes left behind: $left"
pid=
echo PASS
