#!/usr/bin/env bash
# Runs the tests of a sanitizer build: run-sanitized-tests.sh address|thread <build dir> <jobs> [gtest filter]
# Without a filter every test runs as `make test` runs them; with one, each test
# executable runs once with --gtest_filter. Any report fails the run.
set -uo pipefail

kind=$1
build_dir=$2
jobs=${3:-$(nproc)}
filter=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
supp="$here/sanitizers"

# Reports that come from inside JUCE or the system libraries, not from our code,
# are listed (with the reason) in the suppressions files beside this script.
# A failing allocation returns null (new throws) as it does without the sanitizer,
# so code that handles an impossible size is tested as it runs.
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp:print_suppressions=0"

if [ -z "$filter" ]; then
    exec bash "$here/run-tests.sh" "$build_dir" "$jobs"
fi

run_filtered()
{
    local status=0
    for executable in "$build_dir"/tests/*_tests; do
        [ -x "$executable" ] || continue
        echo "== $(basename "$executable") --gtest_filter=$filter"
        "$executable" --gtest_filter="$filter" || status=1
    done
    [ $status -eq 0 ] && echo "All sanitized tests passed" || echo "Sanitized tests FAILED"
    return $status
}

export -f run_filtered
export build_dir filter
bash "$here/with-xvfb.sh" bash -c run_filtered
