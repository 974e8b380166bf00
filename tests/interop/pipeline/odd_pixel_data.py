"""Writes a monochrome image whose native Pixel Data has the length given, as a writer that leaves out the pad
byte of an odd value does: the bytes are the first LENGTH bytes of a ramp, the element's length says LENGTH.

odd_pixel_data.py OUT SYNTAX ROWS COLUMNS BITS LENGTH [OUT SYNTAX ROWS COLUMNS BITS LENGTH ...]

SYNTAX: explicit (little endian), implicit (little endian) or big (explicit big endian); Pixel Data is OW
(implicit files carry no type, which readers take as OW).
"""
import struct
import sys

from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRBigEndian, ExplicitVRLittleEndian, ImplicitVRLittleEndian, generate_uid


def write(out, syntax, rows, columns, bits, length):
    uid = {'explicit': ExplicitVRLittleEndian, 'implicit': ImplicitVRLittleEndian, 'big': ExplicitVRBigEndian}[syntax]
    sop_class, instance = '1.2.840.10008.5.1.4.1.1.7', generate_uid()
    ds = Dataset()
    ds.file_meta = FileMetaDataset()
    for keyword, value in (('TransferSyntaxUID', uid), ('MediaStorageSOPClassUID', sop_class),
                           ('MediaStorageSOPInstanceUID', instance)):
        setattr(ds.file_meta, keyword, value)
    for keyword, value in (('SOPClassUID', sop_class), ('SOPInstanceUID', instance), ('Modality', 'OT'),
                           ('SamplesPerPixel', 1), ('PhotometricInterpretation', 'MONOCHROME2'), ('Rows', rows),
                           ('Columns', columns), ('BitsAllocated', bits), ('BitsStored', bits), ('HighBit', bits - 1),
                           ('PixelRepresentation', 0), ('PixelData', b'\0\0')):
        setattr(ds, keyword, value)
    ds['PixelData'].VR = 'OW'
    big = syntax == 'big'
    ds.is_little_endian = not big
    ds.is_implicit_VR = syntax == 'implicit'
    ds.save_as(out, write_like_original=False)
    # Pixel Data is the last element: its header is rewritten with the odd length, its value follows unpadded.
    data = open(out, 'rb').read()
    at = data.rfind(b'\x7f\xe0\x00\x10' if big else b'\xe0\x7f\x10\x00')
    header = data[at:at + (4 if syntax == 'implicit' else 8)]
    value = bytes((i * 7) % 256 for i in range(length))
    with open(out, 'wb') as f:
        f.write(data[:at] + header + struct.pack('>I' if big else '<I', length) + value)


arguments = sys.argv[1:]
for at in range(0, len(arguments), 6):
    out, syntax, *numbers = arguments[at:at + 6]
    write(out, syntax, *map(int, numbers))
