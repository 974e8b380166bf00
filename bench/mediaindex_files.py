"""Writes n small Secondary Capture files (no pixel data) of one patient, study and series under
<folder>/DICOM/Snnn/Innnnn, a thousand per folder: the input of mediaindex_bench."""
import sys, os
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian
folder, n = sys.argv[1], int(sys.argv[2])
root = "1.2.826.0.1.3680043.66.9"
for k in range(n):
    d = os.path.join(folder, "DICOM", "S%03d" % (k // 1000))
    os.makedirs(d, exist_ok=True)
    ds = Dataset()
    ds.file_meta = FileMetaDataset()
    ds.file_meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    ds.file_meta.MediaStorageSOPInstanceUID = "%s.%d" % (root, k + 1)
    ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds.SOPClassUID = ds.file_meta.MediaStorageSOPClassUID
    ds.SOPInstanceUID = ds.file_meta.MediaStorageSOPInstanceUID
    ds.PatientName, ds.PatientID = "BENCH^DIR", "B1"
    ds.StudyInstanceUID, ds.SeriesInstanceUID = root + ".0.1", root + ".0.2"
    ds.StudyDate, ds.StudyTime, ds.StudyID, ds.AccessionNumber = "20261217", "120000", "1", ""
    ds.Modality, ds.SeriesNumber, ds.InstanceNumber = "OT", 1, k + 1
    ds.ConversionType = "WSD"
    ds.is_little_endian, ds.is_implicit_VR = True, False
    ds.save_as(os.path.join(d, "I%05d" % k), write_like_original=False)
