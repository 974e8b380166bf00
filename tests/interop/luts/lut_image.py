"""Writes a synthetic 16-bit mammogram-like image for the lookup-table interop tests.

lut_image.py OUT ROWS COLUMNS PHOTOMETRIC SIGNED [SLOPE INTERCEPT [FUNCTION]]

14 bits stored (high bit 13), PHOTOMETRIC MONOCHROME1 or MONOCHROME2, SIGNED 0 or 1. The pixels cover the
whole stored range: a smooth half-ellipse of tissue over a ramp background, with noise, the first rows a
ramp through every stored value. SLOPE and INTERCEPT, when given, are written as Rescale Slope and
Intercept; FUNCTION (e.g. SIGMOID) as VOI LUT Function. Explicit VR little endian.
"""
import sys

import numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid


def main():
    out, rows, columns, photometric, signed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], int(sys.argv[5])
    random = np.random.default_rng(rows * 7 + columns + signed)
    y, x = np.mgrid[0:rows, 0:columns]
    tissue = np.clip(1.0 - ((x / (0.8 * columns)) ** 2 + ((y - rows / 2) / (0.45 * rows)) ** 2), 0.0, 1.0)
    values = 500 + 15000 * tissue + 800 * (x / columns) + random.normal(0, 60, size=(rows, columns))
    values = np.clip(values, 0, 16383)
    # Every stored value appears: the first rows run through the whole range.
    ramp = np.arange(16384)
    count = min(rows * columns, 16384)
    values.ravel()[:count] = ramp[:count]
    if signed:
        values = values - 8192
        pixels = values.astype(np.int16)
    else:
        pixels = values.astype(np.uint16)

    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.1.2"
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian

    ds = Dataset()
    ds.file_meta = meta
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.SOPClassUID = meta.MediaStorageSOPClassUID
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID = generate_uid()
    ds.SeriesInstanceUID = generate_uid()
    ds.PatientName = "Lut^Test"
    ds.PatientID = "LUT"
    ds.Modality = "MG"
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = photometric
    ds.Rows = rows
    ds.Columns = columns
    ds.BitsAllocated = 16
    ds.BitsStored = 14
    ds.HighBit = 13
    ds.PixelRepresentation = signed
    if len(sys.argv) > 7:
        ds.RescaleSlope = sys.argv[6]
        ds.RescaleIntercept = sys.argv[7]
        ds.RescaleType = "US"
    if len(sys.argv) > 8:
        ds.VOILUTFunction = sys.argv[8]
    ds.PixelData = pixels.tobytes()
    ds.save_as(out, write_like_original=False)


if __name__ == "__main__":
    main()
