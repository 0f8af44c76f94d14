#!/usr/bin/env bash
# Rebuilds the seed corpora from small files written by ffmpeg, GraphicsMagick
# and ImageMagick, plus a few damaged copies. The corpora are kept in the
# repository; run this only to renew them.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
ff="ffmpeg -nostdin -hide_banner -loglevel error -y"
out="$here/corpus/decode"
rm -f "$out"/*.dpx "$here"/corpus/header/*.dpx

$ff -f lavfi -i testsrc=size=5x3 -frames:v 1 -pix_fmt rgb48be "$tmp/src.ppm"
$ff -f lavfi -i testsrc=size=5x3 -frames:v 1 -pix_fmt gray16be "$tmp/src.pgm"
$ff -f lavfi -i testsrc=size=5x3 -frames:v 1 -pix_fmt rgba64be "$tmp/src.pam"

# ffmpeg writes a 1664-byte header: taller images keep its files above 2048 bytes.
for fmt in gray rgb24 rgba gray16le rgb48be rgba64le gbrp10be gbrp10le gbrp12be; do
  $ff -f lavfi -i testsrc=size=3x40 -frames:v 1 -pix_fmt $fmt "$out/ffmpeg-$fmt.dpx"
done
# Small images make files shorter than 2048 bytes, data at 1664.
$ff -f lavfi -i testsrc=size=5x1 -frames:v 1 -pix_fmt rgb24 "$out/ffmpeg-small-rgb24.dpx"
$ff -f lavfi -i testsrc=size=8x8 -frames:v 1 -pix_fmt gbrp10le "$out/ffmpeg-small-gbrp10le.dpx"
for depth in 8 10 12 16; do
  for endian in MSB LSB; do
    gm convert "$tmp/src.ppm" -depth $depth -endian $endian "$out/gm-rgb-$depth-$endian.dpx"
  done
  /usr/bin/convert "$tmp/src.pgm" -depth $depth "$out/im-luma-$depth.dpx" 2>/dev/null
done
for method in packed a b; do
  gm convert "$tmp/src.pam" -depth 10 -define dpx:packing-method=$method "$out/gm-rgba-10-$method.dpx"
  gm convert "$tmp/src.pgm" -type Grayscale -depth 12 -define dpx:packing-method=$method -endian LSB \
    "$out/gm-luma-12-$method.dpx"
done

# Damaged copies: cut short, and with the element's depth and packing changed.
cp "$out/gm-rgb-10-MSB.dpx" "$tmp/base.dpx"
head -c 2100 "$tmp/base.dpx" > "$out/damaged-short.dpx"
for depth in 01 18 20 40; do
  cp "$tmp/base.dpx" "$out/damaged-depth-$depth.dpx"
  printf "\x$depth" | dd of="$out/damaged-depth-$depth.dpx" bs=1 seek=803 conv=notrunc status=none
done
cp "$tmp/base.dpx" "$out/damaged-packing-3.dpx"
printf '\x00\x03' | dd of="$out/damaged-packing-3.dpx" bs=1 seek=804 conv=notrunc status=none
cp "$tmp/base.dpx" "$out/damaged-offset.dpx"
printf '\x7f\xff\xff\xf0' | dd of="$out/damaged-offset.dpx" bs=1 seek=808 conv=notrunc status=none
# Element 0's data offset 0: the data are at imageOffset.
cp "$out/ffmpeg-rgb24.dpx" "$out/damaged-offset-zero.dpx"
printf '\x00\x00\x00\x00' | dd of="$out/damaged-offset-zero.dpx" bs=1 seek=808 conv=notrunc status=none
cp "$tmp/base.dpx" "$out/damaged-size.dpx"
printf '\x7f\xff\xff\xff' | dd of="$out/damaged-size.dpx" bs=1 seek=772 conv=notrunc status=none

# The header target needs only the first 2048 bytes of each file.
for f in "$out"/*.dpx; do
  head -c 2048 "$f" > "$here/corpus/header/$(basename "$f")"
done

# The Photoshop target's seeds come from the library's writer (a release build).
ps_out="$here/corpus/photoshop"
mkdir -p "$ps_out"
rm -f "$ps_out"/*.dpx
"${KESTRIX_BUILD:-$here/../build/release}/fuzz/make_photoshop_corpus" "$ps_out"

# So do the Premiere Pro target's.
pr_out="$here/corpus/premiere"
mkdir -p "$pr_out"
rm -f "$pr_out"/*.dpx
"${KESTRIX_BUILD:-$here/../build/release}/fuzz/make_premiere_corpus" "$pr_out"

# The After Effects target: the same seeds, and a few of the outside tools' files
# (short ones among them).
ae_out="$here/corpus/aftereffects"
mkdir -p "$ae_out"
rm -f "$ae_out"/*.dpx
cp "$ps_out"/*.dpx "$ae_out"/
for f in ffmpeg-rgb24 ffmpeg-rgba64le ffmpeg-gbrp10be ffmpeg-gbrp12be ffmpeg-gray16le ffmpeg-small-rgb24 \
         ffmpeg-small-gbrp10le gm-rgb-10-MSB gm-rgba-10-a gm-luma-12-b im-luma-16 damaged-offset-zero; do
  cp "$out/$f.dpx" "$ae_out/"
done

# The settings targets' seeds (writer, exports, options records).
"$here/make_settings_corpus.sh"
