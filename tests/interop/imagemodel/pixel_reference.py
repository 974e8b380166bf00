"""Writes what pydicom decodes of a file's first frame, as a reference for the renderer's image model.

pixel_reference.py FILE OUT [BITS]

OUT holds a text line "rows columns samples" and then the samples (first frame, row after row, the samples
of a pixel together) as little-endian 32-bit signed integers. With BITS, a packed 1-bit image is first written
by pydicom as a new file FILE (from the pattern below, BITS = "rows columns") and then read back.
"""
import sys

import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid


def write_packed(path, rows, columns):
    # A pattern whose count of pixels need not be a multiple of 8: its last byte is partly used.
    plane = ((np.arange(rows)[:, None] * 5 + np.arange(columns)[None, :] * 3) % 7 < 3).astype(np.uint8)
    plane[-1, -1] = 1
    packed = np.packbits(plane.ravel(), bitorder="little").tobytes()
    if len(packed) % 2:
        packed += b"\0"
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.SOPClassUID = meta.MediaStorageSOPClassUID
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.Modality = "OT"
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.Rows = rows
    ds.Columns = columns
    ds.BitsAllocated = 1
    ds.BitsStored = 1
    ds.HighBit = 0
    ds.PixelRepresentation = 0
    ds.PixelData = packed
    ds["PixelData"].VR = "OB"
    ds.save_as(path, write_like_original=False)


def main():
    path, out = sys.argv[1], sys.argv[2]
    if len(sys.argv) > 3:
        rows, columns = (int(v) for v in sys.argv[3].split())
        write_packed(path, rows, columns)
    ds = pydicom.dcmread(path)
    pixels = ds.pixel_array
    if int(getattr(ds, "NumberOfFrames", 1) or 1) > 1:
        pixels = pixels[0]
    samples = int(ds.SamplesPerPixel)
    with open(out, "wb") as f:
        f.write(("%d %d %d\n" % (ds.Rows, ds.Columns, samples)).encode())
        f.write(np.ascontiguousarray(pixels).astype("<i4").tobytes())


if __name__ == "__main__":
    main()
