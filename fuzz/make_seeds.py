#!/usr/bin/python3
"""Makes the committed seed corpora of the fuzz targets (fuzz/corpus/<target>/) from real data:
python3-pydicom's test files (big pixel and waveform values trimmed) and PDUs captured between dcmtk's
echoscu/storescu and storescp through a small relaying proxy on 127.0.0.1. Run from the repository
root with Debian's /usr/bin/python3; dcmtk must be installed. Re-running replaces the seed files it makes
(names start with "seed-") and leaves every other corpus file alone."""

import hashlib
import io
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

import pydicom
from pydicom.dataset import Dataset

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")
TEST_FILES = os.path.join(os.path.dirname(pydicom.__file__), "data", "test_files")
BIG = 1024  # values longer than this are cut to it
JPEG_TS = "1.2.840.10008.1.2.4."

SELECTOR = {  # first byte of a fuzz_dataset input: the syntax it is read in
    "1.2.840.10008.1.2": 0, "1.2.840.10008.1.2.1": 1, "1.2.840.10008.1.2.2": 2, "1.2.840.10008.1.2.5": 4,
    "1.2.840.10008.1.2.4.90": 5, "1.2.840.10008.1.2.4.91": 5,
}
CONTEXT = {  # presentation context IDs that fuzz_message proposes, by transfer syntax
    "1.2.840.10008.1.2": 3, "1.2.840.10008.1.2.1": 5, "1.2.840.10008.1.2.2": 7, "1.2.840.10008.1.2.4.50": 9,
    "1.2.840.10008.1.2.5": 11,
}


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def trim(ds):
    """Cuts long binary values (pixel data, waveforms, fragments) in place, recursively."""
    for element in ds.iterall():
        value = element.value
        if isinstance(value, (bytes, bytearray)) and len(value) > BIG:
            if element.tag == 0x7FE00010 and getattr(element, "is_undefined_length", False):
                # Encapsulated: keep the item structure (offset table, fragments), each item cut.
                element.value = cut_fragments(value)
            else:
                element.value = bytes(value[:BIG])


