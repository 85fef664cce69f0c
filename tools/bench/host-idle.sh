#!/usr/bin/env bash
# What an idle instance costs in a real host: each LV2 plug-in given runs
# alone in jalv on a private dummy JACK server (48000 Hz, period 512, no
# sound card), plays nothing, and the CPU time of the whole jalv process
# (all its threads) is read from /proc over the given seconds.
#
#   tools/bench/host-idle.sh [--seconds S] URI...
#
# Set LV2_PATH so that jalv finds the plug-ins, e.g. to the built
# build/plugin/Vellumet_artefacts/Release/LV2 and /usr/lib/lv2. Needs
# Debian's jackd2 and jalv.
set -euo pipefail

seconds=20
if [ "${1:-}" = "--seconds" ]; then seconds=$2; shift 2; fi

export JACK_DEFAULT_SERVER="vellumet-idle-$$"
export JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -d dummy -r 48000 -p 512 >/dev/null 2>&1 &
jack_pid=$!
jalv_pid=
cleanup() {
  [ -n "$jalv_pid" ] && kill "$jalv_pid" 2>/dev/null || true
  kill "$jack_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
sleep 2

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

fifo=$(mktemp -u)
mkfifo "$fifo"
for uri in "$@"; do
  # jalv reads commands from its input: keep it open and empty.
  jalv -n idle "$uri" <"$fifo" >/dev/null 2>&1 &
  jalv_pid=$!
  exec 3>"$fifo"
  sleep 3
  if ! kill -0 "$jalv_pid" 2>/dev/null; then
    echo "$uri: jalv did not start"
    exec 3>&-
    continue
  fi
  before=$(ticks "$jalv_pid")
  sleep "$seconds"
  after=$(ticks "$jalv_pid")
  awk -v u="$uri" -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
    'BEGIN { printf "%s: %.1f%% of a core over %d s\n", u, 100 * t / hz / s, s }'
  kill "$jalv_pid" 2>/dev/null || true
  wait "$jalv_pid" 2>/dev/null || true
  exec 3>&-
  jalv_pid=
  sleep 1
done
rm -f "$fifo"
