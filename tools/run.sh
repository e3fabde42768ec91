#!/bin/sh
# Builds the Windows programs and starts Vistarium under Wine on the user's
# X display (a private Xvfb display when there is none).
#
#   tools/run.sh [FOLDER]
#
# FOLDER (a Linux path) is the folder the program opens. Without it, a first
# start (no settings file beside the program yet) opens the user's Pictures
# folder with the preview, the information pane and the histogram on.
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
ini=build/windows/vistarium.ini
folder=""
if [ -n "${1:-}" ]; then
    [ -d "$1" ] || { echo "No such folder: $1" >&2; exit 2; }
    folder=$(cd "$1" && pwd)
elif [ ! -f "$ini" ]; then
    pictures=$(xdg-user-dir PICTURES 2>/dev/null || true)
    [ -n "$pictures" ] && [ "$pictures" != "$HOME" ] || pictures="$HOME/Pictures"
    [ -d "$pictures" ] && folder="$pictures"
fi
if [ -n "$folder" ]; then
    windows_folder=$(winepath -w "$folder" 2>/dev/null)
    if [ ! -f "$ini" ]; then
        printf '[Window]\r\nPreview=1\r\nImageData=1\r\nMetaData=1\r\nHistogram=1\r\n[Dir]\r\nCurrentDir=%s\r\n' \
            "$windows_folder" >"$ini"
    else
        # Only the folder changes; every other setting stays as the last run left it.
        tmp="$ini.tmp"
        VISTARIUM_DIR="$windows_folder" awk '
            BEGIN { done = 0; dir = ENVIRON["VISTARIUM_DIR"] }
            /^\[/ { if (section == "dir" && !done) { printf "CurrentDir=%s\r\n", dir; done = 1 }
                    section = tolower($0); gsub(/[\[\]\r]/, "", section) }
            section == "dir" && tolower($0) ~ /^currentdir=/ { if (!done) printf "CurrentDir=%s\r\n", dir; done = 1; next }
            { print }
            END { if (!done) { if (section != "dir") printf "[Dir]\r\n"; printf "CurrentDir=%s\r\n", dir } }
        ' "$ini" >"$tmp" && mv "$tmp" "$ini"
    fi
fi
if [ -z "${DISPLAY:-}" ]; then
    echo "No X display: starting the program on a virtual display (xvfb-run)."
    exec xvfb-run -a -s "-screen 0 1280x1024x24" wine build/windows/vistarium.exe
fi
exec wine build/windows/vistarium.exe
