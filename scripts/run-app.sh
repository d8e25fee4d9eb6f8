#!/usr/bin/env bash
# Starts Kestrova. Without a display it still starts, and says so.
set -uo pipefail
app=${1:-build/Kestrova}

if [ -z "${DISPLAY:-}" ]; then
    echo "No display (DISPLAY is not set): Kestrova starts without windows. Press Ctrl-C to quit."
fi

exec "$app"
