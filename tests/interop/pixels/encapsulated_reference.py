"""Independent reading of encapsulated pixel data with pydicom, for the interop tests.

usage: encapsulated_reference.py OUT_DIR FILE...
For every FILE writes OUT_DIR/<basename>.ref: the transfer syntax UID, the number of frames, the basic offset
table (one line, offsets separated by blanks, or '-' when empty) and the length of every fragment, and
OUT_DIR/<basename>.frags: the fragment payloads one after another.
"""
import os
import sys

from pydicom import dcmread
from pydicom import encaps
from pydicom.filebase import DicomBytesIO


def main():
    out_dir = sys.argv[1]
    for path in sys.argv[2:]:
        ds = dcmread(path)
        fp = DicomBytesIO(ds.PixelData)
        fp.is_little_endian = True
        has_table, offsets = encaps.get_frame_offsets(fp)
        fragments = list(encaps.generate_pixel_data_fragment(fp))
        name = os.path.basename(path)
        with open(os.path.join(out_dir, name + ".ref"), "w") as ref:
            ref.write(str(ds.file_meta.TransferSyntaxUID) + "\n")
            ref.write(str(int(getattr(ds, "NumberOfFrames", 1) or 1)) + "\n")
            ref.write(" ".join(str(o) for o in offsets) if has_table else "-")
            ref.write("\n")
            ref.write(" ".join(str(len(f)) for f in fragments) + "\n")
        with open(os.path.join(out_dir, name + ".frags"), "wb") as frags:
            for f in fragments:
                frags.write(f)


if __name__ == "__main__":
    main()
