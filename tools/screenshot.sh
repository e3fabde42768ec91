#!/bin/sh
# Starts vistarium under Xvfb on a folder of photos, selects the first photo
# and saves a screenshot.
#   tools/screenshot.sh [BUILD_DIR] [PHOTO_FOLDER] [OUTPUT.png]
# SCREENSHOT_DPI (96 by default) is the LogPixels of the screenshot's Wine
# prefix, SCREENSHOT_LANGUAGE 0 for English or 4096 for Slovenian. Uses its
# own Wine prefix with the X11 driver beside the build's test prefix, and its
# own copy of the program, so that no settings are left beside the built one.
# SCREENSHOT_CLICKS="X,Y shift+X,Y ..." clicks those screen points (xdotool),
# with Shift held for "shift+", one second apart before the picture is taken,
# to select rows and open a dialog for example; without it the first photo
# is clicked.
set -e
build="${1:-build/windows}"
photos="${2:-/work/shared/corpus/cameras}"
out="${3:-$build/screenshot.png}"
dpi="${SCREENSHOT_DPI:-96}"
language="${SCREENSHOT_LANGUAGE:-0}"
build=$(cd "$build" && pwd)
photos=$(cd "$photos" && pwd)
export WINEPREFIX="$build/wineprefix-x11"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
display=":${SCREENSHOT_DISPLAY:-97}"
run="$build/screenshot-run"
mkdir -p "$run"
cp "$build/vistarium.exe" "$run/"

Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY="$display"
sleep 1
if [ ! -d "$WINEPREFIX" ]; then wineboot --init >/dev/null 2>&1 || true; wineserver -w; fi
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ /d 'Liberation Sans' /f >/dev/null 2>&1
wineserver -w

# The settings beside the program's copy: the photo folder, the preview, both
# information groups and the histogram, a window filling most of the screen.
scale() { echo $(( $1 * dpi / 96 )); }
winpath="Z:$(printf '%s' "$photos" | tr '/' '\\')\\"
# SCREENSHOT_SETTINGS adds "Key=value" lines of its own to [Window] (for
# example ListView=1 for the thumbnail view), separated by spaces.
extra=""
for setting in ${SCREENSHOT_SETTINGS:-}; do extra="$extra$setting\r\n"; done
printf "[Window]\r\nX=0\r\nY=0\r\nW=%s\r\nH=%s\r\nShowCmd=1\r\nLanguage=%s\r\nImageData=1\r\nMetaData=1\r\nPreview=1\r\nHistogram=%s\r\nConfirmAllFiles=1\r\n$extra[Dir]\r\nCurrentDir=%s\r\n" \
    "$(scale 1260)" "$(scale 780)" "$language" "${SCREENSHOT_HISTOGRAM:-1}" "$winpath" > "$run/vistarium.ini"

wine "$run/vistarium.exe" &
program=$!
sleep "${SCREENSHOT_WAIT:-6}"
if [ -n "${SCREENSHOT_CLICKS:-}" ]; then
    for point in $SCREENSHOT_CLICKS; do
        modifier=""
        case "$point" in shift+*) modifier=shift; point="${point#shift+}" ;; esac
        xdotool mousemove "${point%,*}" "${point#*,}"
        [ -n "$modifier" ] && xdotool keydown "$modifier"
        xdotool click 1
        [ -n "$modifier" ] && xdotool keyup "$modifier"
        sleep 1
    done
else
    # The first photo of the file list: right of the folder tree, below the
    # list's header.
    xdotool mousemove "$(scale 290)" "$(scale 52)" click 1
fi
# SCREENSHOT_KEYS: xdotool key names pressed after the clicks (F11, i, c...).
for key in ${SCREENSHOT_KEYS:-}; do
    xdotool key "$key"
    sleep 2
done
sleep "${SCREENSHOT_SETTLE:-4}"
import -window root "$out"
kill $program 2>/dev/null || true
wineserver -k 2>/dev/null || true
echo "$out"
