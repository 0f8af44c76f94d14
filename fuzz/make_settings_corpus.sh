#!/usr/bin/env bash
# Writes the seeds of the settings targets: byte strings read in the order
# each target reads its settings (see the target's source). Called by
# make_corpus.sh; run on its own to renew only these.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

seed() {  # seed FOLDER NAME HEX...
  local dir="$here/corpus/$1" name="$2"
  shift 2
  mkdir -p "$dir"
  printf "$(echo "$*" | tr -s ' ' | sed 's/\([0-9a-f][0-9a-f]\) */\\x\1/g')" > "$dir/$name"
}

# fuzz_writer: width height byteorder | stream mode, fault byte (2), persistent, seek |
# elements - 1 | per element: index + 1, descriptor (flag, value), depth (flag, value),
# packing (2 bytes, pick), encoding, eol, eoi, sample type, call, byte count (4) |
# order (0: a script: length, then calls) | samples.
w=fuzz_writer
rm -rf "$here/corpus/writer"
el() {  # el INDEX+1 DESC DEPTH PACKPICK TYPE CALL [EOL EOI]
  echo "$1 01 $2 01 $3 00 00 $4 01 ${7:-00} ${8:-00} $5 $6 10 00 00 00"
}
seed writer rgb-10-packed     07 03 00  00 00 00 00 01  00 $(el 01 00 01 00 01 00) 01 00 ff 40 80 c0 10 20 30
seed writer rgba-8-big        05 02 01  00 00 00 00 01  00 $(el 01 01 00 00 00 00) 01 7f 00 ff 33
seed writer rgb-12-filled-a   04 04 01  00 00 00 00 01  00 $(el 01 00 02 01 01 00) 01 12 34 56 78 9a bc de f0
seed writer rgb-16-natural    03 02 00  00 00 00 00 01  00 $(el 01 00 03 00 01 01) 01 00 01 02 03 04 05
seed writer rgb-32-float      02 02 01  00 00 00 00 01  00 $(el 01 00 04 00 03 00) 01 00 00 80 3f 00 00 00 c0
seed writer luma-64-double    03 01 00  00 00 00 00 01  00 $(el 01 04 05 00 04 00) 01 00 00 00 00 00 00 f0 3f
seed writer padded-8          05 03 00  00 00 00 00 01  00 $(el 01 00 00 00 00 00 05 05) 01 01 02 03
seed writer two-elements      06 02 00  00 00 00 00 01  01 $(el 01 00 01 00 01 00) $(el 02 02 03 02 00 00) 01 aa 55
seed writer raw-bytes         04 02 00  00 00 00 00 01  00 $(el 01 00 00 00 00 02) 01 de ad be ef
seed writer disk-full-header  07 03 00  01 00 04 01 01  00 $(el 01 00 01 00 01 00) 01 10
seed writer short-in-data     07 03 01  01 10 08 00 01  00 $(el 01 00 01 01 01 00) 01 20
seed writer fail-at-patch     07 03 00  02 05 08 01 01  00 $(el 01 00 00 00 00 00) 01 30
seed writer seek-refused      07 03 00  03 00 00 01 02  00 $(el 01 00 01 00 01 00) 01 40
seed writer order-script      05 02 00  00 00 00 00 01  00 $(el 01 00 00 00 00 00) 00 04 02 00 02 01 50

# fuzz_aftereffects_options: input record (kind: 0-3 64 bytes, 4-10 other sizes, 11 none;
# its bytes; near-valid flag, depth, packing, byte order, zero flags) | output record
# the same way | depth code | dialog: actions (count, then kind and values).
rm -rf "$here/corpus/aftereffects_options"
zeros60="$(printf '00 %.0s' $(seq 60))"
seed aftereffects_options valid-10-packed   00 01 0a 00 00 $zeros60 00 00 00 00 00  00 01 0a 00 00 $zeros60 00 00 00 00 00  00 00
seed aftereffects_options valid-12-big      00 01 0c 01 01 $zeros60 00 00 00 00 00  00 01 0c 02 01 $zeros60 00 00 00 00 00  03 02 00 05 04
seed aftereffects_options short-and-none    05 01 10 00  0b 00 00
seed aftereffects_options dialog-ok         0b  00 01 10 00 00 $zeros60 00 00 00 00 00  00 04 00 03 01 00 01 02 01 04
seed aftereffects_options dialog-cancel     06 01 08 00 00  01 01 0a 07 00 $zeros60 00 00 00 00 00  04 03 01 02 05 00 06
seed aftereffects_options dialog-radios     00 01 0c 02 00 $zeros60 00 00 00 00 00  0b 00 08 03 03 01 03 03 00 04

