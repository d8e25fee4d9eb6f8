#!/usr/bin/env bash
# Runs the given command under a private Xvfb display, so window tests run on
# machines without a screen; exits with the command's status.
set -uo pipefail

display_number=$(( 90 + RANDOM % 400 ))
while [ -e "/tmp/.X${display_number}-lock" ]; do
    display_number=$(( display_number + 1 ))
done

Xvfb ":${display_number}" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null' EXIT

for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X${display_number}" ] && break
    sleep 0.05
done

export DISPLAY=":${display_number}"
export MESA_SHADER_CACHE_DISABLE=1

"$@"
