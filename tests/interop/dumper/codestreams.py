#!/usr/bin/python3
"""Fixture helper for the codestream locator tests (run with /usr/bin/python3).

extract <outdir>
    Writes every frame of pydicom's JPEG and JPEG 2000 test files, as stored (fragments of one frame
    joined, trailing padding included), to <outdir>/<stem>.<frame>.<jpg|j2k>, and prints one line per frame:
    <kind> <frame file> <source file> <frame index>.
rewrap <source.dcm> <out.dcm> <codestream>...
    Writes a copy of source whose pixel data holds the given codestreams, one fragment per frame.
samepixels <a.dcm> <b.dcm>
    Exit status 0 when both (uncompressed) files hold the same pixel data bytes.
"""
import glob
import os
import sys
import warnings

import pydicom
from pydicom.encaps import encapsulate, generate_pixel_data_frame

warnings.filterwarnings("ignore")
DATA = "/usr/lib/python3/dist-packages/pydicom/data/test_files"
JPEG = {"1.2.840.10008.1.2.4.50", "1.2.840.10008.1.2.4.51", "1.2.840.10008.1.2.4.57", "1.2.840.10008.1.2.4.70"}
J2K = {"1.2.840.10008.1.2.4.90", "1.2.840.10008.1.2.4.91"}


def extract(outdir):
    os.makedirs(outdir, exist_ok=True)
    for path in sorted(glob.glob(os.path.join(DATA, "*.dcm"))):
        try:
            ds = pydicom.dcmread(path)
            ts = str(ds.file_meta.TransferSyntaxUID)
        except Exception:
            continue
        kind = "jpeg" if ts in JPEG else "j2k" if ts in J2K else None
        if kind is None or "PixelData" not in ds:
            continue
        frames = int(ds.get("NumberOfFrames", 1) or 1)
        stem = os.path.splitext(os.path.basename(path))[0]
        try:
            data = list(generate_pixel_data_frame(ds.PixelData, frames))
        except Exception:
            continue
        for i, frame in enumerate(data):
            name = os.path.join(outdir, "%s.%d.%s" % (stem, i, "jpg" if kind == "jpeg" else "j2k"))
            with open(name, "wb") as f:
                f.write(frame)
            print(kind, name, path, i)


def rewrap(source, out, codestreams):
    ds = pydicom.dcmread(source)
    frames = []
    for name in codestreams:
        with open(name, "rb") as f:
            frames.append(f.read())
    ds.PixelData = encapsulate(frames, has_bot=len(frames) > 1)
    ds["PixelData"].is_undefined_length = True
    ds.save_as(out)


def samepixels(a, b):
    pa = pydicom.dcmread(a).PixelData
    pb = pydicom.dcmread(b).PixelData
    return 0 if pa == pb else 1


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "extract":
        extract(sys.argv[2])
    elif command == "rewrap":
        rewrap(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif command == "samepixels":
        sys.exit(samepixels(sys.argv[2], sys.argv[3]))
    else:
        sys.exit("unknown command " + command)
