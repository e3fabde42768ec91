#!/bin/sh
# Speed of the preview decoder against djpeg on a 24-megapixel 4:2:0 photograph:
#   vistarium-cli decode --scale 8  vs  djpeg -scale 1/8   (target: at most 1.5x)
#   vistarium-cli decode --scale 1  vs  djpeg              (target: at most 2x)
# The photograph is made from the largest camera file of the corpus, scaled up
# to 6000 x 4000 with a little noise so that it codes like a real 24 MP file
# (about 9 MB at quality 92). Usage: bench/preview_decode.sh [BUILD_DIR]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/native}
cli=$build/vistarium-cli
corpus=${VISTARIUM_CORPUS:-$here/../shared/corpus}
[ -d "$corpus" ] || corpus=/work/shared/corpus
work=$build/bench-preview
mkdir -p "$work"
photo=$work/photo-24mp-420.jpg
if [ ! -f "$photo" ]; then
    convert "$corpus/edge/30-type_error.jpg" -resize '6000x4000!' -attenuate 0.6 +noise Gaussian \
        -sampling-factor 2x2 -quality 92 "$photo"
fi
echo "photograph: $photo ($(wc -c <"$photo") bytes)"
hyperfine --warmup 3 --runs 20 -N --export-json "$work/eighth.json" \
    "$cli decode --scale 8 $photo $work/own-8.ppm" \
    "djpeg -scale 1/8 -outfile $work/djpeg-8.ppm $photo"
hyperfine --warmup 2 --runs 10 -N --export-json "$work/full.json" \
    "$cli decode --scale 1 $photo $work/own-1.ppm" \
    "djpeg -outfile $work/djpeg-1.ppm $photo"
python3 - "$work/eighth.json" "$work/full.json" <<'PY'
import json, sys
for path, target, name in ((sys.argv[1], 1.5, "1/8"), (sys.argv[2], 2.0, "1/1")):
    own, peer = (r["mean"] for r in json.load(open(path))["results"])
    print(f"scale {name}: vistarium-cli {own*1000:.1f} ms, djpeg {peer*1000:.1f} ms, "
          f"ratio {own/peer:.2f} (target <= {target})")
PY
