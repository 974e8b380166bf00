"""Writes n images of one patient, study and series (from pydicom's CT_small.dcm, explicit VR little
endian) as <folder>/DICOM/IMG<k>, with SOP Instance UIDs <root>.<k>."""
import sys
from pydicom import dcmread
from pydicom.data import get_testdata_file
from pydicom.uid import ExplicitVRLittleEndian

folder, count, root = sys.argv[1], int(sys.argv[2]), sys.argv[3]
import os
os.makedirs(os.path.join(folder, "DICOM"), exist_ok=True)
for k in range(1, count + 1):
    ds = dcmread(get_testdata_file("CT_small.dcm"))
    ds.PatientName, ds.PatientID = "ROAD^EXPORT", "P66"
    ds.StudyInstanceUID, ds.SeriesInstanceUID = root + ".100", root + ".200"
    ds.SOPInstanceUID = root + "." + str(k)
    ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID
    ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds.InstanceNumber = k
    ds.save_as(os.path.join(folder, "DICOM", "IMG%d" % k), write_like_original=False)
