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
decodecheck <manifest> <workdir>
    For each manifest line "<source.dcm> <codestream>...": dcmtk's dcmdjpeg decodes the source, and a copy
    of it whose pixel data holds the given codestreams; prints "<source> same|different|skip" (skip: dcmtk
    cannot decode the source itself).
multiframe <out.dcm>
    Writes an uncompressed 8-bit image of 12 frames of 64 x 48 pixels, each frame different.
frames <file.dcm>
    Writes each frame of an encapsulated file, as stored, to <file.dcm>.<frame>.bin and prints their names.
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


def decodecheck(manifest, workdir):
    import subprocess

    with open(manifest) as f:
        lines = [line.split() for line in f if line.strip()]
    for n, (source, *codestreams) in enumerate(lines):
        reference = os.path.join(workdir, "%d.reference.dcm" % n)
        rewrapped = os.path.join(workdir, "%d.rewrapped.dcm" % n)
        decoded = os.path.join(workdir, "%d.decoded.dcm" % n)
        if subprocess.run(["dcmdjpeg", source, reference], capture_output=True).returncode != 0:
            print(source, "skip")
            continue
        rewrap(source, rewrapped, codestreams)
        ok = subprocess.run(["dcmdjpeg", rewrapped, decoded], capture_output=True).returncode == 0
        print(source, "same" if ok and samepixels(reference, decoded) == 0 else "different")


def multiframe(out):
    import numpy as np
    from pydicom.dataset import FileDataset, FileMetaDataset
    from pydicom.uid import ExplicitVRLittleEndian, generate_uid

    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.7.2"
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = FileDataset(out, {}, file_meta=meta, preamble=b"\0" * 128)
    ds.SOPClassUID = meta.MediaStorageSOPClassUID
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.Modality = "OT"
    ds.PatientName = "Frames^Test"
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.NumberOfFrames = 12
    ds.Rows, ds.Columns = 48, 64
    ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 8, 8, 7, 0
    rng = np.random.default_rng(7)
    y, x = np.mgrid[0:48, 0:64]
    frames = [((x * (f + 1) + y * (12 - f)) % 256 + rng.integers(0, 4 * f + 1, (48, 64))) % 256 for f in range(12)]
    ds.PixelData = np.array(frames, dtype=np.uint8).tobytes()
    ds.is_little_endian, ds.is_implicit_VR = True, False
    ds.save_as(out, write_like_original=False)


def frames(path):
    ds = pydicom.dcmread(path)
    n = int(ds.get("NumberOfFrames", 1) or 1)
    for i, frame in enumerate(generate_pixel_data_frame(ds.PixelData, n)):
        name = "%s.%d.bin" % (path, i)
        with open(name, "wb") as f:
            f.write(frame)
        print(name)


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "extract":
        extract(sys.argv[2])
    elif command == "rewrap":
        rewrap(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif command == "samepixels":
        sys.exit(samepixels(sys.argv[2], sys.argv[3]))
    elif command == "decodecheck":
        decodecheck(sys.argv[2], sys.argv[3])
    elif command == "multiframe":
        multiframe(sys.argv[2])
    elif command == "frames":
        frames(sys.argv[2])
    else:
        sys.exit("unknown command " + command)