def cut_fragments(value):
    out = bytearray()
    at = 0
    while at + 8 <= len(value):
        group, elem, length = struct.unpack_from("<HHI", value, at)
        at += 8
        if (group, elem) != (0xFFFE, 0xE000):
            break
        item = value[at:at + length]
        at += length
        if len(item) > BIG:
            item = item[:BIG // 2] + b"\xff\xd9" if item[:2] == b"\xff\xd8" else item[:BIG]
        if len(item) % 2:
            item += b"\0"
        out += struct.pack("<HHI", 0xFFFE, 0xE000, len(item)) + item
    return bytes(out)


def part10_files():
    names = sorted(os.listdir(TEST_FILES))
    paths = [os.path.join(TEST_FILES, n) for n in names if n.endswith(".dcm")]
    dirs = os.path.join(TEST_FILES, "dicomdirtests")
    for base, _, files in os.walk(dirs):
        for n in sorted(files):
            paths.append(os.path.join(base, n))
    return paths


def seed_files():
    seen = set()
    for path in part10_files():
        raw = open(path, "rb").read()
        data = raw
        if len(raw) > 4 * BIG:
            try:
                ds = pydicom.dcmread(path, force=True)
                trim(ds)
                buffer = io.BytesIO()
                ds.save_as(buffer, write_like_original=True)
                data = buffer.getvalue()
            except Exception as error:  # a file pydicom cannot rewrite keeps its head
                print("trimming", path, "failed:", error, file=sys.stderr)
                data = raw[:8 * BIG]
        digest = hashlib.sha1(data).hexdigest()
        if digest in seen:
            continue
        seen.add(digest)
        name = os.path.relpath(path, TEST_FILES).replace("/", "_")
        put("part10", name, data)
        dataset_seed(name, data)


def dataset_seed(name, data):
    """The data set of a Part 10 file without its meta information, after the syntax selector byte."""
    if data[128:132] != b"DICM":
        return
    at = 132
    syntax = None
    while at + 8 <= len(data):
        group, elem = struct.unpack_from("<HH", data, at)
        if group != 2:
            break
        vr = data[at + 4:at + 6]
        if vr in (b"OB", b"OW", b"UN", b"SQ", b"UT", b"UR", b"UC"):
            length = struct.unpack_from("<I", data, at + 8)[0]
            header = 12
        else:
            length = struct.unpack_from("<H", data, at + 6)[0]
            header = 8
        if elem == 0x0010:
            syntax = data[at + header:at + header + length].rstrip(b"\0 ").decode("ascii", "replace")
        at += header + length
    if syntax is None:
        return
    selector = SELECTOR.get(syntax, 3 if syntax.startswith(JPEG_TS) else None)
    if selector is None:
        return
    put("dataset", name, bytes([selector]) + data[at:])
    if len(data) - at <= 8 * BIG:
        # The same data set through a stream that cannot tell its size.
        put("dataset", name + "-unsized", bytes([selector + 6]) + data[at:])


# ---- PDUs captured from dcmtk ---------------------------------------------------------------------

def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Proxy:
    """Relays one connection at a time between a client and storescp and records both directions."""

    def __init__(self, target_port):
        self.target_port = target_port
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.sessions = []
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.create_connection(("127.0.0.1", self.target_port))
            record = {"up": bytearray(), "down": bytearray()}
            self.sessions.append(record)
            a = threading.Thread(target=self.pipe, args=(client, server, record["up"]))
            b = threading.Thread(target=self.pipe, args=(server, client, record["down"]))
            a.start(); b.start(); a.join(); b.join()
            client.close(); server.close()

    @staticmethod
    def pipe(source, sink, log):
        while True:
            try:
                data = source.recv(65536)
            except OSError:
                data = b""
            if not data:
                try:
                    sink.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                return
            log += data
            try:
                sink.sendall(data)
            except OSError:
                return


def split_pdus(stream):
    pdus = []
    at = 0
    while at + 6 <= len(stream):
        length = struct.unpack_from(">I", stream, at + 2)[0]
        pdus.append(bytes(stream[at:at + 6 + length]))
        at += 6 + length
    return pdus


def accepted_syntaxes(ac):
    """Presentation context ID -> accepted transfer syntax, from an A-ASSOCIATE-AC."""
    result = {}
    at = 6 + 68
    while at + 4 <= len(ac):
        kind, length = ac[at], struct.unpack_from(">H", ac, at + 2)[0]
        if kind == 0x21 and ac[at + 6] == 0:
            sub = ac[at + 8:at + 4 + length]
            if len(sub) >= 4 and sub[0] == 0x40:
                n = struct.unpack_from(">H", sub, 2)[0]
                result[ac[at + 4]] = sub[4:4 + n].rstrip(b"\0 ").decode()
        at += 4 + length
    return result


def renumber(pdata, mapping):
    """P-DATA-TF PDUs with each PDV's context ID replaced through the mapping."""
    out = bytearray(pdata)
    at = 6
    while at + 6 <= len(out):
        length = struct.unpack_from(">I", out, at)[0]
        out[at + 4] = mapping.get(out[at + 4], out[at + 4])
        at += 4 + length
    return bytes(out)


def capture():
    work = tempfile.mkdtemp(prefix="qn-seeds-")
    port = free_port()
    scp = subprocess.Popen(["storescp", "--ignore", "+xa", "-od", work, str(port)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    refusing_port = free_port()
    refuser = subprocess.Popen(["storescp", "--refuse", str(refusing_port)],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    proxy = Proxy(port)
    refusing_proxy = Proxy(refusing_port)
    runs = [
        ("echo", ["echoscu", "127.0.0.1", str(proxy.port)]),
        ("echo-abort", ["echoscu", "--abort", "127.0.0.1", str(proxy.port)]),
        ("store-implicit", ["storescu", "-xi", "127.0.0.1", str(proxy.port), os.path.join(TEST_FILES, "rtplan.dcm")]),
        ("store-explicit", ["storescu", "-xe", "127.0.0.1", str(proxy.port), os.path.join(TEST_FILES, "rtstruct.dcm")]),
        ("store-big", ["storescu", "-xb", "127.0.0.1", str(proxy.port), os.path.join(TEST_FILES, "MR_small_bigendian.dcm")]),
        ("store-jpeg", ["storescu", "-xy", "127.0.0.1", str(proxy.port), os.path.join(TEST_FILES, "SC_rgb_jpeg_dcmtk.dcm")]),
        ("store-rle", ["storescu", "-xr", "127.0.0.1", str(proxy.port), os.path.join(TEST_FILES, "SC_rgb_rle.dcm")]),
        ("store-sr", ["storescu", "-xi", "127.0.0.1", str(proxy.port), os.path.join(TEST_FILES, "test-SR.dcm")]),
    ]
    sessions = []
    for name, command in runs:
        before = len(proxy.sessions)
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        time.sleep(0.3)
        if len(proxy.sessions) > before:
            sessions.append((name, proxy.sessions[before]))
    subprocess.run(["echoscu", "127.0.0.1", str(refusing_proxy.port)], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)
    time.sleep(0.3)
    if refusing_proxy.sessions:
        sessions.append(("refused", refusing_proxy.sessions[0]))
    scp.terminate(); refuser.terminate()
    scp.wait(); refuser.wait()
    return sessions


ACCEPTANCE = [
    b"# Acceptance of the test acceptor\nme ANY-SCP LocalAE\nscu STORESCU RemoteAE\nscu2 ECHOSCU remoteae\n"
    b"dicom 1.2.840.10008.3.1.1.1 Application\nverify 1.2.840.10008.1.1 sop\nrt 1.2.840.10008.5.1.4.1.1.481.5 abstract\n"
    b"sr 1.2.840.10008.5.1.4.1.1.88.22 sop\nmr 1.2.840.10008.5.1.4.1.1.4 sop\nsc 1.2.840.10008.5.1.4.1.1.7 sop\n"
    b"ss 1.2.840.10008.5.1.4.1.1.481.3 sop\n"
    b"ile 1.2.840.10008.1.2 transfer\nele 1.2.840.10008.1.2.1 TRANSFER\nebe 1.2.840.10008.1.2.2 transfer\n"
    b"jpeg 1.2.840.10008.1.2.4.50 transfer\nrle 1.2.840.10008.1.2.5 transfer",
    b"",
    b"me\tOTHER-SCP\tLocalAE\r\nct 1.2.840.10008.5.1.4.1.1.2 sop extra words\r\n",
]


def seed_pdus():
    for name, session in capture():
        for i, text in enumerate(ACCEPTANCE):
            put("acceptance", "%s-%d" % (name, i), struct.pack("<H", len(text)) + text + bytes(session["up"]))
        up, down = split_pdus(session["up"]), split_pdus(session["down"])
        # Whole streams, each direction, with the default maximum receive length (selector 3) and no limit (0).
        put("pdu", name + "-up", b"\x03" + bytes(session["up"]))
        put("pdu", name + "-down", b"\x03" + bytes(session["down"]))
        put("pdu", name + "-up-nolimit", b"\x00" + bytes(session["up"]))
        for pdu in up + down:
            if pdu[0] in (1, 2, 3, 5, 6, 7):
                put("pdu", "%s-type%d" % (name, pdu[0]), b"\x03" + pdu)
        # What a peer sends after the association: its P-DATA PDUs, context IDs moved onto ours.
        if down and down[0][0] == 2:
            mapping = {pc: CONTEXT.get(ts, 3) for pc, ts in accepted_syntaxes(down[0]).items()}
            if name.startswith("echo"):
                mapping = {pc: 1 for pc in mapping}
            data = b"".join(renumber(p, mapping) for p in up if p[0] == 4)
            tail = b"".join(p for p in down[1:] if p[0] in (5, 6, 7))
            put("message", name + "-request", data)
            answers = b"".join(renumber(p, mapping) for p in down if p[0] == 4)
            put("message", name + "-response", answers + tail)


# ---- Dictionaries and codestreams -------------------------------------------------------------------

def seed_dictionaries():
    data = os.path.join(ROOT, "data")
    for selector, name in ((0, "datadict.txt"), (1, "uiddict.txt"), (2, "QUORIN0.dct")):
        text = open(os.path.join(data, name), "rb").read()
        lines = text.split(b"\n")
        # The head of each file and a slice from its middle, so that every line form is there.
        put("dictionary", name + "-head", bytes([selector]) + b"\n".join(lines[:60]) + b"\n")
        middle = len(lines) // 2
        put("dictionary", name + "-middle", bytes([selector]) + b"\n".join(lines[:12] + lines[middle:middle + 40]))


def fragments_of(path):
    ds = pydicom.dcmread(path)
    value = ds.PixelData
    items = []
    at = 0
    while at + 8 <= len(value):
        group, elem, length = struct.unpack_from("<HHI", value, at)
        items.append(value[at + 8:at + 8 + length])
        at += 8 + length
    return value, items


def seed_codestreams():
    jpeg = ["SC_rgb_jpeg_dcmtk.dcm", "JPEG-lossy.dcm", "SC_rgb_small_odd_jpeg.dcm", "SC_jpeg_no_color_transform.dcm"]
    j2k = ["JPEG2000.dcm", "MR_small_jp2klossless.dcm", "693_J2KI.dcm"]
    for name in jpeg:
        value, items = fragments_of(os.path.join(TEST_FILES, name))
        stream = b"".join(items[1:])
        if len(stream) <= 8 * BIG:
            put("codestream", "jpeg-" + name, b"\x00\x00" + stream)
        if len(value) <= 8 * BIG:
            put("codestream", "frames-jpeg-" + name, b"\x03\x00" + value + struct.pack("<HHI", 0xFFFE, 0xE0DD, 0))
            put("codestream", "frames-jpeg-unsized-" + name, b"\x03\x04" + value + struct.pack("<HHI", 0xFFFE, 0xE0DD, 0))
    for name in j2k:
        value, items = fragments_of(os.path.join(TEST_FILES, name))
        stream = b"".join(items[1:])
        if len(stream) <= 16 * BIG:
            put("codestream", "j2k-" + name, b"\x02\x01" + stream)
            # The same codestream in a minimal JP2 file: signature, file type, header, codestream box.
            signature = struct.pack(">I4s4s", 12, b"jP  ", b"\r\n\x87\n")
            ftyp = struct.pack(">I4s4sI4s", 20, b"ftyp", b"jp2 ", 0, b"jp2 ")
            ihdr = struct.pack(">I4sIIHBBBB", 22, b"ihdr", 64, 64, 1, 7, 7, 0, 0)
            jp2h = struct.pack(">I4s", 8 + len(ihdr), b"jp2h") + ihdr
            jp2c = struct.pack(">I4s", 8 + len(stream), b"jp2c") + stream
            put("codestream", "jp2-" + name, b"\x01\x00" + signature + ftyp + jp2h + jp2c)
        if len(value) <= 16 * BIG:
            put("codestream", "frames-j2k-" + name, b"\x04\x00" + value + struct.pack("<HHI", 0xFFFE, 0xE0DD, 0))
            put("codestream", "frames-j2k-unsized-" + name, b"\x04\x04" + value + struct.pack("<HHI", 0xFFFE, 0xE0DD, 0))


if __name__ == "__main__":
    seed_files()
    seed_dictionaries()
    seed_codestreams()
    seed_pdus()
