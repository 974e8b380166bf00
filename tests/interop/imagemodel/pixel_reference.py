"""Writes what pydicom decodes of a file's first frame, as a reference for the renderer's image model.

pixel_reference.py FILE OUT

OUT holds a text line "rows columns samples" and then the samples (first frame, row after row, the samples
of a pixel together) as little-endian 32-bit signed integers.
"""
import sys

import numpy as np
import pydicom


def main():
    path, out = sys.argv[1], sys.argv[2]
    ds = pydicom.dcmread(path)
    pixels = ds.pixel_array
    if int(getattr(ds, "NumberOfFrames", 1) or 1) > 1:
        pixels = pixels[0]
    with open(out, "wb") as f:
        f.write(("%d %d %d\n" % (ds.Rows, ds.Columns, int(ds.SamplesPerPixel))).encode())
        f.write(np.ascontiguousarray(pixels).astype("<i4").tobytes())


if __name__ == "__main__":
    main()
