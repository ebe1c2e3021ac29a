#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for its share of SECONDS.
#
#   tests/fuzz/run_fuzzers.sh SECONDS [TARGET ...]
#
# TARGET names a target without its fuzz_ prefix (compare_padded,
# xcusumhk_routine, command_line, batch_csv); default all that are built.
# The committed seeds in tests/fuzz/corpus/TARGET are copied into the build
# folder's corpus, which grows from run to run; a failing input is written to
# build-fuzz/artifacts/TARGET/ and the script exits non-zero.  Rerun one with
#   build-fuzz/fuzz_TARGET build-fuzz/artifacts/TARGET/crash-...
# Environment: FUZZ_BUILD_DIR (default build-fuzz beside tests/), CLANG_CXX
# and CLANG_CC (default clang++-14 and clang-14).
set -euo pipefail

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]] || [ "$1" -lt 1 ]; then
  echo "usage: $0 SECONDS [TARGET ...]" >&2
  exit 2
fi
seconds=$1
shift

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$repo/build-fuzz}
cxx=${CLANG_CXX:-clang++-14}
cc=${CLANG_CC:-clang-14}
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for t in compare_padded xcusumhk_routine command_line batch_csv; do
    [ -x "$build/fuzz_$t" ] && targets+=("$t")
  done
fi
share=$(( seconds / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1

# SIGFPE belongs to the code under test: the routine's target handles the
# module's floating-point traps itself.
export ASAN_OPTIONS=${ASAN_OPTIONS:-handle_sigfpe=0:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

failed=()
for t in "${targets[@]}"; do
  exe="$build/fuzz_$t"
  if [ ! -x "$exe" ]; then
    echo "no target fuzz_$t in $build" >&2
    failed+=("$t")
    continue
  fi
  corpus="$build/corpus/$t"
  artifacts="$build/artifacts/$t"
  mkdir -p "$corpus" "$artifacts"
  [ -d "$here/corpus/$t" ] && cp -n "$here/corpus/$t"/* "$corpus"/ 2>/dev/null || true
  # Per-input limits: a design request may run its full 1000 outer steps,
  # which takes a few seconds under the sanitizers; a hang is one far beyond.
  options=(-max_total_time="$share" -timeout=60 -rss_limit_mb=4096 -print_final_stats=1
           -artifact_prefix="$artifacts/")
  case $t in
    xcusumhk_routine) options+=(-max_len=128) ;;
    command_line | batch_csv) options+=(-max_len=512) ;;
  esac
  echo "== fuzz_$t for ${share}s =="
  if ! "$exe" "${options[@]}" "$corpus" 2>"$build/fuzz_$t.log"; then
    tail -n 60 "$build/fuzz_$t.log" >&2
    failed+=("$t")
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' \
    "$build/fuzz_$t.log" || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
echo "fuzzing passed: ${targets[*]}"
