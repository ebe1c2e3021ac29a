#!/usr/bin/env bash
# Valgrind memcheck of a set of designs through the stand-in host:
#
#   tests/memcheck/run_memcheck.sh [BUILD_DIR]        (default: build beside tests/)
#
# Builds mobrelva.so and mobrelva-host in BUILD_DIR (configuring it first if
# needed), then runs each command below once natively and once under
# memcheck.  A run passes when memcheck reports no error and no definite
# leak.  Valgrind does not emulate unmasked SSE exceptions (it ignores the
# mask bits of MXCSR, with an "Unmasking SSE FP exceptions" emulation
# warning), so under it the module computes with every exception masked:
#  - a design that does not fault natively must give the same output and exit
#    code under memcheck as natively (the output is compared byte for byte);
#  - a design that faults natively (exit code 4) goes on masked under
#    memcheck, past the point where it would have trapped; it is checked for
#    memory errors only, and its masked ending is shown.
# Memcheck's own error exit code is 125, since the host's exit codes 1 to 5
# all have meanings (1: no scheme).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${1:-$repo/build}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$repo" -B "$build" >/dev/null
fi
if ! cmake --build "$build" --target mobrelva mobrelva-host -j"$(nproc 2>/dev/null || echo 2)" >"$build/memcheck-build.log" 2>&1; then
  tail -n 40 "$build/memcheck-build.log" >&2
  echo "memcheck: the build failed" >&2
  exit 2
fi
host="$build/mobrelva-host"
module="$build/mobrelva.so"

# One design a line: the host's arguments.
designs=(
  "records"
  "call XCUSUMHK O 0 1 500 10"
  "call XCUSUMHK onesided 0 1 500 10 4"
  "call XCUSUMHK T 0 1 5 5"
  "call XCUSUMHK twosided 0.5 1.5 100000 3 25"
  "--upcase table call XCUSUMHK tWoSiDeD 0 2 1000 4"
  "call XCUSUMHK O 0 1 500 5"
  "call XCUSUMHK X 0 1 500 10"
  "call XCUSUMHK onesidedx 0 1 500 10"
  "call XCUSUMHK TWOSIDED 0.58235021638837337 1.1289969378925644 23643.613763551308 7590.6333988171446"
  "call XCUSUMHK T 1.656207494894993 0.23750778133278594 23.553369986820755 89.796480551778487"
  "call XCUSUMHK onesided 2.7148176923537868 0 12.459570864026261 38265.034119034448"
  "call XCUSUMHK twosided 0.84777262750910953 -2.6866718746540199 321.13834319920807 10.965765007184137 27.630164984213806"
  "call XCUSUMHK O 0 1 500 10 0"
  "call XCUSUMHK TWOSIDED 1.7120152557543555 2.4926756473610201 18554.872009045477 923.39670920491494"
  "call XCUSUMHK ONESIDED 0.032513362094567899 2.9848077458072355 205658.50796699047 4.8308296219836997 11.531259126631108"
)

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
failures=0
printf '%-4s %-6s %-6s %-8s %s\n' "#" "native" "memchk" "result" "design"
i=0
for d in "${designs[@]}"; do
  i=$((i + 1))
  read -r -a args <<<"$d"
  set +e
  "$host" --module "$module" --timeout 600 "${args[@]}" >"$logs/native.$i" 2>&1
  native=$?
  valgrind --tool=memcheck --error-exitcode=125 --leak-check=full --errors-for-leak-kinds=definite \
    --log-file="$logs/valgrind.$i" "$host" --module "$module" --timeout 600 "${args[@]}" >"$logs/memcheck.$i" 2>&1
  checked=$?
  set -e
  result=clean
  if [ "$checked" -eq 125 ] || ! grep -q "ERROR SUMMARY: 0 errors" "$logs/valgrind.$i"; then
    result=ERRORS
  elif [ "$native" -ne 4 ] && { [ "$checked" -ne "$native" ] || ! cmp -s "$logs/native.$i" "$logs/memcheck.$i"; }; then
    result=DIFFERS
  fi
  printf '%-4s %-6s %-6s %-8s %s\n' "$i" "$native" "$checked" "$result" "$d"
  if [ "$result" = clean ] && [ "$native" -eq 4 ]; then
    echo "                            natively: $(grep -m1 -E '^ERROR' "$logs/native.$i" || echo '?')"
    echo "                            masked:   $(grep -m1 -E '^(h =|XCUSUMHK:)' "$logs/memcheck.$i" || echo '?')"
  fi
  if [[ "$result" == ERRORS || "$result" == DIFFERS ]]; then
    failures=$((failures + 1))
    echo "--- native output:"; cat "$logs/native.$i"
    echo "--- under memcheck:"; cat "$logs/memcheck.$i"
    echo "--- memcheck log:"; grep -v '^==[0-9]*== *$' "$logs/valgrind.$i" | head -80
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "memcheck: $failures of $i designs failed"
  exit 1
fi
echo "memcheck: all $i designs clean"
