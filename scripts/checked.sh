#!/usr/bin/env bash
# The checked builds, with clang, each in its own directory:
#   build-asan: the C++ suite under AddressSanitizer + UndefinedBehaviorSanitizer,
#               and a short smoke run of every fuzz target on its seed corpus;
#   build-tsan: the audio-and-message-thread test under ThreadSanitizer.
# Only the targets run here are built. The tests that need a display, a
# browser or a host's plug-in bundles run in the plain build only.
#
#   scripts/checked.sh [asan|tsan|all]     (default all)
#   VELLUMET_FUZZ_SECONDS=N                seconds per fuzz target (default 15)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
what=${1:-all}
fuzz_seconds=${VELLUMET_FUZZ_SECONDS:-15}
asan_dir=${VELLUMET_ASAN_DIR:-$root/build-asan}
tsan_dir=${VELLUMET_TSAN_DIR:-$root/build-tsan}

# Symbolised reports; any finding fails the run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan-suppressions.txt}
export LLVM_SYMBOLIZER_PATH=${LLVM_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer || true)}

configure() {
  local dir=$1; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    # Light optimisation and line tables: fast enough to run, reports name lines.
    cmake -S "$root" -B "$dir" \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Checked \
      "-DCMAKE_C_FLAGS_CHECKED=-O1 -gline-tables-only -DNDEBUG" \
      "-DCMAKE_CXX_FLAGS_CHECKED=-O1 -gline-tables-only -DNDEBUG" \
      "$@" >/dev/null
  fi
}

# Runs everything even after a failure, so that one run shows them all.
status=0
run() {
  echo "checked: $*"
  local start=$SECONDS
  if "$@"; then
    echo "checked: passed in $((SECONDS - start)) s"
  else
    echo "checked: FAILED after $((SECONDS - start)) s: $*"
    status=1
  fi
}

asan_suites=(engine_tests processor_tests render_tests render_processor_tests
             vellumet_editor_tests reliability_tests concurrency_tests)
fuzzers=(fuzz_state fuzz_midi fuzz_page_messages fuzz_resources)

if [ "$what" = all ] || [ "$what" = asan ]; then
  configure "$asan_dir" -DVELLUMET_SANITIZE=address,undefined -DVELLUMET_FUZZ=ON
  cmake --build "$asan_dir" --parallel "$(nproc)" --target "${asan_suites[@]}" "${fuzzers[@]}"

  for suite in "${asan_suites[@]}"; do
    exe=$(find "$asan_dir/tests" -type f -name "$suite" -perm -u+x | head -n 1)
    run "$exe" --gtest_brief=1
  done

  # Each fuzzer starts from its seeds; what it finds goes to a scratch
  # corpus, never into the repository's.
  for f in "${fuzzers[@]}"; do
    seeds="$root/tests/fuzz/corpus/${f#fuzz_}"
    scratch="$asan_dir/fuzz-corpus/${f#fuzz_}"
    mkdir -p "$scratch"
    run "$asan_dir/tests/fuzz/$f" -max_total_time="$fuzz_seconds" -timeout=60 -rss_limit_mb=2560 \
        -print_final_stats=1 -artifact_prefix="$asan_dir/fuzz-" "$scratch" "$seeds"
  done
fi

if [ "$what" = all ] || [ "$what" = tsan ]; then
  configure "$tsan_dir" -DVELLUMET_SANITIZE=thread
  cmake --build "$tsan_dir" --parallel "$(nproc)" --target concurrency_tests
  run "$tsan_dir/tests/reliability/concurrency_tests" --gtest_brief=1
fi

exit $status
