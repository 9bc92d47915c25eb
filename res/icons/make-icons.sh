#!/bin/sh
# Draws the main icon: a green arterial pulse (steep upstroke, peak, dicrotic notch, run-off)
# on a dark rounded square. Drawn at 8x and scaled down so the trace stays smooth at 32 and
# 16 pixels. Run from anywhere; writes korvell-32.png and korvell-16.png next to this script.
set -eu
cd "$(dirname "$0")"

draw() {
    size=$1
    stroke=$2
    big=$((size * 8))
    convert -size "${big}x${big}" xc:none \
        -fill '#16202c' -stroke '#3a5068' -strokewidth $((big / 32)) \
        -draw "roundrectangle $((big / 32)),$((big / 32)) $((big - big / 32 - 1)),$((big - big / 32 - 1)) $((big / 5)),$((big / 5))" \
        -stroke '#37e07a' -strokewidth "$stroke" \
        -draw "fill none stroke-linejoin round stroke-linecap round polyline $(points "$big")" \
        -filter Lanczos -resize "${size}x${size}" \
        -define png:color-type=6 "korvell-${size}.png"
}

# The trace in a 0..100 box, scaled to the canvas: baseline, upstroke, systolic peak,
# dicrotic notch and wave, decay to the baseline, then the next upstroke.
points() {
    big=$1
    echo "10,66 24,66 31,20 37,26 44,48 49,44 54,52 66,64 74,66 80,66 86,34 90,30" |
        awk -v s="$big" '{ for (i = 1; i <= NF; ++i) { split($i, p, ","); printf "%d,%d ", p[1] * s / 100, p[2] * s / 100 } }'
}

draw 32 20
draw 16 14
