#!/usr/bin/env bash
# The export road's own test: a small mammogram (written by pydicom) and a presentation state of it (dcmtk's
# dcmpsmk) exported by ExportRoad through export_road.sh, which checks what the road prints and what it burns.
#
# usage: export_road_test.sh source-dir work-dir viewer.jar java-command...
#   java-command: the command that starts a Java main class with the viewer's jars and native libraries
set -euo pipefail
source_dir=$1 work=$2 viewer_jar=$3
shift 3
rm -rf "$work" && mkdir -p "$work"
/usr/bin/python3 "$source_dir/tests/interop/luts/lut_image.py" "$work/mammogram.dcm" 64 48 MONOCHROME2 0
dcmpsmk "$work/mammogram.dcm" "$work/state.dcm"
bash "$source_dir/tests/renderable/export_road.sh" "$work/disc" "$work/mammogram.dcm" "$work/state.dcm" \
  "$viewer_jar" "" "$@" com.quorin.testing.dicomdir.ExportRoad
echo "Export road test: OK"
