#!/usr/bin/env bash
# The render road's own test: a small mammogram (written by pydicom) with its window, and a lossy JPEG 2000 copy
# of it (GDCM's gdcmconv, ratio about 10:1), each with a presentation state and dcmtk's picture of the pair
# (road_state.sh), rendered by RenderRoad on a canvas and into memory. The lossless image must equal dcmp2pgm
# within one grey level over the whole picture; the lossy copy carries the lossy caption, which the road leaves out
# of the comparison and finds drawn inside its box.
#
# usage: render_road_test.sh source-dir work-dir java-command...
#   java-command: the command that starts a Java main class with the renderer's jars and libraries
set -euo pipefail
source_dir=$1 work=$2
shift 2
rm -rf "$work" && mkdir -p "$work"
image="$work/mammogram.dcm" lossy="$work/mammogram-lossy.dcm"
/usr/bin/python3 "$source_dir/tests/interop/luts/lut_image.py" "$image" 800 640 MONOCHROME2 0
dcmodify -nb -i "(0028,1050)=7000" -i "(0028,1051)=9000" "$image"
gdcmconv --j2k --lossy -r 10 "$image" "$lossy" 2>/dev/null

for copy in mammogram mammogram-lossy; do
  echo "== $copy"
  bash "$source_dir/tests/renderable/road_state.sh" "$work/$copy.dcm" "$work/$copy-state.dcm" "$work/$copy-dcmp2pgm.pgm"
  "$@" com.quorin.testing.renderer.RenderRoad "dictionaryFolder=$source_dir/data" "image=$work/$copy.dcm" \
    "state=$work/$copy-state.dcm" "reference=$work/$copy-dcmp2pgm.pgm" "png=$work/$copy.png" \
    canvasWidth=640 canvasHeight=512 | tee "$work/$copy.log"
  grep -q "^Render road: OK" "$work/$copy.log"
done
# Each copy took its own path: the caption's box only for the lossy one.
if grep -q "flagged lossy" "$work/mammogram.log" || ! grep -q "flagged lossy" "$work/mammogram-lossy.log"; then
  echo "the lossy caption's check ran on the wrong copy" >&2
  exit 1
fi
echo "Render road test: OK"
