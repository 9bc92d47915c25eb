#!/bin/sh
# Renders the main icon from its artwork, korvell.svg: a green arterial pulse (steep upstroke,
# peak, dicrotic notch, run-off, next upstroke) on a dark rounded square. Writes korvell-<n>.png
# for every size the window and the desktop's icon theme use. At 16 pixels the trace is drawn
# heavier so it stays legible. Needs rsvg-convert (librsvg2-bin); run from anywhere.
set -eu
cd "$(dirname "$0")"

for size in 16 32 48 64 128 256; do
    case "$size" in
        16) stroke=11 ;;
        *) stroke=8 ;;
    esac
    sed "s/stroke-width=\"8\"/stroke-width=\"$stroke\"/" korvell.svg |
        rsvg-convert --width "$size" --height "$size" --format png --output "korvell-$size.png"
done
