#!/usr/bin/python3
"""Group lengths of a small data set as dcmtk computes them.

Writes the data set given on standard input (one element per line: group, element, VR, value bytes in
hexadecimal, all separated by blanks) as a Part 10 file with pydicom, lets dcmconv rewrite it with group
length elements in explicit and in implicit VR little endian, and prints one line per group length found:
"<encoding> <group hex> <length>".
"""
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian


def main() -> int:
    ds = Dataset()
    for line in sys.stdin:
        fields = line.split()
        if not fields:
            continue
        group, element, vr = int(fields[0], 16), int(fields[1], 16), fields[2]
        value = bytes.fromhex(fields[3]) if len(fields) > 3 else b""
        numbers = {"US": "<H", "SS": "<h", "UL": "<I", "SL": "<i", "FL": "<f", "FD": "<d"}
        if vr in numbers:
            values = [v[0] for v in struct.iter_unpack(numbers[vr], value)]
            value = values[0] if len(values) == 1 else values
        elif vr not in ("OB", "OW", "UN"):
            value = value.decode("latin-1")
        ds.add_new((group, element), vr, value)
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    meta.MediaStorageSOPInstanceUID = "1.2.3.4"
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds.file_meta = meta
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    with tempfile.TemporaryDirectory() as work:
        source = Path(work) / "in.dcm"
        ds.save_as(source, write_like_original=False)
        for name, option in (("explicit", "+te"), ("implicit", "+ti")):
            target = Path(work) / f"{name}.dcm"
            subprocess.run(["dcmconv", "+g", "-e", option, str(source), str(target)], check=True)
            written = pydicom.dcmread(target)
            for elem in written:
                if elem.tag.element == 0 and elem.tag.group > 2:
                    value = elem.value
                    if isinstance(value, bytes):  # a private group length read without its VR
                        value = int.from_bytes(value[:4], "little")
                    print(f"{name} {elem.tag.group:04x} {value}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
