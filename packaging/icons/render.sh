#!/usr/bin/env bash
# Renders the committed PNG icons from ondrivel.svg and ondrivel-small.svg: the hicolor sizes
# (which are also the window icon's 16, 48, 64 and 128), the window icon
# (32 x 32, flat 16-colour palette) and the About box picture (64 x 64, 24-bit RGB on white).
# Needs rsvg-convert (librsvg2-bin) and ImageMagick; run it again after changing the SVG.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../.." && pwd)
svg="$here/ondrivel.svg"
magick=/usr/bin/convert   # ImageMagick's own, by full path
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 16 pixels is drawn on its own (ondrivel-small.svg): no lettering, on the pixel grid.
for size in 16 32 48 64 128; do
  source_svg=$svg
  [ "$size" -gt 16 ] || source_svg="$here/ondrivel-small.svg"
  rsvg-convert -w "$size" -h "$size" "$source_svg" -o "$work/raw.png"
  # -strip drops the time stamps, so an unchanged picture renders to the same bytes.
  "$magick" "$work/raw.png" -strip "PNG32:$here/ondrivel-$size.png"
done

resources="$top/src/app/resources"
# The window icon: a flat palette of at most 16 colours, fully transparent or opaque pixels.
rsvg-convert -w 32 -h 32 "$svg" -o "$work/raw.png"
"$magick" "$work/raw.png" -channel A -threshold 50% +channel -dither None -colors 16 \
  -strip "PNG8:$resources/ondrivel32.png"

# The About box picture fills its 64 x 64 area: white to the edges, no tile outline.
printf '#tile { stroke: none; }\n' > "$work/about.css"
rsvg-convert -w 64 -h 64 -b white -s "$work/about.css" "$svg" -o "$work/raw.png"
"$magick" "$work/raw.png" -alpha off -strip "PNG24:$resources/about64.png"

# The Windows program icon, every size in one file, for the version resource's ICON.
"$magick" "$here"/ondrivel-{16,32,48,64,128}.png "$resources/ondrivel.ico"
