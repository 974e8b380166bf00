# Files for bench/query_retrieve_bench: python3 query_retrieve_bench_files.py FOLDER COUNT PIXELS
# PIXELS 1: COUNT images of 512 x 512 x 16 bits (0.5 MB) in one study; 0: COUNT studies of one image
# without pixel data. Run with Debian's /usr/bin/python3 (pydicom, numpy).
import sys, numpy as np, pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian
folder, count, pixels = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1"
for i in range(count):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    meta.MediaStorageSOPInstanceUID = f"1.2.826.0.1.3680043.2.1143.9.{i+1}"
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset(); ds.file_meta = meta
    ds.SOPClassUID = meta.MediaStorageSOPClassUID; ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.PatientName = f"Bench^{i % 100}"; ds.PatientID = f"P{i % 100}"
    ds.StudyInstanceUID = "1.2.826.0.1.3680043.2.1143.7.1" if pixels else f"1.2.826.0.1.3680043.2.1143.7.{i+1}"
    ds.SeriesInstanceUID = ds.StudyInstanceUID + ".1"
    ds.StudyDate = "20261217"; ds.Modality = "OT"; ds.StudyID = str(i); ds.AccessionNumber = f"A{i}"
    ds.InstanceNumber = i + 1
    if pixels:
        ds.Rows = 512; ds.Columns = 512; ds.SamplesPerPixel = 1; ds.PhotometricInterpretation = "MONOCHROME2"
        ds.BitsAllocated = 16; ds.BitsStored = 16; ds.HighBit = 15; ds.PixelRepresentation = 0
        ds.PixelData = (np.arange(512 * 512, dtype=np.uint16) * (i + 1)).tobytes()
    pydicom.dcmwrite(f"{folder}/f{i+1:05d}.dcm", ds, write_like_original=False)
