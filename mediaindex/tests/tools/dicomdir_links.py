"""Prints the record links of a DICOMDIR as record indexes, read with pydicom from the byte offsets:
"root <first> <last>", then one line per record "<type> next=<i> lower=<i> inuse=<flag>" (0 for no link,
? for an offset that names no record)."""
import sys
from pydicom import dcmread

ds = dcmread(sys.argv[1])
records = list(ds.DirectoryRecordSequence)
index = {rec.seq_item_tell: i for i, rec in enumerate(records)}


def name(offset):
    if offset == 0:
        return "0"
    return str(index[offset]) if offset in index else "?"


print("root", name(ds.OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity),
      name(ds.OffsetOfTheLastDirectoryRecordOfTheRootDirectoryEntity))
for rec in records:
    print(rec.DirectoryRecordType, "next=" + name(rec.OffsetOfTheNextDirectoryRecord),
          "lower=" + name(rec.OffsetOfReferencedLowerLevelDirectoryEntity), "inuse=%04X" % rec.RecordInUseFlag)
