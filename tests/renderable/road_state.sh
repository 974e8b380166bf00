#!/usr/bin/env bash
# The render road's presentation state for an image, and dcmtk's picture of the pair: dcmpsmk makes the state
# with the image's own window; dcmodify adds a quarter turn, a horizontal flip and a text annotation; dcmp2pgm -p
# renders image and state into an 8-bit PGM. An image in a compressed transfer syntax is first decoded by GDCM's
# gdcmconv (dcmtk reads no JPEG 2000), so that dcmtk renders the same kind of samples the decoding library gives
# the renderer; the decoded copy keeps the image's Lossy Image Compression attributes.
#
# usage: road_state.sh image.dcm state.dcm reference.pgm
set -euo pipefail
if [ "$#" -ne 3 ]; then
  echo "usage: road_state.sh image.dcm state.dcm reference.pgm" >&2
  exit 2
fi
image=$1 state=$2 reference=$3
plain=$image
if ! dcmdump -q +P 0002,0010 "$image" | grep -q '=\(LittleEndian\|BigEndian\)'; then
  plain="${state%.dcm}-decoded.dcm"
  gdcmconv --raw "$image" "$plain"
fi
dcmpsmk +Vw "$plain" "$state"
text="(0070,0001)[0].(0070,0008)[0]."
dcmodify -nb -i "(0070,0042)=90" -i "(0070,0041)=Y" \
  -i "(0070,0060)[0].(0070,0002)=ROAD" -i "(0070,0060)[0].(0070,0062)=1" -i "(0070,0001)[0].(0070,0002)=ROAD" \
  -i "${text}(0070,0003)=PIXEL" -i "${text}(0070,0006)=RENDER ROAD" -i "${text}(0070,0010)=40\\40" \
  -i "${text}(0070,0011)=600\\120" -i "${text}(0070,0012)=LEFT" "$state"
dcmp2pgm -p "$state" "$plain" "$reference"
