"""Writes a synthetic 16-bit MONOCHROME2 image with one graphics overlay plane in group 6000.

overlay_image.py OUT ROWS COLUMNS PLANE_ROWS PLANE_COLUMNS ORIGIN_ROW ORIGIN_COLUMN SEED

Pixels are 12 bits stored, from 0 to 1000 (a ramp with noise). The plane holds random bits and a frame
along its border; it is packed as the standard packs it (row after row without padding, the first pixel in
the lowest bit) and written as OW in explicit VR little endian.
"""
import sys

import numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid


def main():
    out = sys.argv[1]
    rows, columns, plane_rows, plane_columns, origin_row, origin_column, seed = (int(a) for a in sys.argv[2:9])
    random = np.random.default_rng(seed)

    ramp = (np.arange(rows)[:, None] * 7 + np.arange(columns)[None, :] * 11) % 900
    pixels = (ramp + random.integers(0, 100, size=(rows, columns))).astype(np.uint16)

    plane = random.integers(0, 2, size=(plane_rows, plane_columns)).astype(np.uint8)
    plane[0, :] = plane[-1, :] = 1
    plane[:, 0] = plane[:, -1] = 1
    packed = np.packbits(plane.ravel(), bitorder="little").tobytes()
    if len(packed) % 2:
        packed += b"\0"

    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian

    ds = Dataset()
    ds.file_meta = meta
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.SOPClassUID = meta.MediaStorageSOPClassUID
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.Modality = "OT"
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.Rows = rows
    ds.Columns = columns
    ds.BitsAllocated = 16
    ds.BitsStored = 12
    ds.HighBit = 11
    ds.PixelRepresentation = 0
    ds.PixelData = pixels.tobytes()
    ds.add_new(0x60000010, "US", plane_rows)
    ds.add_new(0x60000011, "US", plane_columns)
    ds.add_new(0x60000040, "CS", "G")
    ds.add_new(0x60000050, "SS", [origin_row, origin_column])
    ds.add_new(0x60000100, "US", 1)
    ds.add_new(0x60000102, "US", 0)
    ds.add_new(0x60003000, "OW", packed)
    ds.save_as(out, write_like_original=False)


if __name__ == "__main__":
    main()
