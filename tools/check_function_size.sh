#!/usr/bin/env bash
# Lists every function outside the tests whose body passes 60 lines (clang-
# tidy's readability-function-size), and fails when there is one.  A function
# that must stay whole says why in a comment ending in
# NOLINT(readability-function-size) on its first line.
#
#   tools/check_function_size.sh BUILD_DIR
#
# BUILD_DIR is a configured build tree with compile_commands.json (the
# project exports it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: $0 BUILD_DIR}
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
if [ -z "$tidy" ]; then echo "$0: clang-tidy is not installed (tools/install-dependencies installs it)" >&2; exit 2; fi
[ -f "$build/compile_commands.json" ] || { echo "$0: no $build/compile_commands.json" >&2; exit 2; }

config='{CheckOptions: [{key: readability-function-size.LineThreshold, value: 60}]}'
report=$(git ls-files '*.cpp' | grep -v '^tests/' |
         xargs -n 4 -P "$(nproc 2>/dev/null || echo 2)" "$tidy" -p "$build" --quiet \
               --checks='-*,readability-function-size' --config="$config" 2>/dev/null |
         grep 'warning: function' | sort -u || true)
if [ -n "$report" ]; then
    echo "functions over 60 lines (split them at their seams, or say why in a comment):"
    echo "$report"
    exit 1
fi
echo "no function outside the tests passes 60 lines"
