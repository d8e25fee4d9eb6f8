#!/usr/bin/env bash
# A short fuzz run (about a minute per target) for the sanitizer checks; the build
# and the runs are those of `make fuzz`.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh clang-14 libclang-rt-14-dev || exit 1
exec bash fuzz/run-fuzzers.sh "${1:-build-fuzz}" "${FUZZ_SECONDS:-60}" "${JOBS:-4}"
