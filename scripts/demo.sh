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
exit "$status"
