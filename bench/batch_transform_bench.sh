#!/bin/sh
# Rotate-right of 100 photos: BatchTransform under Wine (safety copy, time
# restore, progress and pumping included) against the same 100 transforms by
# vistarium-cli natively, one process per photo. Prints both and the overhead.
# Usage: batch_transform_bench.sh [COUNT] [PHOTO]  (from the worktree root,
# after the native and windows presets are built)
set -e
count=${1:-100}
root=$(cd "$(dirname "$0")/.." && pwd)
work=${TMPDIR:-/tmp}/vistarium-batch-bench
mkdir -p "$work"
photo=${2:-}
if [ -z "$photo" ]; then
    sh "$root/bench/make_transform_images.sh" "$work/images" >/dev/null
    photo=$work/images/6mp-420.jpg
fi
cli=$root/build/native/vistarium-cli
rm -rf "$work/native" "$work/wine"
mkdir -p "$work/native"
start=$(date +%s.%N)
i=0
while [ $i -lt "$count" ]; do
    "$cli" transform rotate-right "$photo" "$work/native/out_$i.jpg"
    i=$((i + 1))
done
end=$(date +%s.%N)
native=$(awk "BEGIN { printf \"%.3f\", $end - $start }")
result=$("$root/build/windows/wine-run.sh" "$root/build/windows/batch_transform_bench.exe" \
    "Z:$photo" "$count" "Z:$work/wine" | tr -d '\r')
wine_seconds=${result% *}
wine_bare=${result#* }
echo "photo $(basename "$photo"), $count rotate-right"
echo "vistarium-cli natively: $native s"
echo "BatchTransform under Wine: $wine_seconds s"
echo "bare TransformJpeg under Wine: $wine_bare s"
percent() { awk "BEGIN { printf \"%+.1f\", ($1 / $2 - 1) * 100 }"; }
echo "batch over vistarium-cli natively: $(percent "$wine_seconds" "$native") %"
echo "batch over the bare transforms under Wine: $(percent "$wine_seconds" "$wine_bare") %"
