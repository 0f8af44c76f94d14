#!/usr/bin/env bash
# Times kestrix-dpx against ffmpeg (and decoding against plain reads of the
# same files), in one run, on 4096 x 3112 RGB frames.
#
#   bench/compare.sh [section...]    sections: decode encode (default: all)
#
# BUILD names the build folder (default build/release); DIR the folder the
# frames are written to (default /dev/shm when present, else /tmp), the same
# for every tool. Each section is a function section_<name> listed in
# SECTIONS at the end; it makes its frames, times the commands and prints one
# line per command.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build/release}"
tool="$build/bin/kestrix-dpx"
[ -x "$tool" ] || { echo "no $tool: build the release preset first (cmake --build --preset release)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }

dir="${DIR:-}"
if [ -z "$dir" ]; then
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then dir=/dev/shm; else dir="${TMPDIR:-/tmp}"; fi
fi
work="$(mktemp -d "$dir/kestrix-compare-XXXXXX")"
trap 'rm -rf "$work"' EXIT
fs="$(df -T "$work" | awk 'NR == 2 { print $2 }')"
ff="ffmpeg -nostdin -hide_banner -loglevel error -y"
width=4096
height=3112
repeat=10
procs="$(nproc)"

# --- helpers ---------------------------------------------------------------

# Seconds taken by a command; its output goes to $work/last.out.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >"$work/last.out"
  end=$(date +%s%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e9 }'
}

# The mean seconds per decode that the last kestrix-dpx --repeat run printed.
last_mean() {
  awk '/decodes, mean/ { printf "%.5f", $4 / 1000 }' "$work/last.out"
}

div() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}

read_ten_times() {
  local i
  for ((i = 0; i < repeat; i++)); do cat "$1" >/dev/null; done
}

# make_frame NAME PIX_FMT: a test pattern frame written by ffmpeg.
make_frame() {
  local path="$work/$1.dpx"
  $ff -f lavfi -i "testsrc2=size=${width}x${height}" -frames:v 1 -pix_fmt "$2" "$path"
  cat "$path" >/dev/null  # in the page cache before any timing
  echo "$path"
}

# row LABEL SECONDS REFERENCE_LABEL REFERENCE_SECONDS
row() {
  printf "  %-50s %8.3f s  %6sx %s\n" "$1" "$2" "$(div "$4" "$2")" "$3"
}

now_ns() { date +%s%N; }

# One frame of random 16-bit RGB samples, little-endian.
raw_frame() {
  [ -f "$work/F.raw" ] || head -c $((width * height * 6)) /dev/urandom > "$work/F.raw"
  echo "$work/F.raw"
}

# --- decode ----------------------------------------------------------------

section_decode() {
  echo "== decode: ${width}x${height} RGB, $repeat decodes to uint16 (processes included), $procs processors, files in $dir ($fs)"

  local f10 t_ff t_pool t_inline
  f10=$(make_frame 10bit-filledA-be gbrp10be)
  t_ff=$(seconds ffmpeg -nostdin -loglevel error -loop 1 -i "$f10" -frames:v $repeat -f null -)
  t_pool=$(seconds "$tool" decode "$f10" --type uint16 --repeat $repeat)
  t_inline=$(seconds "$tool" decode "$f10" --type uint16 --repeat $repeat --threads 0)
  echo " 10-bit filled A, big-endian"
  row "ffmpeg -loop 1 -i F -frames:v $repeat -f null -" "$t_ff" "ffmpeg" "$t_ff"
  row "kestrix-dpx decode F --repeat $repeat" "$t_pool" "faster than ffmpeg (target 10x)" "$t_ff"
  row "kestrix-dpx decode F --repeat $repeat --threads 0" "$t_inline" "faster than ffmpeg (target 2x)" "$t_ff"

  local f16 t_read t_le t_le_mean t_le_ff
  f16=$(make_frame 16bit-le rgb48le)
  t_read=$(seconds read_ten_times "$f16")
  t_le=$(seconds "$tool" decode "$f16" --type uint16 --repeat $repeat)
  t_le_mean=$(last_mean)
  t_le_ff=$(seconds ffmpeg -nostdin -loglevel error -loop 1 -i "$f16" -frames:v $repeat -f null -)
  echo " 16-bit little-endian (whole rows)"
  row "cat F, $repeat times" "$t_read" "reading the file" "$t_read"
  row "kestrix-dpx decode F --repeat $repeat" "$t_le" "the reading time (target >= 0.67x)" "$t_read"
  row "  the same, mean per decode x $repeat" \
    "$(awk -v m="$t_le_mean" -v r=$repeat 'BEGIN { printf "%.4f", m * r }')" \
    "the reading time, without the one-off cost of a fresh output buffer" "$t_read"
  row "ffmpeg -loop 1 -i F -frames:v $repeat -f null -" "$t_le_ff" "the reading time" "$t_read"

  local f16b t_be t_be_inline t_be_ff
  f16b=$(make_frame 16bit-be rgb48be)
  t_be_ff=$(seconds ffmpeg -nostdin -loglevel error -loop 1 -i "$f16b" -frames:v $repeat -f null -)
  t_be=$(seconds "$tool" decode "$f16b" --type uint16 --repeat $repeat)
  t_be_inline=$(seconds "$tool" decode "$f16b" --type uint16 --repeat $repeat --threads 0)
  echo " 16-bit big-endian (whole rows, byte swapping)"
  row "ffmpeg -loop 1 -i F -frames:v $repeat -f null -" "$t_be_ff" "ffmpeg" "$t_be_ff"
  row "kestrix-dpx decode F --repeat $repeat" "$t_be" "faster than ffmpeg" "$t_be_ff"
  row "kestrix-dpx decode F --repeat $repeat --threads 0" "$t_be_inline" "faster than ffmpeg" "$t_be_ff"
}

