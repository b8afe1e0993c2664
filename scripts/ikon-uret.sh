#!/usr/bin/env bash
# Draws the program's icon (a white V on a rounded teal square) with ImageMagick and writes it, in
# the sizes Windows asks for, to src/ajan/kaynak/yorvel.ico. The file is kept in the repository so
# that a build needs no ImageMagick; run this again only to change the icon.
set -euo pipefail
kok="$(cd "$(dirname "$0")/.." && pwd)"
convert -size 256x256 xc:none \
  -fill '#1f6f8b' -draw "roundrectangle 8,8 247,247 40,40" \
  -fill none -stroke white -strokewidth 34 \
  -draw "stroke-linecap round stroke-linejoin round polyline 64,64 128,196 192,64" \
  -depth 8 -define png:exclude-chunks=date,time +set date:create +set date:modify \
  -define icon:auto-resize=256,48,32,16 "$kok/src/ajan/kaynak/yorvel.ico"
