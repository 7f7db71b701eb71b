#!/usr/bin/env bash
# Times the programs of the suite on their benchmark inputs, each run as a whole process.
#
#   bash bench/run.sh [folder of the built programs] [group]
#
# Every folder bench/<group>/<name>/ holding a file "program" is one entry: the programs named
# there (one a line) run in that order in one folder, each timed on its own over $RUNS runs
# (default 5) from the same starting files; the table gives the median and the fastest run.
# The starting files come from in/ or from an executable make-input, which writes them into the
# folder given as its argument. A file "clock" runs the programs under faketime at that instant.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
bin_dir=$(cd "${1:-$top/build/bin}" && pwd)
only_group=${2:-}
runs=${RUNS:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/suite-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

now_ns() { date +%s%N; }

median_and_min() {
    sort -n | awk '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%10.4f %10.4f", m / 1e9, v[1] / 1e9 }'
}

printf '%-40s %-10s %10s %10s %5s\n' "entry" "program" "median s" "fastest s" "runs"
for program_file in "$top"/bench/*/*/program; do
    [ -f "$program_file" ] || continue
    entry_dir=$(dirname "$program_file")
    entry=${entry_dir#"$top"/bench/}
    group=${entry%%/*}
    if [ -n "$only_group" ] && [ "$group" != "$only_group" ]; then continue; fi

    state="$work/state"
    rm -rf "$state" && mkdir -p "$state"
    if [ -d "$entry_dir/in" ]; then cp -R "$entry_dir/in/." "$state/"; chmod -R u+w "$state"; fi
    if [ -x "$entry_dir/make-input" ]; then "$entry_dir/make-input" "$state"; fi
    clock=""
    [ -f "$entry_dir/clock" ] && clock=$(head -n 1 "$entry_dir/clock")

    while IFS= read -r program || [ -n "$program" ]; do
        program=$(echo "$program" | tr -d '\r ')
        [ -z "$program" ] && continue
        times="$work/times"
        : > "$times"
        for ((r = 1; r <= runs; r++)); do
            rm -rf "$work/run" && cp -R "$state" "$work/run"
            start=$(now_ns)
            if [ -n "$clock" ]; then
                (cd "$work/run" && TZ=UTC faketime -f "$clock" "$bin_dir/$program" \
                    < /dev/null > /dev/null 2>&1) || true
            else
                (cd "$work/run" && "$bin_dir/$program" < /dev/null > /dev/null 2>&1) || true
            fi
            echo $(( $(now_ns) - start )) >> "$times"
        done
        printf '%-40s %-10s %s %5d\n' "$entry" "$program" "$(median_and_min < "$times")" "$runs"
        rm -rf "$state" && mv "$work/run" "$state"
    done < "$program_file"
done
