#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) in a build
# directory of their own, writes the seed files, and runs every target for a while.
#
#   fuzz/run-fuzzers.sh [build dir] [seconds per target] [jobs] [target ...]
#
# Jobs is both the build's parallelism and the number of targets run at once (at
# most 8, each under nice). Corpora grow in <build dir>/corpus/<target> from run to
# run; findings of this run (crash-*, timeout-*, oom-*) land in <build dir>/findings/
# <target>, those of the run before are moved to findings-previous. Exits non-zero
# when a target found anything. FUZZ_EXTRA_ARGS adds libFuzzer flags (e.g. -fork=1).
set -uo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath -m "${1:-$source_dir/build-fuzz}")
seconds=${2:-60}
jobs=${3:-4}
shift $(( $# < 3 ? $# : 3 ))

(( jobs < 1 )) && jobs=1
parallel=$(( jobs > 8 ? 8 : jobs ))

export CCACHE_SLOPPINESS=time_macros,pch_defines,include_file_mtime,include_file_ctime
sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"

cmake -S "$source_dir" -B "$build_dir" -G Ninja \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
      "-DCMAKE_C_FLAGS=$sanitizers" "-DCMAKE_CXX_FLAGS=$sanitizers" \
      "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" \
      "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" \
      -DQUELLMARK_BUILD_TESTS=OFF -DQUELLMARK_BUILD_FUZZERS=ON > /dev/null || exit 1

cmake --build "$build_dir" --target fuzz_all --parallel "$jobs" || exit 1

targets=("$@")
if (( ${#targets[@]} == 0 )); then
    for exe in "$build_dir"/fuzz/fuzz_*; do
        name=$(basename "$exe")
        [[ -x "$exe" && "$name" != fuzz_seeds ]] && targets+=("$name")
    done
fi

# Nothing may touch the user's folders, and the targets run without a display.
home="$build_dir/fuzz-home"
mkdir -p "$home/tmp"
export HOME="$home" TMPDIR="$home/tmp" XDG_CACHE_HOME="$home/.cache" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
unset DISPLAY
export ASAN_OPTIONS="detect_leaks=0:handle_abort=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

rm -rf "$build_dir/findings-previous"
[ -d "$build_dir/findings" ] && mv "$build_dir/findings" "$build_dir/findings-previous"

seeds="$build_dir/seeds"
rm -rf "$seeds"
"$build_dir/fuzz/fuzz_seeds" "$seeds" || { echo "The seed writer failed"; exit 1; }

run_target()
{
    local name=$1
    local corpus="$build_dir/corpus/$name" findings="$build_dir/findings/$name" log="$build_dir/logs/$name.log"
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"

    # shellcheck disable=SC2086
    nice -n 19 "$build_dir/fuzz/$name" -max_total_time="$seconds" -rss_limit_mb=1024 -malloc_limit_mb=1024 -timeout=5 \
        -print_final_stats=1 -artifact_prefix="$findings/" ${FUZZ_EXTRA_ARGS:-} "$corpus" "$seeds/$name" > "$log" 2>&1
}

running=0
for name in "${targets[@]}"; do
    run_target "$name" &
    running=$(( running + 1 ))

    if (( running >= parallel )); then
        wait -n
        running=$(( running - 1 ))
    fi
done
wait

status=0
printf '%-20s %14s %8s %8s %8s %8s\n' target executions corpus crashes timeouts ooms
for name in "${targets[@]}"; do
    log="$build_dir/logs/$name.log"
    findings="$build_dir/findings/$name"
    runs=$(grep -oE '^(stat::number_of_executed_units: [0-9]+|#[0-9]+)' "$log" | grep -oE '[0-9]+' | sort -n | tail -1)
    corpus=$(find "$build_dir/corpus/$name" -type f | wc -l)
    crashes=$(find "$findings" -name 'crash-*' -o -name 'leak-*' | wc -l)
    timeouts=$(find "$findings" -name 'timeout-*' -o -name 'slow-unit-*' | wc -l)
    ooms=$(find "$findings" -name 'oom-*' | wc -l)
    printf '%-20s %14s %8s %8s %8s %8s\n' "$name" "${runs:-0}" "$corpus" "$crashes" "$timeouts" "$ooms"

    if (( crashes + timeouts + ooms > 0 )) || ! grep -qE '^Done [0-9]+ runs|DONE' "$log"; then
        status=1
    fi
done

(( status == 0 )) || echo "Findings are in $build_dir/findings, logs in $build_dir/logs"
exit $status
