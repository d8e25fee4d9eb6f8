#!/usr/bin/env bash
# Runs every test with CTest under a private Xvfb display, so window tests run
# on machines without a screen.
set -uo pipefail

build_dir=${1:-build}
jobs=${2:-$(nproc)}

bash "$(dirname "$0")/with-xvfb.sh" \
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 300
