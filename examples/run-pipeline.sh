#!/usr/bin/env bash
# Runs the whole animal-model pipeline on the example "Originales.dat": fenolda, the five
# evaluation builds, then wandrel, in a fresh work folder, and says where "Prediccion.txt" is.
#
#   bash examples/run-pipeline.sh <folder of the built programs> [work folder]
#
# Without a work folder, a new one is made under the temporary folder.
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: $0 <folder of the built programs> [work folder]" >&2
    exit 2
fi
examples=$(cd "$(dirname "$0")" && pwd)
bin_dir=$(cd "$1" && pwd)
if [ $# -ge 2 ]; then
    work=$2
    if [ -e "$work" ] && [ -n "$(ls -A "$work")" ]; then
        echo "$work is not empty; give a new or empty folder" >&2
        exit 2
    fi
    mkdir -p "$work"
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/pipeline-XXXXXX")
fi
work=$(cd "$work" && pwd)
cp "$examples/Originales.dat" "$work/"

for program in fenolda nombrax oskaven parvoli ruxenda tembaro wandrel; do
    if [ ! -x "$bin_dir/$program" ]; then
        echo "$program is not built in $bin_dir" >&2
        exit 1
    fi
    status=0
    (cd "$work" && "$bin_dir/$program" < /dev/null) || status=$?
    if [ "$status" -ne 0 ]; then
        echo "$program ended with status $status; its files are in $work" >&2
        exit 1
    fi
done
echo "Prediccion.txt (true breeding value, then oskaven, tembaro, ruxenda, parvoli, nombrax):"
echo "  $work/Prediccion.txt"
