#!/bin/sh
# Starts vistarium under Xvfb on a folder of photos and saves a screenshot.
#   tools/screenshot.sh [BUILD_DIR] [PHOTO_FOLDER] [OUTPUT.png]
# SCREENSHOT_CLICKS="X,Y shift+X,Y ..." clicks those screen points (xdotool),
# with Shift held for "shift+", one second apart before the picture is taken,
# to select rows and open a dialog for example.
# Uses its own Wine prefix with the X11 driver beside the build's test prefix.
set -e
build="${1:-build/windows}"
photos="${2:-/work/shared/corpus/cameras}"
out="${3:-$build/screenshot.png}"
build=$(cd "$build" && pwd)
photos=$(cd "$photos" && pwd)
export WINEPREFIX="$build/wineprefix-x11"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
display=":${SCREENSHOT_DISPLAY:-97}"

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY="$display"
sleep 1
if [ ! -d "$WINEPREFIX" ]; then wineboot --init >/dev/null 2>&1 || true; wineserver -w; fi

# The settings beside the program: the photo folder, both information groups,
# a window filling most of the screen.
winpath="Z:$(printf '%s' "$photos" | tr '/' '\\')\\"
printf '[Window]\r\nX=0\r\nY=0\r\nW=1260\r\nH=780\r\nShowCmd=1\r\nImageData=1\r\nMetaData=1\r\nPreview=1\r\n[Dir]\r\nCurrentDir=%s\r\n' \
    "$winpath" > "$build/vistarium.ini"

wine "$build/vistarium.exe" &
program=$!
sleep "${SCREENSHOT_WAIT:-6}"
for point in ${SCREENSHOT_CLICKS:-}; do
    modifier=""
    case "$point" in shift+*) modifier=shift; point="${point#shift+}" ;; esac
    xdotool mousemove "${point%,*}" "${point#*,}"
    [ -n "$modifier" ] && xdotool keydown "$modifier"
    xdotool click 1
    [ -n "$modifier" ] && xdotool keyup "$modifier"
    sleep 1
done
import -window root "$out"
kill $program 2>/dev/null || true
wineserver -k 2>/dev/null || true
echo "$out"
