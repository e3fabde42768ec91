#!/bin/sh
# Makes the camera-size photographs of the information benchmark: every camera
# file of the corpus scaled up to 8, 10 or 12 megapixels with light noise at
# quality 88 (2 to 3 MB each, the EXIF block kept), then copied under further
# names up to COUNT files. Usage: make_info_images.sh OUTDIR [COUNT]
set -e
out=${1:?usage: make_info_images.sh OUTDIR [COUNT]}
count=${2:-300}
corpus=${VISTARIUM_CORPUS:-$(dirname "$0")/../../shared/corpus}
[ -d "$corpus/cameras" ] || corpus=/work/shared/corpus
mkdir -p "$out/distinct"
i=0
for photo in "$corpus"/cameras/*.jpg; do
    name=$(basename "$photo" .jpg)
    case $((i % 3)) in 0) size=3464x2309 ;; 1) size=3873x2582 ;; *) size=4243x2828 ;; esac
    i=$((i + 1))
    [ -s "$out/distinct/$name.jpg" ] && continue
    convert "$photo" -auto-orient -resize "$size!" -seed 7 -attenuate 0.4 +noise Gaussian -quality 88 \
        -sampling-factor 2x2 "$out/distinct/$name.jpg" 2>/dev/null &
    [ $((i % 6)) -eq 0 ] && wait
done
wait
n=0
while [ "$n" -lt "$count" ]; do
    for photo in "$out"/distinct/*.jpg; do
        [ "$n" -lt "$count" ] || break
        copy=$(printf '%s/photo-%04d.jpg' "$out" "$n")
        [ -s "$copy" ] || cp "$photo" "$copy"
        n=$((n + 1))
    done
done
