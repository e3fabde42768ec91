#!/bin/sh
# Makes the pictures of the transform benchmark from a corpus photograph:
# scaled up to 24 megapixels (6000 x 4000) at quality 92 in 4:2:0, 4:4:4 and
# greyscale, and 4:2:0 at 6, 12 and 48 megapixels for the scaling figures.
# Light noise is added after scaling so that the files carry the detail of
# a real camera picture (about 8 MB at 24 MP) instead of a smooth blow-up.
# Usage: make_transform_images.sh OUTDIR [PHOTO]
set -e
out=${1:?usage: make_transform_images.sh OUTDIR [PHOTO]}
corpus=${VISTARIUM_CORPUS:-$(dirname "$0")/../../shared/corpus}
photo=${2:-$corpus/edge/30-type_error.jpg}
[ -f "$photo" ] || photo=/work/shared/corpus/edge/30-type_error.jpg
mkdir -p "$out"
make() { # name geometry sampling [extra]
    [ -s "$out/$1.jpg" ] && return 0
    convert "$photo" -resize "$2!" -seed 7 -attenuate 0.5 +noise Gaussian $4 -quality 92 -sampling-factor "$3" "$out/$1.jpg"
}
make 24mp-420 6000x4000 2x2
make 24mp-444 6000x4000 1x1
make 24mp-grey 6000x4000 1x1 "-colorspace Gray"
make 6mp-420 3000x2000 2x2
make 12mp-420 4243x2828 2x2
make 48mp-420 8485x5657 2x2
