#!/usr/bin/env bash
# Builds the release build and runs the system's main road end to end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
. tools/env.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$QN_JOBS"
work=build/release/road-work
rm -rf "$work" && mkdir -p "$work"
build/release/bin/Mainroad "$work"

# The renderer's road: a 4096 x 5120 14-bit mammogram written as a Part 10 file (pydicom), loaded with the
# toolkit and rendered through the buffer renderer (window, fit into 1024 pixels of width) into an 8-bit PGM.
/usr/bin/python3 tests/interop/luts/lut_image.py "$work/mammogram.dcm" 5120 4096 MONOCHROME2 0
build/release/bin/Rastrorender --window 7000 9000 --width 1024 "$work/mammogram.dcm" "$work/mammogram.pgm"
echo "Rendered $work/mammogram.dcm into $work/mammogram.pgm ($(head -c 20 "$work/mammogram.pgm" | sed -n 2p) pixels)"
# The same mammogram compressed JPEG 2000 lossless (GDCM's gdcmconv) and JPEG lossless (dcmtk's dcmcjpeg),
# decoded by the decoding library, renders exactly as the uncompressed file.
gdcmconv --j2k "$work/mammogram.dcm" "$work/mammogram-j2k.dcm"
dcmcjpeg +e1 "$work/mammogram.dcm" "$work/mammogram-jpegll.dcm"
for copy in j2k jpegll; do
  build/release/bin/Rastrorender --window 7000 9000 --width 1024 "$work/mammogram-$copy.dcm" "$work/mammogram-$copy.pgm"
  cmp "$work/mammogram.pgm" "$work/mammogram-$copy.pgm"
done
echo "The JPEG 2000 and JPEG lossless copies of the mammogram render equal to the uncompressed file"

# The Java side: Vmhost starts the viewer's main class in an application folder whose private runtime
# is the JDK, with both streams kept on the console. The viewer stand-in then drives the C-STORE road: it
# loads sample files (pydicom's test files) through the bridge, their pixel data left in the files, and
# sends them with nativeCStoreDICOMObject to a storage peer (dcmtk's storescp) started here on a free port;
# the peer is stopped whatever happens.
app="$PWD/$work/viewer"
mkdir -p "$app/bin"
cp build/release/bin/Vmhost "$app/bin/Vmhost"
ln -s "$JAVA_HOME" "$app/privatejre"
ln -s "$PWD/build/release/java/QuorinViewer.jar" "$app/QuorinViewer.jar"

samples=/usr/lib/python3/dist-packages/pydicom/data/test_files
files=(CT_small.dcm MR_small.dcm MR_small_implicit.dcm MR_small_bigendian.dcm SC_rgb_small_odd.dcm
       liver_1frame.dcm rtdose.dcm rtplan.dcm test-SR.dcm reportsi.dcm)
received="$PWD/$work/received"
mkdir -p "$received"
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
storescp -aet STORESCP +B +uf -od "$received" "$port" >"$work/storescp.log" 2>&1 &
peer=$!
stop_peer() {
  kill "$peer" 2>/dev/null || true
  wait "$peer" 2>/dev/null || true
}
trap stop_peer EXIT
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  kill -0 "$peer" 2>/dev/null || { echo "storescp did not start (see $work/storescp.log)" >&2; exit 1; }
  sleep 0.1
done

arguments=(-err - -out - "-J-Djava.library.path=$PWD/build/release/lib"
           "-PdictionaryFolder=$PWD/data" "-PstorePort=$port" -PstoreCalledAE=STORESCP)
for f in "${files[@]}"; do
  arguments+=("-PstoreFile=$samples/$f")
done
code=0
"$app/bin/Vmhost" "${arguments[@]}" || code=$?
stop_peer
trap - EXIT
if [ "$code" -ne 0 ]; then
  echo "Vmhost failed with exit code $code" >&2
  exit 1
fi

arrived=("$received"/*)
[ -e "${arrived[0]}" ] || arrived=()
echo "Arrived at the storage peer: ${#arrived[@]} files"
for f in "${arrived[@]}"; do
  printf '  %-70s %8d bytes\n' "$(basename "$f")" "$(stat -c %s "$f")"
done
if [ "${#arrived[@]}" -ne "${#files[@]}" ]; then
  echo "expected ${#files[@]} files at the storage peer" >&2
  exit 1
fi
echo "Java side: OK"

# The viewer's render road from Java: the mammogram above given its window (dcmodify), and a lossy JPEG 2000 copy
# of it (GDCM's gdcmconv, about 10:1), each with a grayscale presentation state made for it by dcmtk's dcmpsmk and
# edited with dcmodify to carry a rotation, a flip and a text annotation; dcmp2pgm -p renders each pair as the
# reference (tests/renderable/road_state.sh). Vmhost starts RenderRoad (the renderer's Java support jar), which
# loads both through the bridge, fills the viewer's presentation state from the loaded state, renders it onto a
# Java canvas and into memory (a PNG file), and reports what it checked. The lossy copy carries the lossy caption
# whatever the annotation switch says: RenderRoad leaves the caption's box out of the comparison and finds the
# caption drawn inside it. Without a display it runs under a virtual one (xvfb-run, installed by tools/setup.sh).
dcmodify -nb -i "(0028,1050)=7000" -i "(0028,1051)=9000" "$work/mammogram.dcm"
gdcmconv --j2k --lossy -r 10 "$work/mammogram.dcm" "$work/mammogram-lossy.dcm" 2>/dev/null
for copy in "" -lossy; do
  bash tests/renderable/road_state.sh "$work/mammogram$copy.dcm" "$work/state$copy.dcm" \
    "$work/state$copy-dcmp2pgm.pgm"
  road=(-err - -out - -run com.quorin.testing.renderer.RenderRoad
        "-J-Djava.class.path=$PWD/build/release/java/QuorinViewer.jar:$PWD/build/release/java/renderable_support.jar"
        "-J-Djava.library.path=$PWD/build/release/lib"
        "-PdictionaryFolder=$PWD/data" "-Pimage=$work/mammogram$copy.dcm" "-Pstate=$work/state$copy.dcm"
        "-Preference=$work/state$copy-dcmp2pgm.pgm" "-Ppng=$work/rendered$copy.png" -PcanvasWidth=1024
        -PcanvasHeight=820)
  if [ -n "${DISPLAY:-}" ]; then
    "$app/bin/Vmhost" "${road[@]}"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24" "$app/bin/Vmhost" "${road[@]}"
  fi
  echo "Rendered mammogram$copy.dcm with its presentation state onto a canvas and into $work/rendered$copy.png"
done

# The export road from Java (tests/renderable/export_road.sh): the image and presentation state of the render road
# exported to a simulated disc recorder. Vmhost starts ExportRoad, which writes the DICOMDIR into the burner's
# staging folder, packs a small viewer tree into the cache file and burns both into an ISO image; the road prints
# no exception. The image is extracted with osirrox and its DICOMDIR checked by dcmdump, dciodvfy, dcdirdmp,
# pydicom's FileSet and dcmmkdir +A.
bash tests/renderable/export_road.sh "$work/disc" "$work/mammogram.dcm" "$work/state.dcm" \
  build/release/java/QuorinViewer.jar -P "$app/bin/Vmhost" -err - -out - -run com.quorin.testing.dicomdir.ExportRoad \
  "-J-Djava.class.path=$PWD/build/release/java/QuorinViewer.jar:$PWD/build/release/java/renderable_support.jar" \
  "-J-Djava.library.path=$PWD/build/release/lib"
