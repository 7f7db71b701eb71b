#!/usr/bin/env bash
# Times the programs of the suite on their benchmark inputs, each run as a whole process.
#
#   bash bench/run.sh [folder of the built programs] [group]
#
# Every folder bench/<group>/<name>/ holding a file "program" is one entry: the programs named
# there (one a line) run in that order in one folder, each timed on its own over $RUNS runs
# (default 5) from the same starting files; the table gives the median and the fastest run.
# The starting files come from in/ or from an executable make-input, which writes them into the
# folder given as its argument. A file "clock" runs the programs at that instant, with Debian's
# libfaketime preloaded. A run that ends with a nonzero status is reported (program, status) and
# left out of the figures.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
bin_dir=$(cd "${1:-$top/build/bin}" && pwd)
only_group=${2:-}
runs=${RUNS:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/suite-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

now_ns() { date +%s%N; }

faketime_library=$(ls /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1 \
    /usr/local/lib/faketime/libfaketime.so.1 2>/dev/null | sort | head -n 1 || true)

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
    if [ -n "$clock" ] && [ -z "$faketime_library" ]; then
        echo "bench: $entry needs libfaketime.so.1 (Debian's package faketime)" >&2
        exit 1
    fi

    while IFS= read -r program || [ -n "$program" ]; do
        program=$(echo "$program" | tr -d '\r ')
        [ -z "$program" ] && continue
        times="$work/times"
        : > "$times"
        failed=0
        for ((r = 1; r <= runs; r++)); do
            rm -rf "$work/run" && cp -R "$state" "$work/run"
            start=$(now_ns)
            status=0
            if [ -n "$clock" ]; then
                (cd "$work/run" && TZ=UTC FAKETIME="$clock" LD_PRELOAD="$faketime_library" \
                    "$bin_dir/$program" < /dev/null > /dev/null 2>&1) || status=$?
            else
                (cd "$work/run" && "$bin_dir/$program" < /dev/null > /dev/null 2>&1) || status=$?
            fi
            end=$(now_ns)
            if [ "$status" -ne 0 ]; then
                echo "bench: $entry: $program failed with status $status (run $r left out)" >&2
                failed=$((failed + 1))
                continue
            fi
            echo $(( end - start )) >> "$times"
        done
        good=$((runs - failed))
        if [ "$good" -eq 0 ]; then
            printf '%-40s %-10s %10s %10s %5d\n' "$entry" "$program" "failed" "-" 0
        else
            printf '%-40s %-10s %s %5d\n' "$entry" "$program" "$(median_and_min < "$times")" "$good"
        fi
        rm -rf "$state" && mv "$work/run" "$state"
    done < "$program_file"
done
