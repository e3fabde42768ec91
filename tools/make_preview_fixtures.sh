#!/bin/sh
# Makes the small JPEG files of tests/fixtures/preview that the Windows tests
# of the preview decoder need (they cannot run cjpeg under Wine): two flat
# halves, red and blue (grey 50 and 200), so that decoded colours are known.
#   progressive.jpg       64 x 48 colour, progressive (goes to WIC)
#   grey_progressive.jpg  64 x 48 greyscale, progressive (WIC, 8bppGray)
#   cmyk.jpg              64 x 48 CMYK (WIC)
#   baseline.jpg          101 x 37 colour, baseline 4:2:0 (the own decoder)
set -eu
out=${1:-$(cd "$(dirname "$0")/.." && pwd)/tests/fixtures/preview}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 32x48 xc:'rgb(255,0,0)' -size 32x48 xc:'rgb(0,0,255)' +append "$tmp/halves.ppm"
convert -size 32x48 xc:'gray(50)' -size 32x48 xc:'gray(200)' +append -depth 8 "$tmp/halves.pgm"
convert -size 101x37 gradient:red-blue "$tmp/gradient.ppm"
cjpeg -progressive -quality 95 -sample 1x1 -outfile "$out/progressive.jpg" "$tmp/halves.ppm"
cjpeg -progressive -quality 95 -grayscale -outfile "$out/grey_progressive.jpg" "$tmp/halves.pgm"
convert "$tmp/halves.ppm" -colorspace CMYK -quality 95 -sampling-factor 1x1 "$out/cmyk.jpg"
cjpeg -quality 90 -sample 2x2 -outfile "$out/baseline.jpg" "$tmp/gradient.ppm"
