#!/usr/bin/env bash
# Runs one program case and compares what the run leaves with what the case expects.
#
#   run_case.sh <case folder> <folder of the built programs> [libfaketime.so.1]
#
# A case folder holds:
#   program      program names, one a line, run in that order in one fresh folder; the run stops
#                at the first nonzero status and the checks apply after the last program run
#   clock        optional UTC date and time: every program runs with TZ=UTC and the given
#                libfaketime.so.1 preloaded with FAKETIME="<clock>" (the clock of faketime -f,
#                without the wrapper's shared semaphore); a clocked case without it fails
#   stdin        optional standard input (otherwise empty)
#   in/          files placed in the fresh folder before the run
#   expected/    every file the folder holds after the run, byte for byte
#   status       exit status of the last program
#   stdout       console output of the last program, compared with runs of blanks and line ends
#                folded
#   console-free the console text is the program's own wording: only check it is not empty
#   files-free   names of expected files whose content is the program's own wording: only check
#                that they exist
#   stderr       optional: standard error of the last program, compared folded; "{folder}" in it
#                stands for the full path of the run's folder
set -u

case_dir=$(cd "$1" && pwd)
bin_dir=$(cd "$2" && pwd)
faketime_library=${3:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/suite-case-XXXXXX")
trap 'rm -rf "$work"' EXIT
run="$work/run"
mkdir "$run"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Runs of blanks, carriage returns and line feeds become one blank; blanks at the ends go.
fold_text() {
    tr '\r\n' '  ' | tr -s ' ' | sed -e 's/^ //' -e 's/ $//'
}

# Prints the first record (line) where two files differ, with its bytes made visible.
show_first_difference() {
    local expected=$1 actual=$2
    local line
    line=$(cmp "$expected" "$actual" 2>/dev/null | sed -n 's/.* line \([0-9]*\)$/\1/p')
    if [ -z "$line" ]; then
        # The shorter file ends first: the record after its last line end differs.
        local expected_lines actual_lines
        expected_lines=$(wc -l < "$expected")
        actual_lines=$(wc -l < "$actual")
        line=$(( (expected_lines < actual_lines ? expected_lines : actual_lines) + 1 ))
        echo "    one file is a prefix of the other (lengths $(wc -c < "$expected") and $(wc -c < "$actual") bytes)"
    fi
    echo "    first differing record: $line"
    echo "    expected: $(sed -n "${line}p" "$expected" | cat -A | cut -c1-200)"
    echo "    actual:   $(sed -n "${line}p" "$actual" | cat -A | cut -c1-200)"
}

# A clocked case run without the library would read the real clock, or need the wrapper.
if [ -f "$case_dir/clock" ] && { [ -z "$faketime_library" ] || [ ! -f "$faketime_library" ]; }; then
    fail "the case has a clock, but no libfaketime.so.1 was given to preload (got '$faketime_library')"
    exit 1
fi

if [ -d "$case_dir/in" ]; then
    cp -R "$case_dir/in/." "$run/"
    chmod -R u+w "$run"
fi
stdin_file=/dev/null
[ -f "$case_dir/stdin" ] && stdin_file="$case_dir/stdin"

# Sanitizer builds: faketime preloads a library before the sanitizer runtime, and a report must
# never pass for an expected status.
export ASAN_OPTIONS=${ASAN_OPTIONS:-verify_asan_link_order=0:detect_leaks=1:exitcode=86}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:exitcode=87}
status=0
while IFS= read -r program || [ -n "$program" ]; do
    program=$(echo "$program" | tr -d '\r' | sed -e 's/^ *//' -e 's/ *$//')
    [ -z "$program" ] && continue
    if [ ! -x "$bin_dir/$program" ]; then
        fail "program $program is not built in $bin_dir"
        exit 1
    fi
    if [ -f "$case_dir/clock" ]; then
        clock=$(head -n 1 "$case_dir/clock" | tr -d '\r')
        (cd "$run" && TZ=UTC FAKETIME="$clock" LD_PRELOAD="$faketime_library" \
            timeout 1800 "$bin_dir/$program" \
            < "$stdin_file" > "$work/stdout" 2> "$work/stderr")
    else
        (cd "$run" && timeout 1800 "$bin_dir/$program" \
            < "$stdin_file" > "$work/stdout" 2> "$work/stderr")
    fi
    status=$?
    [ "$status" -ne 0 ] && break
done < "$case_dir/program"

expected_status=$(tr -d ' \r\n' < "$case_dir/status" 2>/dev/null || echo 0)
if [ "$status" != "$expected_status" ]; then
    fail "exit status $status, expected $expected_status"
    echo "    standard error: $(head -c 600 "$work/stderr")"
fi

if grep -q -E 'Sanitizer|: runtime error:' "$work/stderr"; then
    fail "sanitizer report"
    head -c 2000 "$work/stderr"
fi

if [ -f "$case_dir/console-free" ]; then
    [ -s "$work/stdout" ] || fail "the console is empty, expected a message"
elif [ -f "$case_dir/stdout" ]; then
    if [ "$(fold_text < "$case_dir/stdout")" != "$(fold_text < "$work/stdout")" ]; then
        fail "console output differs"
        echo "    expected: $(fold_text < "$case_dir/stdout" | cut -c1-400)"
        echo "    actual:   $(fold_text < "$work/stdout" | cut -c1-400)"
    fi
fi

if [ -f "$case_dir/stderr" ]; then
    expected_error=$(sed "s|{folder}|$run|g" "$case_dir/stderr" | fold_text)
    if [ "$expected_error" != "$(fold_text < "$work/stderr")" ]; then
        fail "standard error differs"
        echo "    expected: $expected_error"
        echo "    actual:   $(fold_text < "$work/stderr" | cut -c1-400)"
    fi
fi

free_files=""
[ -f "$case_dir/files-free" ] && free_files=$(tr -d '\r' < "$case_dir/files-free")
is_free() {
    local name
    for name in $free_files; do [ "$name" = "$1" ] && return 0; done
    return 1
}

expected_dir="$case_dir/expected"
if [ -d "$expected_dir" ]; then
    while IFS= read -r name; do
        if [ ! -f "$run/$name" ]; then
            fail "file $name is missing"
        elif ! is_free "$name" && ! cmp -s "$expected_dir/$name" "$run/$name"; then
            fail "file $name differs"
            show_first_difference "$expected_dir/$name" "$run/$name"
        fi
    done < <(cd "$expected_dir" && find . -type f | sed 's|^\./||' | sort)
fi
while IFS= read -r name; do
    [ -f "$expected_dir/$name" ] || fail "the run left an unexpected file $name"
done < <(cd "$run" && find . -type f | sed 's|^\./||' | sort)

if [ "$failures" -ne 0 ]; then
    echo "case $case_dir: $failures check(s) failed"
    exit 1
fi
echo "case $case_dir: passed"
