#!/usr/bin/env bash
# The main job: build everything, write sample DPX files with the library,
# open each through the simulated hosts and leave what they made in demo-out/.
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS="${JOBS:-$(nproc)}"
OUT=demo-out
BIN=build/release/bin

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$JOBS"

rm -rf "$OUT"
mkdir -p "$OUT/samples"
"$BIN/kestrix-demo" samples "$OUT/samples"

# Photoshop: each sample opened by Kestrix.8bi into a document.
mkdir -p "$OUT/photoshop"
reports=()
status=0
for dpx in "$OUT"/samples/*.dpx; do
  name="$(basename "$dpx" .dpx)"
  report="$OUT/photoshop/$name.json"
  "$BIN/kestrix-host" photoshop open "$dpx" \
      --out "$OUT/photoshop/$name.png" --xmp "$OUT/photoshop/$name.xmp" --json >"$report" || status=1
  reports+=("$report")
done
# The RGBA sample again with Shift held: its fourth channel becomes transparency.
rgba="$OUT/samples/rgba12-packed.dpx"
"$BIN/kestrix-host" photoshop open "$rgba" --keys shift \
    --out "$OUT/photoshop/rgba12-packed-shift.png" --xmp "$OUT/photoshop/rgba12-packed-shift.xmp" \
    --json >"$OUT/photoshop/rgba12-packed-shift.json" || status=1
reports+=("$OUT/photoshop/rgba12-packed-shift.json")

echo
echo "Photoshop (Kestrix.8bi): documents in $OUT/photoshop/"
"$BIN/kestrix-demo" summary "${reports[@]}" || status=1

# After Effects: the chart rendered through Kestrix.aex at every bit depth,
# packing and byte order, then imported back through Kestrix.aex (a 16-bit
# world) and opened through Kestrix.8bi.
ae="$OUT/aftereffects"
mkdir -p "$ae"
"$BIN/kestrix-demo" chart "$ae/chart.png"
cases=()
for bits in 8 10 12 16; do
  packings=packed
  if [ "$bits" = 10 ] || [ "$bits" = 12 ]; then packings="packed a b"; fi
  for packing in $packings; do
    for order in little big; do
      name="chart-$bits"
      [ "$packings" = packed ] || name="$name-$packing"
      name="$name-$order"
      endian=()
      [ "$order" = little ] || endian=(--big-endian)
      "$BIN/kestrix-host" aftereffects export "$ae/chart.png" "$ae/$name.dpx" --alpha \
          --bits "$bits" --packing "$packing" "${endian[@]}" --json >"$ae/$name.export.json" || status=1
      "$BIN/kestrix-host" aftereffects import "$ae/$name.dpx" --world 16 \
          --out "$ae/$name.ae.png" --json >"$ae/$name.import.json" || status=1
      "$BIN/kestrix-host" photoshop open "$ae/$name.dpx" \
          --out "$ae/$name.ps.png" --json >"$ae/$name.photoshop.json" || status=1
      cases+=("$ae/$name")
    done
  done
done

echo
echo "After Effects (Kestrix.aex): the chart exported and imported back, largest difference in 16-bit steps;"
echo "files in $ae/"
"$BIN/kestrix-demo" differences "$ae/chart.png" "$ae/differences.json" "${cases[@]}" \
    | tee "$ae/differences.txt" || status=1

# Premiere Pro: the demo chart exported by Kestrix.prm at 29.97 fps as a short
# still sequence from one hour into the sequence (time codes from 01;00;00;00),
# each frame imported back with its time information.
premiere_demo() {
  local dir="$OUT/premiere"
  mkdir -p "$dir"
  "$BIN/kestrix-demo" chart "$dir/chart.png" || return 1
  local ok=0
  "$BIN/kestrix-host" premiere export "$dir/chart.png" "$dir/chart-#######.dpx" \
      --fps 29.97 --still-sequence --time 3600 --frames 5 \
      --bits 10 --packing a --big-endian --alpha --json >"$dir/export.json" || ok=1
  local imports=() dpx name
  for dpx in "$dir"/chart-*.dpx; do
    [ -e "$dpx" ] || continue
    name="$(basename "$dpx" .dpx)"
    "$BIN/kestrix-host" premiere import "$dpx" --out "$dir/$name.png" --json >"$dir/$name.json" || ok=1
    imports+=("$dir/$name.json")
  done
  echo
  echo "Premiere Pro (Kestrix.prm): the demo chart exported and imported back, in $dir/"
  "$BIN/kestrix-demo" premiere-summary "$dir/export.json" "${imports[@]}" || ok=1
  return "$ok"
}
premiere_demo || status=1

exit "$status"
