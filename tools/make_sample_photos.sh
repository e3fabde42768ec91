#!/bin/sh
# Makes a folder of small sample photographs with EXIF data, drawn by
# ImageMagick and tagged by exiftool, for screenshots and trying the program.
#   tools/make_sample_photos.sh FOLDER
set -e
folder="${1:?usage: $0 FOLDER}"
mkdir -p "$folder"
i=1
for scene in "plasma:sienna-skyblue" "gradient:navy-gold" "plasma:green-yellow" "radial-gradient:white-darkred" \
             "plasma:grey-orange" "gradient:teal-ivory"; do
    name=$(printf 'IMG_%04d.jpg' "$i")
    convert -seed "$i" -size 640x480 "$scene" -quality 90 -sampling-factor 2x2 "$folder/$name"
    exiftool -q -overwrite_original -Make="Vistarium" -Model="Sample Camera" \
        -DateTimeOriginal="2005:06:1$i 10:2$i:00" -ExposureTime="1/125" -FNumber=5.6 -ISO=100 \
        -FocalLength=35 -Orientation#=1 -ImageDescription="Sample photo $i" "$folder/$name"
    i=$((i + 1))
done
