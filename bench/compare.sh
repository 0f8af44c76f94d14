#!/usr/bin/env bash
# Times kestrix-dpx against ffmpeg (and decoding against plain reads of the
# same files), in one run, on 4096 x 3112 RGB frames.
#
#   bench/compare.sh [section...]    sections: decode encode premiere aftereffects (default: all)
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
  row "kestrix-dpx decode F --repeat $repeat --threads 0" "$t_inline" "faster than ffmpeg (target 3x)" "$t_ff"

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

# --- premiere --------------------------------------------------------------

# The mean seconds of `command` over $repeat runs.
mean_seconds() {
  local start end
  start=$(now_ns)
  for _ in $(seq $repeat); do "$@" >/dev/null; done
  end=$(now_ns)
  awk -v a="$start" -v b="$end" -v n=$repeat 'BEGIN { printf "%.4f", (b - a) / 1e9 / n }'
}

# premiere_bench NAME CSV [VAR=VALUE...]: runs one benchmark of
# kestrix_premiere_bench into a CSV file, with the variables given.
premiere_bench() {
  local name="$1" csv="$2"
  shift 2
  env KESTRIX_PREMIERE_IMPORT="$premiere_frame" TMPDIR="$work" "$@" "$build/bench/kestrix_premiere_bench" \
    --benchmark_filter="^$name/" --benchmark_min_time=2 --benchmark_format=csv >"$csv" 2>/dev/null
}

# premiere_value CSV COLUMN: a value of the benchmark in the CSV file, in
# seconds when it is a time or a *_ms counter.
# premiere_part LABEL SECONDS WHOLE: a part of a call, as a share of it.
premiere_part() {
  printf "  %-50s %8.3f s  %5.1f %% of the call\n" "$1" "$2" "$(awk -v a="$2" -v b="$3" 'BEGIN { print 100 * a / b }')"
}

premiere_value() {
  awk -F, -v col="$2" '
    NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); at[$i] = i } next }
    NR == 2 { v = $(at[col]); if (col == "real_time" || col ~ /_ms$/) v /= 1000; printf "%.4f", v; exit }
  ' "$1"
}

section_premiere() {
  local bench="$build/bench/kestrix_premiere_bench"
  [ -x "$bench" ] || { echo "no $bench: build the release preset first" >&2; return 1; }
  echo "== premiere: ${width}x${height} RGB through Kestrix.prm in the simulated Premiere Pro, $procs processors, files in $dir"
  local raw; premiere_frame=$(make_frame premiere-10bit-filledA-be gbrp10be)
  raw="$work/premiere-bgra64le.raw"
  head -c $((width * height * 8)) /dev/urandom >"$raw"

  local t_dec t_enc
  t_dec=$(mean_seconds ffmpeg -nostdin -loglevel error -i "$premiere_frame" -f rawvideo -pix_fmt bgra64le -y /dev/null)
  t_enc=$(mean_seconds ffmpeg -nostdin -loglevel error -f rawvideo -pix_fmt bgra64le -s ${width}x${height} -i "$raw" \
            -pix_fmt gbrp10be -y "$work/premiere-ffmpeg.dpx")
  # The plug-in in the host as it is (fresh memory for every block), then in a
  # host whose allocator keeps freed memory for reuse, as a long-running one does.
  local reuse=(GLIBC_TUNABLES=glibc.malloc.mmap_max=0:glibc.malloc.trim_threshold=4294967295) b
  for b in importFrame hostDecodeBuffer exportFrame; do
    premiere_bench "$b" "$work/$b.csv"
    premiere_bench "$b" "$work/$b-reuse.csv" "${reuse[@]}"
  done

  local imp frame buffer own
  imp=$(premiere_value "$work/importFrame.csv" real_time)
  frame=$(premiere_value "$work/importFrame.csv" host_frame_ms)
  buffer=$(premiere_value "$work/hostDecodeBuffer.csv" real_time)
  own=$(awk -v a="$imp" -v b="$frame" -v c="$buffer" 'BEGIN { printf "%.4f", a - b - c }')
  echo " import: 10-bit filled A, big-endian, into 'Bgra' (a frame; ffmpeg: mean of $repeat processes)"
  row "ffmpeg -i F -f rawvideo -pix_fmt bgra64le /dev/null" "$t_dec" "ffmpeg" "$t_dec"
  row "imGetSourceVideo, pool at $(premiere_value "$work/importFrame.csv" threads | cut -d. -f1) threads" "$imp" \
    "faster than ffmpeg (target 5x)" "$t_dec"
  premiere_part "  the host's CreatePPix, in the call" "$frame" "$imp"
  premiere_part "  the host's newPtr of the buffer (timed alone)" "$buffer" "$imp"
  row "  the plug-in's own work (the rest)" "$own" "faster than ffmpeg" "$t_dec"
  row "imGetSourceVideo, the host reusing freed memory" "$(premiere_value "$work/importFrame-reuse.csv" real_time)" \
    "faster than ffmpeg" "$t_dec"

  local exp newptr
  exp=$(premiere_value "$work/exportFrame.csv" real_time)
  newptr=$(premiere_value "$work/exportFrame.csv" host_buffer_ms)
  echo " export: a rendered 16-bit frame as 10-bit filled A, big-endian (a frame; ffmpeg: mean of $repeat processes)"
  row "ffmpeg -f rawvideo -i F -pix_fmt gbrp10be out.dpx" "$t_enc" "ffmpeg" "$t_enc"
  row "exSelExport, the host's render left out" "$exp" "faster than ffmpeg (target 3x)" "$t_enc"
  premiere_part "  the Memory Manager Suite's NewPtr, in the call" "$newptr" "$exp"
  row "  the plug-in's own work (the rest)" "$(awk -v a="$exp" -v b="$newptr" 'BEGIN { printf "%.4f", a - b }')" \
    "faster than ffmpeg" "$t_enc"
  row "exSelExport, the host reusing freed memory" "$(premiere_value "$work/exportFrame-reuse.csv" real_time)" \
    "faster than ffmpeg" "$t_enc"
  echo "  (the host's render, left out above: $(premiere_value "$work/exportFrame.csv" render_ms) s a frame)"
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

SECTIONS=(decode encode premiere aftereffects)
[ $# -eq 0 ] || SECTIONS=("$@")
for s in "${SECTIONS[@]}"; do
  "section_$s"
done
