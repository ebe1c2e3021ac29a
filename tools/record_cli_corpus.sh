#!/bin/bash
# Runs every command line of tools/cli_corpus.txt with the given host and
# module and prints, for each, the line, its standard output, its standard
# error and its exit code: the record that two builds of the commands are
# compared by (diff the two records).  Usage: record_cli_corpus.sh HOST MODULE
set -u
if [ $# -ne 2 ]; then echo "usage: $0 HOST MODULE" >&2; exit 2; fi
H=$(realpath "$1") M=$(realpath "$2")
D=$(mktemp -d) || exit 1
trap 'rm -rf "$D"' EXIT
export H M D
corpus="$(dirname "$0")/cli_corpus.txt"
while IFS= read -r line; do
    case "$line" in '#'* | '') continue ;; esac
    bash -c "$line" >"$D/out" 2>"$D/err"
    code=$?
    printf '$ %s\n--- stdout\n' "$line"
    cat "$D/out"
    printf -- '--- stderr\n'
    # The paths of this run's folders vary from run to run.
    sed -e "s#$D#\$D#g" -e "s#$H#\$H#g" -e "s#$M#\$M#g" "$D/err"
    printf -- '--- exit %d\n' "$code"
done <"$corpus"
