# Writes a synthetic 14-bit MONOCHROME2 mammogram-like image (not square, odd width) as an explicit
# little-endian Part 10 file:  pipeline_image.py OUT COLUMNS ROWS
import sys

import numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

out, columns, rows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
y, x = np.mgrid[0:rows, 0:columns]
# A breast-like dome on the left, a ramp and a texture, all within 14 bits.
dome = np.clip(1.0 - ((x / (0.7 * columns)) ** 2 + ((y - rows / 2) / (0.45 * rows)) ** 2), 0, 1)
pixels = (dome * 9000 + (x * 3 + y * 5) % 4096 + ((x * y) % 97) * 7).astype(np.uint16) & 0x3FFF

meta = FileMetaDataset()
meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.1.2"
meta.MediaStorageSOPInstanceUID = generate_uid()
meta.TransferSyntaxUID = ExplicitVRLittleEndian
ds = Dataset()
ds.file_meta = meta
ds.SOPClassUID = meta.MediaStorageSOPClassUID
ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
ds.Modality = "MG"
ds.PatientName = "PIPELINE^TEST"
ds.SamplesPerPixel = 1
ds.PhotometricInterpretation = "MONOCHROME2"
ds.Rows, ds.Columns = rows, columns
ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 16, 14, 13, 0
ds.PixelData = pixels.tobytes()
ds.is_little_endian, ds.is_implicit_VR = True, False
ds.save_as(out, write_like_original=False)
