#!/usr/bin/env bash
# The export road from Java: an image and its presentation state exported to a simulated disc recorder
# (platform/disc, table file QN_DISC_RECORDERS). The launcher starts ExportRoad (renderable_support), which writes
# the DICOMDIR into the burner's staging folder, packs a small viewer tree into the cache file and burns both into
# an ISO image. A clean run prints no exception: the natives find the viewer's classes they log to. The image is
# extracted with osirrox; dcmdump parses its DICOMDIR, dciodvfy finds no error in it, dcdirdmp walks it, pydicom's
# FileSet loads every instance it names and dcmmkdir +A resolves every record offset.
#
# usage: export_road.sh work-dir image.dcm state.dcm viewer.jar prefix launcher...
#   prefix:   put before each name=value argument of ExportRoad (-P for Vmhost, "" for java)
#   launcher: the command that starts ExportRoad with the viewer's jars and native libraries
set -euo pipefail
if [ "$#" -lt 6 ]; then
  echo "usage: export_road.sh work-dir image.dcm state.dcm viewer.jar prefix launcher..." >&2
  exit 2
fi
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
disc=$(realpath -m "$1") image=$(realpath "$2") state=$(realpath "$3") viewer_jar=$4 prefix=$5
shift 5
rm -rf "$disc"
mkdir -p "$disc/mount" "$disc/out" "$disc/stage" "$disc/viewer/lib" "$disc/extracted"
printf 'device=/dev/sr0 mount=%s media=present free=300000 next=0 out=%s\n' "$disc/mount" "$disc/out" \
  > "$disc/recorders"
cp "$viewer_jar" "$disc/viewer/"
echo "viewer" > "$disc/viewer/lib/README.TXT"

value() { dcmdump -q -Un +P "$1" "$2" | sed -n 's/.*\[\(.*\)\].*/\1/p' | head -1; }
arguments=()
for argument in "dictionaryFolder=$source_dir/data" "location=$disc/mount/export" "stage=$disc/stage" \
  "viewer=$disc/viewer" "image=$image" "state=$state" "patientID=$(value 0010,0020 "$image")" \
  "studyUID=$(value 0020,000d "$image")" "seriesUID=$(value 0020,000e "$image")" \
  "imageUID=$(value 0008,0018 "$image")" "imageClass=$(value 0008,0016 "$image")" \
  "stateUID=$(value 0008,0018 "$state")" "stateSyntax=$(value 0002,0010 "$state")" \
  "stateLabel=$(value 0070,0080 "$state")" "stateDate=$(value 0070,0082 "$state")" \
  "stateTime=$(value 0070,0083 "$state")"; do
  arguments+=("$prefix$argument")
done
QN_DISC_RECORDERS="$disc/recorders" "$@" "${arguments[@]}" 2>&1 | tee "$disc/export.log"
if grep -qi "exception" "$disc/export.log"; then
  echo "the export road printed an exception:" >&2
  grep -i "exception" "$disc/export.log" >&2
  exit 1
fi
echo "  checked: the export road printed no exception"

iso=("$disc/out"/*.iso)
osirrox -indev "${iso[0]}" -extract / "$disc/extracted" >/dev/null 2>&1
dcmdump -q "$disc/extracted/DICOMDIR" > "$disc/dicomdir.txt"
echo "  checked: dcmdump parses the DICOMDIR of $(basename "${iso[0]}") ($(grep -c '(0004,1430)' "$disc/dicomdir.txt") records)"
verified=$(dciodvfy "$disc/extracted/DICOMDIR" 2>&1 || true)
if grep "^Error" <<< "$verified" >&2; then
  echo "dciodvfy found errors in the burned DICOMDIR" >&2
  exit 1
fi
dcdirdmp "$disc/extracted/DICOMDIR" > "$disc/dcdirdmp.txt" 2>&1
echo "  checked: dciodvfy finds no error in the burned DICOMDIR, dcdirdmp walks it"
/usr/bin/python3 - "$disc/extracted" <<'EOF'
import sys
from pydicom.fileset import FileSet
files = FileSet(sys.argv[1] + "/DICOMDIR")
for instance in files:
    instance.load()
print("  checked: pydicom's FileSet loads the %d instances of the burned DICOMDIR" % len(files))
EOF
chmod -R u+w "$disc/extracted"
offsets=$(cd "$disc/extracted" && dcmmkdir +A -v DICOM/IMG1 2>&1 || true)
if grep -q "Cannot resolve offset" <<< "$offsets"; then
  echo "dcmmkdir +A could not resolve an offset of the burned DICOMDIR:" >&2
  echo "$offsets" >&2
  exit 1
fi
echo "  checked: dcmmkdir +A resolves every record offset of the burned DICOMDIR"
echo "Exported $(basename "$image") and its state to the simulated recorder: ${iso[0]}"
