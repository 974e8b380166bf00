"""Lists a compound file with python3-olefile, one line per entry in name order:
'D <path>' for a storage, 'F <path> <size> same|differs|missing' for a stream, its bytes compared with the
file of that path under the folder given. Run with Debian's /usr/bin/python3."""
import os
import sys

import olefile


def main(cache, folder):
    ole = olefile.OleFileIO(cache)
    lines = []
    for entry in ole.listdir(streams=True, storages=True):
        path = "/".join(entry)
        if ole.get_type(entry) == olefile.STGTY_STORAGE:
            lines.append("D " + path)
            continue
        data = ole.openstream(entry).read()
        source = os.path.join(folder, *entry)
        verdict = "missing"
        if os.path.isfile(source):
            with open(source, "rb") as f:
                verdict = "same" if f.read() == data else "differs"
        lines.append("F %s %d %s" % (path, len(data), verdict))
    ole.close()
    for line in sorted(lines):
        print(line)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
