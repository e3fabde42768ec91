#!/bin/sh
# Folder tree timings under Wine: opening an entry with 5000 subfolders (every
# tenth with a subfolder of its own, so the probe finds some) and a rebuild
# whose selected path lies five levels deep (50 siblings with a subfolder at
# every level). Target: each under 1 s. Needs the windows preset built.
# Usage: bench/folder_tree_bench.sh [runs]
set -e
cd "$(dirname "$0")/.."
runs="${1:-5}"
build=build/windows
prefix="$PWD/$build/wineprefix"
[ -f "$build/libvistarium_ui.a" ] || { echo "build the windows preset first" >&2; exit 1; }
work=$(mktemp -d /tmp/vistarium-tree-bench.XXXXXX)
trap 'rm -rf "$work"; rm -f "$prefix/dosdevices/b:"' EXIT

x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -static -municode -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN \
    -DNOMINMAX -D_WIN32_WINNT=0x0601 -I. bench/windows/folder_tree_bench_win.cpp \
    "$build/libvistarium_ui.a" "$build/libvistarium_engine.a" \
    -lcomctl32 -lcomdlg32 -lshell32 -lshlwapi -lgdi32 -lole32 -luuid -o "$work/folder_tree_bench.exe"

mkdir -p "$work/drive/many" "$work/drive/deep"
(cd "$work/drive/many" && seq -f "folder%04g" 0 4999 | xargs mkdir && seq -f "folder%04g/sub" 0 10 4999 | xargs mkdir)
dir="$work/drive/deep"
for level in l1 l2 l3 l4; do
    (cd "$dir" && seq -f "sibling%02g" 0 49 | xargs mkdir && seq -f "sibling%02g/sub" 0 49 | xargs mkdir)
    mkdir "$dir/$level"
    dir="$dir/$level"
done
mkdir "$dir/leaf"
ln -sfn "$work/drive" "$prefix/dosdevices/b:"
drive_windows="Z:$(echo "$work/drive" | tr / '\\\\')"
WINEPREFIX="$prefix" WINEDEBUG=-all wine "$work/folder_tree_bench.exe" B "$drive_windows" "$runs" 2>/dev/null
