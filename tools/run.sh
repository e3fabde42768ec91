#!/bin/sh
# Builds the Windows programs and starts Vistarium under Wine on the user's
# X display (a private Xvfb display when there is none).
set -e
# An empty environment (as a service manager starts a program) has no PATH
# and no HOME; cmake finds its own files through PATH, Wine its prefix owner
# through HOME.
: "${PATH:=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin}"
: "${HOME:=$(getent passwd "$(id -u)" | cut -d: -f6)}"
export PATH HOME
# Wine maps Unicode file names to Linux names through the locale's character
# set: a UTF-8 locale is needed for names such as "čebela.jpg".
case "$(locale charmap 2>/dev/null)" in
    UTF-8) ;;
    *) export LC_ALL=C.UTF-8 ;;
esac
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
