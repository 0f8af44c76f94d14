#!/usr/bin/env bash
# Times kestrix-dpx against ffmpeg (and decoding against plain reads of the
# same files), in one run, on 4096 x 3112 RGB frames.
#
#   bench/compare.sh [section...]    sections: decode encode aftereffects (default: all)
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
  echo "== decode: ${width}x${height} RGB, $repeat decodes to uint16 (processes included), $procs processors, files in $dir"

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

section_encode() {
  local raw; raw=$(raw_frame)
  echo "== encode: ${width}x${height} RGB from 16-bit samples to 10-bit filled A big-endian, $repeat times, files in $dir"
  local line
  line=$("$tool" encode "$raw" "$work/k.dpx" --bits 10 --packing a --endian big --width $width --height $height \
           --descriptor 50 --type uint16 --repeat $repeat)
  local kestrix_ms; kestrix_ms=$(echo "$line" | sed -n 's/.*mean \([0-9.]*\) ms.*/\1/p')

  local start end
  start=$(now_ns)
  for _ in $(seq $repeat); do
    ffmpeg -nostdin -hide_banner -loglevel error -y -f rawvideo -pix_fmt rgb48le -s ${width}x${height} -i "$raw" \
      -pix_fmt gbrp10be "$work/f.dpx"
  done
  end=$(now_ns)
  local ffmpeg_ms; ffmpeg_ms=$(awk -v a="$start" -v b="$end" -v n=$repeat 'BEGIN { printf "%.2f", (b - a) / 1e6 / n }')

  # Both tools must have written the same image data (ffmpeg's header is 1664 bytes).
  if cmp -s <(tail -c +2049 "$work/k.dpx") <(tail -c +1665 "$work/f.dpx"); then
    local same="identical image data"
  else
    local same="IMAGE DATA DIFFERS"
  fi
  printf "kestrix-dpx encode   %8.2f ms/frame\n" "$kestrix_ms"
  printf "ffmpeg               %8.2f ms/frame\n" "$ffmpeg_ms"
  awk -v k="$kestrix_ms" -v f="$ffmpeg_ms" 'BEGIN { printf "speed-up             %8.2fx\n", f / k }'
  echo "($same)"
}

# --- aftereffects ----------------------------------------------------------

# The median of Google Benchmark's CSV lines for a benchmark, in seconds.
bench_median() {
  awk -F, -v name="\"$2_median\"" '$1 == name { printf "%.5f", $3 / 1000 }' "$1"
}

# Mean seconds of $repeat runs of a command.
mean_of_runs() {
  local start end i
  start=$(now_ns)
  for ((i = 0; i < repeat; i++)); do "$@" >/dev/null; done
  end=$(now_ns)
  awk -v a="$start" -v b="$end" -v n=$repeat 'BEGIN { printf "%.5f", (b - a) / 1e9 / n }'
}

section_aftereffects() {
  local bench="$build/bench/kestrix_aftereffects_bench"
  [ -x "$bench" ] || { echo "no $bench: build the release preset first" >&2; return 1; }
  echo "== After Effects: Kestrix.aex in the simulated host, ${width}x${height} RGB, pool and iteration on $procs threads, files in $dir"
  echo "   (ffmpeg: mean of $repeat processes; Kestrix.aex: median of the module's own call, kestrix_aftereffects_bench)"
  local f10 raw
  f10=$(make_frame 10bit-filledA-be gbrp10be)
  raw=$(raw_frame)

  local t_dec t_enc
  t_dec=$(mean_of_runs ffmpeg -nostdin -loglevel error -i "$f10" -f rawvideo -pix_fmt rgba64le -y /dev/null)
  t_enc=$(mean_of_runs ffmpeg -nostdin -loglevel error -y -f rawvideo -pix_fmt rgb48le -s ${width}x${height} \
            -i "$raw" -pix_fmt gbrp10be "$work/f.dpx")
  local args=(--draw-file "$f10" --out-dir "$work" --benchmark_format=csv --benchmark_repetitions=5
              --benchmark_report_aggregates_only=true)
  TMPDIR="$work" "$bench" "${args[@]}" >"$work/ae.csv" 2>/dev/null
  TMPDIR="$work" "$bench" --keep-memory "${args[@]}" >"$work/ae-kept.csv" 2>/dev/null
  local draw="draw/10bit_filledA_be_to_16bit_world/manual_time"
  local export="export/16bit_world_to_10bit_filledA_be/manual_time"
  local t_process
  t_process=$(mean_of_runs "$build/bin/kestrix-host" aftereffects import "$f10" --world 16)

  echo " draw: 10-bit filled A big-endian file into a 16-bit world of its size"
  row "ffmpeg -i F -f rawvideo -pix_fmt rgba64le -y /dev/null" "$t_dec" "ffmpeg" "$t_dec"
  row "AEIO_DrawSparseFrame" "$(bench_median "$work/ae.csv" "$draw")" "faster than ffmpeg (target 5x)" "$t_dec"
  row "  the same, the host keeping freed memory" "$(bench_median "$work/ae-kept.csv" "$draw")" \
    "faster than ffmpeg" "$t_dec"
  row "  kestrix-host aftereffects import F --world 16" "$t_process" \
    "faster than ffmpeg, as a whole process" "$t_dec"
  echo " export: a 16-bit world written as 10-bit filled A big-endian"
  row "ffmpeg -f rawvideo -i F.raw -pix_fmt gbrp10be O" "$t_enc" "ffmpeg" "$t_enc"
  row "AEIO_OutputFrame" "$(bench_median "$work/ae.csv" "$export")" "faster than ffmpeg (target 3x)" "$t_enc"
  row "  the same, the host keeping freed memory" "$(bench_median "$work/ae-kept.csv" "$export")" \
    "faster than ffmpeg" "$t_enc"
}

# --- run -------------------------------------------------------------------

SECTIONS=(decode encode aftereffects)
[ $# -eq 0 ] || SECTIONS=("$@")
for s in "${SECTIONS[@]}"; do
  "section_$s"
done
