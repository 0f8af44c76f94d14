#!/usr/bin/env bash
# Compares kestrix-dpx with ffmpeg on one 4096x3112 RGB frame, in one run.
#   bench/compare.sh [section...]    sections: encode (default: all)
# BUILD names the build folder (default build/release); DIR the folder the
# frames are written to (default /dev/shm when present, else /tmp), the same
# for both tools.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build/release}
TOOL=$BUILD/bin/kestrix-dpx
if [ -z "${DIR:-}" ]; then
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then DIR=/dev/shm; else DIR=${TMPDIR:-/tmp}; fi
fi
WORK=$(mktemp -d "$DIR/kestrix-compare-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
REPEAT=10
W=4096
H=3112

[ -x "$TOOL" ] || { echo "build kestrix-dpx first (cmake --build --preset release)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is missing (scripts/install-deps.sh)" >&2; exit 1; }

now_ns() { date +%s%N; }

# One frame of random 16-bit RGB samples, little-endian.
frame() {
  [ -f "$WORK/F.raw" ] || head -c $((W * H * 6)) /dev/urandom > "$WORK/F.raw"
  echo "$WORK/F.raw"
}

section_encode() {
  local raw; raw=$(frame)
  echo "== encode: ${W}x${H} RGB from 16-bit samples to 10-bit filled A big-endian, $REPEAT times, files in $DIR"
  local line
  line=$("$TOOL" encode "$raw" "$WORK/k.dpx" --bits 10 --packing a --endian big --width $W --height $H \
           --descriptor 50 --type uint16 --repeat $REPEAT)
  local kestrix_ms; kestrix_ms=$(echo "$line" | sed -n 's/.*mean \([0-9.]*\) ms.*/\1/p')

  local start end
  start=$(now_ns)
  for _ in $(seq $REPEAT); do
    ffmpeg -nostdin -hide_banner -loglevel error -y -f rawvideo -pix_fmt rgb48le -s ${W}x${H} -i "$raw" \
      -pix_fmt gbrp10be "$WORK/f.dpx"
  done
  end=$(now_ns)
  local ffmpeg_ms; ffmpeg_ms=$(awk -v a="$start" -v b="$end" -v n=$REPEAT 'BEGIN { printf "%.2f", (b - a) / 1e6 / n }')

  # Both tools must have written the same image data (ffmpeg's header is 1664 bytes).
  if cmp -s <(tail -c +2049 "$WORK/k.dpx") <(tail -c +1665 "$WORK/f.dpx"); then
    local same="identical image data"
  else
    local same="IMAGE DATA DIFFERS"
  fi
  printf "kestrix-dpx encode   %8.2f ms/frame\n" "$kestrix_ms"
  printf "ffmpeg               %8.2f ms/frame\n" "$ffmpeg_ms"
  awk -v k="$kestrix_ms" -v f="$ffmpeg_ms" 'BEGIN { printf "speed-up             %8.2fx\n", f / k }'
  echo "($same)"
}

sections=("$@")
[ ${#sections[@]} -gt 0 ] || sections=(encode)
for s in "${sections[@]}"; do
  "section_$s"
done
