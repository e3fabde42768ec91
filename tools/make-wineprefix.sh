#!/bin/sh
# Makes a private Wine prefix for the Windows tests, with Wine's null graphics
# driver so that windows, dialogs and the clipboard work with no X server.
set -e
prefix="$1"
[ -n "$prefix" ] || { echo "usage: $0 PREFIX" >&2; exit 2; }
if [ -f "$prefix/.vistarium-ready-2" ]; then exit 0; fi
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$prefix"
wineboot --init >/dev/null 2>&1 || wine wineboot --init >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f >/dev/null 2>&1
# "Arial" drawn with its metric twin from fonts-liberation, as Windows draws it.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ /d 'Liberation Sans' /f >/dev/null 2>&1
wineserver -w
touch "$prefix/.vistarium-ready-2"
