#!/bin/sh
# Builds the Windows programs and starts Vistarium under Wine on the user's
# X display (a private Xvfb display when there is none).
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target vistarium
export WINEDEBUG=-all
if [ -z "${DISPLAY:-}" ]; then
    echo "No X display: starting the program on a virtual display (xvfb-run)."
    exec xvfb-run -a -s "-screen 0 1280x1024x24" wine build/windows/vistarium.exe
fi
exec wine build/windows/vistarium.exe
