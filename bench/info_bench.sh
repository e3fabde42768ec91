#!/bin/sh
# Reading speed of `vistarium-cli info` against exiv2 -pt and exiftool on the
# same real camera files, each tool in one process over the whole list.
#
#   bench/info_bench.sh [CLI] [CORPUS] [COUNT]
#
# CLI defaults to build/native/vistarium-cli, CORPUS to $VISTARIUM_CORPUS or
# ../shared/corpus (the
# damaged files of its invalid/ folder are left out), COUNT (at least 2000) is
# the number of files in the list, the corpus repeated. Each tool runs three
# times after a warm-up run; the best run counts.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$here/build/native/vistarium-cli}
corpus=${2:-${VISTARIUM_CORPUS:-$here/../shared/corpus}}
[ -d "$corpus" ] || corpus=/work/shared/corpus
count=${3:-2000}
[ "$count" -ge 2000 ] || count=2000

if [ ! -x "$cli" ]; then echo "no $cli: build the native preset first" >&2; exit 1; fi
if [ ! -d "$corpus" ]; then echo "no corpus at $corpus" >&2; exit 1; fi

list=$(mktemp)
trap 'rm -f "$list"' EXIT
find "$corpus" -type f \( -name '*.jpg' -o -name '*.jpeg' -o -name '*.JPG' \) ! -path '*/invalid/*' | sort >"$list.one"
distinct=$(wc -l <"$list.one")
[ "$distinct" -gt 0 ] || { echo "no JPEG files in $corpus" >&2; exit 1; }
: >"$list"
while [ "$(wc -l <"$list")" -lt "$count" ]; do cat "$list.one" >>"$list"; done
head -n "$count" "$list" >"$list.cut" && mv "$list.cut" "$list"
rm -f "$list.one"
files=$(wc -l <"$list")
bytes=$(tr '\n' '\0' <"$list" | xargs -0 cat | wc -c)

# Best wall time of three runs, in seconds, of "$@" FILES... (output dropped).
best_time() {
    tr '\n' '\0' <"$list" | xargs -0 -s 2000000 "$@" >/dev/null 2>&1 || true
    best=""
    for run in 1 2 3; do
        start=$(date +%s.%N)
        tr '\n' '\0' <"$list" | xargs -0 -s 2000000 "$@" >/dev/null 2>&1 || true
        end=$(date +%s.%N)
        took=$(echo "$end - $start" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$took < $best" | bc -l)" = 1 ]; then best=$took; fi
    done
    echo "$best"
}

echo "files: $files ($distinct distinct, $((bytes / 1024)) KiB read per pass)"
ours=$(best_time "$cli" info)
printf 'vistarium-cli info : %8.3f s  %7.4f ms/file\n' "$ours" "$(echo "$ours * 1000 / $files" | bc -l)"
if command -v exiv2 >/dev/null 2>&1; then
    exiv2_time=$(best_time exiv2 -pt)
    printf 'exiv2 -pt          : %8.3f s  %7.4f ms/file  (%.1fx slower than vistarium-cli)\n' "$exiv2_time" \
        "$(echo "$exiv2_time * 1000 / $files" | bc -l)" "$(echo "$exiv2_time / $ours" | bc -l)"
fi
if command -v exiftool >/dev/null 2>&1; then
    exiftool_time=$(best_time exiftool)
    printf 'exiftool           : %8.3f s  %7.4f ms/file  (%.1fx slower than vistarium-cli)\n' "$exiftool_time" \
        "$(echo "$exiftool_time * 1000 / $files" | bc -l)" "$(echo "$exiftool_time / $ours" | bc -l)"
fi