# --- encode ----------------------------------------------------------------

# encode_frames TOOL FOLDER: ten processes, each writing one frame of the
# sequence FOLDER/frame_0001.dpx ... from the raw frame, as a render does.
encode_frames() {
  local i name
  mkdir -p "$2"
  for ((i = 1; i <= repeat; i++)); do
    name=$(printf "%s/frame_%04d.dpx" "$2" "$i")
    if [ "$1" = kestrix ]; then
      "$tool" encode "$raw" "$name" --bits 10 --packing a --endian big --width $width --height $height \
        --descriptor 50 --type uint16
    else
      $ff -f rawvideo -pix_fmt rgb48le -s ${width}x${height} -i "$raw" -pix_fmt gbrp10be "$name"
    fi
  done
}

# The same sequence from one ffmpeg process that reads the frame ten times.
ffmpeg_sequence() {
  mkdir -p "$1"
  $ff -f rawvideo -pix_fmt rgb48le -s ${width}x${height} -stream_loop $((repeat - 1)) -i "$raw" \
    -pix_fmt gbrp10be -frames:v $repeat "$1/frame_%04d.dpx"
}

section_encode() {
  local raw; raw=$(raw_frame)
  echo "== encode: ${width}x${height} RGB from 16-bit samples to 10-bit filled A big-endian, $repeat frames to $repeat files (frame_0001.dpx ...), processes included, files in $dir ($fs)"
  local t_ff t_seq t_k
  # Each tool starts with nothing of the others' files waiting to be written back.
  sync
  t_ff=$(seconds encode_frames ffmpeg "$work/ffmpeg")
  sync
  t_seq=$(seconds ffmpeg_sequence "$work/ffmpeg-sequence")
  rm -rf "$work/ffmpeg-sequence"
  sync
  t_k=$(seconds encode_frames kestrix "$work/kestrix")

  # Both tools must have written the same image data (ffmpeg's header is 1664 bytes).
  local same="identical image data" i name
  for ((i = 1; i <= repeat; i++)); do
    name=$(printf "frame_%04d.dpx" "$i")
    cmp -s <(tail -c +2049 "$work/kestrix/$name") <(tail -c +1665 "$work/ffmpeg/$name") || same="IMAGE DATA DIFFERS in $name"
  done
  rm -rf "$work/kestrix" "$work/ffmpeg"
  row "ffmpeg ... -i F.raw frame_N.dpx, $repeat processes" "$t_ff" "ffmpeg" "$t_ff"
  row "ffmpeg ... -stream_loop $((repeat - 1)) -i F.raw frame_%04d.dpx" "$t_seq" "ffmpeg" "$t_ff"
  row "kestrix-dpx encode F.raw frame_N.dpx, $repeat processes" "$t_k" "faster than ffmpeg (target 4x)" "$t_ff"
  row "  the same against ffmpeg's one process" "$t_k" "faster than ffmpeg's sequence" "$t_seq"
  echo "  ($same)"
}

# --- run -------------------------------------------------------------------

SECTIONS=(decode encode)
[ $# -eq 0 ] || SECTIONS=("$@")
for s in "${SECTIONS[@]}"; do
  "section_$s"
done