# fuzz_aftereffects_export: width - 1, height - 1, depth code (24 32 48 64) | record
# kind (0-13: depth, packing, byte order picks; 14 any bytes; 15 none) | dialog (0: a
# script follows) | round trip (0: yes) | rate (0: a 4-byte rate follows) | interlace |
# aspect (2) | frame (0 a world, 1 a float world, 2 an 8-bit picture, 3 a 16-bit one),
# 2 bytes a sample | fault, its value | every entry (0: yes).
rm -rf "$here/corpus/aftereffects_export"
px() { for ((i = 0; i < $1; i++)); do printf '%02x ' $(( (i * 37 + 11) % 256 )); done; }
seed aftereffects_export rgb8-10-packed       03 01 00  00 01 00 00  01 01 00 01 01 01 01  02 $(px 64)  00 01
seed aftereffects_export rgba8-12-filled-big  03 01 01  00 02 01 01  01 01 00 01 01 01 01  02 $(px 64)  00 01
seed aftereffects_export rgb16-16-world       04 02 02  00 03 00 00  01 01 00 01 01 01 01  00 $(px 120) 00 01
seed aftereffects_export rgba16-8             02 00 03  00 00 00 00  01 01 00 01 01 01 01  03 $(px 24)  00 01
seed aftereffects_export float-world          01 01 00  00 01 00 00  01 01 00 01 01 01 01  01 $(px 32)  00 01
seed aftereffects_export dialog-16-bit        03 01 00  00 01 00 00  00 04 00 06 04 01 00 01 01 01 01 01  02 $(px 64)  00 01
seed aftereffects_export packing-3            03 01 00  00 01 06 00  01 01 00 01 01 01 01  02 $(px 64)  00 01
seed aftereffects_export no-record            03 01 00  0f  01 01 00 01 01 01 01  02 $(px 64)  00 01
seed aftereffects_export disk-full-in-data    03 01 00  00 01 00 00  01 01 00 01 01 01 01  02 $(px 64)  01 08 08 00 00 01
seed aftereffects_export disk-full-in-header  03 01 00  00 01 00 00  01 01 00 01 01 01 01  02 $(px 64)  01 64 00 00 00 01
seed aftereffects_export no-file              03 01 00  00 01 00 00  01 01 00 01 01 01 01  02 $(px 64)  02 01
seed aftereffects_export seek-fails           03 01 00  00 01 00 00  01 01 00 01 01 01 01  02 $(px 64)  03 00 01
seed aftereffects_export buffer-refused       03 01 00  00 01 00 00  01 01 00 01 01 01 01  02 $(px 64)  06 01
seed aftereffects_export round-trip-24fps     03 01 00  00 02 02 01  01 00 00 00 00 18 01 0a 0b  02 $(px 64)  00 01

# fuzz_premiere_export: width - 1, height - 1, picture depth (1: 16), channels - 1,
# 2 bytes a sample | depth (8 10 12 16), packing, big endian, alpha, other source (0:
# yes), still sequence, rate (8: 4 bytes follow), frames - 1 | [source size] | fault |
# suite missing (0: yes) | the fault's value | each frame's number (4 bytes).
rm -rf "$here/corpus/premiere_export"
seed premiere_export rgb-10-packed         03 01 00 02 $(px 48)   01 00 00 00 01 00 00 00  00 01 05 00 00 00
seed premiere_export rgba16-12-b-big       03 01 01 03 $(px 64)   02 02 01 01 01 00 00 00  00 01 07 00 00 00
seed premiere_export grey-8-stills-24      02 02 00 00 $(px 18)   00 00 00 00 01 01 00 01  00 01 10 0e 00 00 18 00 00 00
seed premiere_export rgb-16-ntsc-drop      03 01 01 02 $(px 48)   03 00 00 00 01 01 02 00  00 01 08 07 00 00
seed premiere_export other-source          03 01 00 03 $(px 64)   01 01 00 01 00 00 00 00  1f 1f 00 01 00 00 00 00
seed premiere_export odd-rate              03 01 00 02 $(px 48)   01 00 00 00 01 01 08 40 42 0f 00 00  00 01 03 00 00 00
seed premiere_export disk-full-in-data     03 01 00 02 $(px 48)   01 00 00 00 01 00 00 00  01 01 08 08 00 00 00 00 00 00
seed premiere_export disk-full-in-header   03 01 00 02 $(px 48)   01 00 00 00 01 00 00 00  01 01 64 00 00 00 00 00 00 00
seed premiere_export no-file               03 01 00 02 $(px 48)   01 00 00 00 01 00 00 00  02 01 00 00 00 00
seed premiere_export memory                03 01 00 02 $(px 48)   01 00 00 00 01 00 00 00  04 01 01 00 00 00 00
seed premiere_export render-aborted        03 01 00 02 $(px 48)   01 00 00 00 01 00 00 00  07 01 00 00 00 00
seed premiere_export wrong-format          03 01 00 02 $(px 48)   01 00 00 00 01 00 00 00  0a 01 01 00 00 00 00
seed premiere_export suite-missing         03 01 00 02 $(px 48)   01 00 00 00 01 00 00 00  00 00 00 00 00 00
