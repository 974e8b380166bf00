#!/usr/bin/python3
"""Fixture helper for the colour palette tests (run with /usr/bin/python3).

Prints, for every well-known colour palette file of python3-pydicom:
    file <name>
    element <group> <element> <VR> <value bytes in hex>   (every element of group 0028, as stored little-endian)
    expect <r g b for stored value 0> ... <for 255>        (pydicom's apply_color_lut), or "expect segmented"
"""
import glob
import os
import warnings

import numpy as np
import pydicom
from pydicom.pixel_data_handlers.util import apply_color_lut

warnings.filterwarnings("ignore")
for path in sorted(glob.glob("/usr/lib/python3/dist-packages/pydicom/data/palettes/*.dcm")):
    ds = pydicom.dcmread(path)
    print("file", os.path.basename(path))
    for elem in ds:
        if elem.tag.group != 0x0028:
            continue
        raw = ds.get_item(elem.tag)
        value = raw.value if isinstance(raw.value, bytes) else b""
        if not value and elem.VR == "US":
            value = b"".join(int(v).to_bytes(2, "little") for v in (elem.value if elem.VM > 1 else [elem.value]))
        elif not value and isinstance(elem.value, str):
            value = elem.value.encode()
            if len(value) % 2:
                value += b"\0"
        print("element %04x %04x %s %s" % (elem.tag.group, elem.tag.element, elem.VR, value.hex() or "-"))
    if "RedPaletteColorLookupTableData" in ds:
        rgb = apply_color_lut(np.arange(256, dtype=np.uint8), ds)
        print("expect", " ".join(str(int(v)) for v in rgb.reshape(-1)))
    else:
        print("expect segmented")
