#!/usr/bin/python3
"""Makes the committed seed corpora of the fuzz targets (fuzz/corpus/<target>/) from real data:
python3-pydicom's test files (big pixel and waveform values trimmed), PDUs captured between dcmtk's
echoscu/storescu and storescp through a small relaying proxy on 127.0.0.1, the query, retrieve and print
exchanges of findscu, movescu and dcmprscu with dcmqrscp, wlmscpfs and dcmprscp through the same proxy, small synthetic mammograms with
lookup tables, overlay planes and stored tissue edges (numpy + pydicom), presentation states made by
dcmtk's dcmpsmk and CAD structured reports made by dump2dcm. Run from the repository root with Debian's
/usr/bin/python3; dcmtk must be installed. Re-running replaces the seed files it makes (names start with
"seed-") and leaves every other corpus file alone.

    make_seeds.py                   every corpus
    make_seeds.py render lut ...    only the named groups (see GROUPS at the end)"""

import hashlib
import io
import os
import re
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


def context_syntaxes(pdu, item_type, sub_type):
    """Presentation context ID -> the UID of the first sub-item of the type in each context item of the type
    (0x20 with 0x30: the abstract syntaxes an A-ASSOCIATE-RQ proposes; 0x21 with 0x40: the transfer syntaxes
    an A-ASSOCIATE-AC accepts, refused contexts left out)."""
    result = {}
    at = 6 + 68
    while at + 4 <= len(pdu):
        kind, length = pdu[at], struct.unpack_from(">H", pdu, at + 2)[0]
        if kind == item_type and (item_type != 0x21 or pdu[at + 6] == 0):
            sub = pdu[at + 8:at + 4 + length]
            if len(sub) >= 4 and sub[0] == sub_type:
                n = struct.unpack_from(">H", sub, 2)[0]
                result[pdu[at + 4]] = sub[4:4 + n].rstrip(b"\0 ").decode()
        at += 4 + length
    return result


def accepted_syntaxes(ac):
    """Presentation context ID -> accepted transfer syntax, from an A-ASSOCIATE-AC."""
    return context_syntaxes(ac, 0x21, 0x40)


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


# ---- Images for the renderer's road and its readers --------------------------------------------------

import numpy as np
from pydicom.dataset import FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRBigEndian, ExplicitVRLittleEndian, ImplicitVRLittleEndian

MG_CLASS = "1.2.840.10008.5.1.4.1.1.1.2"


def uid(n):
    """Fixed UIDs, so that re-running makes the same bytes."""
    return "1.2.826.0.1.3680043.10.1172.%d" % n


def image_dataset(rows, columns, photometric="MONOCHROME2", bits_stored=14, signed=False, bits_allocated=16,
                  samples=1, seed=1, sop_class=MG_CLASS, syntax=ExplicitVRLittleEndian):
    """A small synthetic mammogram: a half ellipse of tissue at the chest wall (column 0) with a skin fall-off
    and noise over a flat background, every stored value up to the tissue plateau present in the first rows."""
    random = np.random.default_rng(seed)
    y, x = np.mgrid[0:rows, 0:columns]
    inside = 1.0 - ((x / (0.8 * columns)) ** 2 + ((y - rows / 2) / (0.45 * rows)) ** 2)
    tissue = np.sqrt(np.clip(inside, 0.0, 1.0))
    top = (1 << bits_stored) - 1
    values = 0.04 * top + 0.8 * top * tissue + random.normal(0, top / 200.0, size=(rows, columns))
    values = np.clip(values, 0, top)
    ramp = np.arange(rows * columns) % (top + 1)
    values.ravel()[:columns] = ramp[:columns] * max(1, top // max(1, columns))
    values = np.clip(values, 0, top)
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = sop_class
    meta.MediaStorageSOPInstanceUID = uid(seed)
    meta.TransferSyntaxUID = syntax
    ds = Dataset()
    ds.file_meta = meta
    ds.is_little_endian = syntax != ExplicitVRBigEndian
    ds.is_implicit_VR = syntax == ImplicitVRLittleEndian
    ds.SOPClassUID = sop_class
    ds.SOPInstanceUID = uid(seed)
    ds.StudyInstanceUID = uid(1000 + seed)
    ds.SeriesInstanceUID = uid(2000 + seed)
    ds.PatientName = "Fuzz^Seed"
    ds.PatientID = "FUZZ%d" % seed
    ds.Modality = "MG"
    ds.Manufacturer = "GE MEDICAL SYSTEMS"
    ds.PatientOrientation = ["A", "R"]
    ds.SamplesPerPixel = samples
    ds.PhotometricInterpretation = photometric
    ds.Rows = rows
    ds.Columns = columns
    ds.BitsAllocated = bits_allocated
    ds.BitsStored = bits_stored
    ds.HighBit = bits_stored - 1
    ds.PixelRepresentation = 1 if signed else 0
    if photometric == "MONOCHROME1":
        values = top - values
    if bits_allocated == 1:
        plane = (values > top / 2).astype(np.uint8)
        ds.PixelData = pad(np.packbits(plane.ravel(), bitorder="little").tobytes())
    elif bits_allocated == 8:
        if samples == 3:
            rgb = np.stack([values, values[:, ::-1], values[::-1, :]], axis=-1).astype(np.uint8)
            ds.PlanarConfiguration = 0
            ds.PixelData = pad(rgb.tobytes())
        else:
            ds.PixelData = pad(values.astype(np.uint8).tobytes())
    elif signed:
        ds.PixelData = (values - (top + 1) // 2).astype(np.int16).tobytes()
    else:
        ds.PixelData = values.astype(np.uint16).tobytes()
    return ds


def pad(data):
    return data + b"\0" if len(data) % 2 else data


def part10(ds):
    buffer = io.BytesIO()
    ds.save_as(buffer, write_like_original=False)
    return buffer.getvalue()


def bare(ds, selector):
    """The data set alone after a syntax selector byte (0 implicit LE, 1 explicit LE, 2 explicit BE)."""
    buffer = io.BytesIO()
    encode_as(ds, selector == 0, selector != 2)
    pydicom.filewriter.write_dataset(pydicom.filebase.DicomFileLike(buffer), ds)
    return bytes([selector]) + buffer.getvalue()


def encode_as(ds, implicit, little):
    """Sets the encoding of the data set and of every item in it (pydicom writes an item as the item says)."""
    ds.is_implicit_VR = implicit
    ds.is_little_endian = little
    for element in ds:
        if element.VR == "SQ":
            for item in element.value:
                encode_as(item, implicit, little)


def lut_item(entries, first, bits, data, modality_type=None, explanation=None):
    item = Dataset()
    item.add_new(0x00283002, "US" if first >= 0 else "SS", [entries % 65536, first, bits])
    words = np.asarray(data, dtype=np.uint16)
    item.add_new(0x00283006, "OW" if bits > 8 else "US", words.tobytes() if bits > 8 else list(int(v) for v in words))
    if modality_type:
        item.ModalityLUTType = modality_type
    if explanation:
        item.LUTExplanation = explanation
    return item


def add_luts(ds, bits_stored):
    top = (1 << bits_stored) - 1
    ramp = np.linspace(0, 4095, 1 << min(bits_stored, 12))
    ds.ModalityLUTSequence = Sequence([lut_item(len(ramp), 0, 12, ramp, "OD")])
    curve = 255 * (np.linspace(0, 1, 256) ** 0.6)
    wide = np.linspace(0, 65535, 4096)
    ds.VOILUTSequence = Sequence([lut_item(256, 0, 8, curve), lut_item(4096, top // 8, 16, wide, explanation="WIDE")])
    ds.add_new(0x20500010, "SQ", Sequence([lut_item(256, 0, 10, np.linspace(0, 1023, 256) ** 1.0)]))


def add_overlay(ds, rows, columns, group=0x6000, origin=(1, 1), seed=3):
    random = np.random.default_rng(seed)
    plane = random.integers(0, 2, size=(rows, columns)).astype(np.uint8)
    plane[0, :] = plane[-1, :] = 1
    plane[:, 0] = plane[:, -1] = 1
    ds.add_new(group << 16 | 0x0010, "US", rows)
    ds.add_new(group << 16 | 0x0011, "US", columns)
    ds.add_new(group << 16 | 0x0022, "LO", "seed plane")
    ds.add_new(group << 16 | 0x0040, "CS", "G")
    ds.add_new(group << 16 | 0x0050, "SS", list(origin))
    ds.add_new(group << 16 | 0x0100, "US", 1)
    ds.add_new(group << 16 | 0x0102, "US", 0)
    ds.add_new(group << 16 | 0x3000, "OW", pad(np.packbits(plane.ravel(), bitorder="little").tobytes()))


def edge_values(rows, columns, version=8):
    """The stored tissue edges of the synthetic mammogram: the half ellipse's extent per row."""
    starts, ends = [], []
    for y in range(rows):
        inside = 1.0 - ((y - rows / 2) / (0.45 * rows)) ** 2
        end = int(0.8 * columns * np.sqrt(inside)) if inside > 0 else 0
        starts.append(0)
        ends.append(min(end, columns - 1))
    right = max(ends)
    top = next((y for y in range(rows) if ends[y] > 0), 0)
    bottom = max((y for y in range(rows) if ends[y] > 0), default=0)
    return [version, 0, 0, top, right, bottom, rows] + starts + ends


def add_edges(ds, rows, columns, values=None):
    block = ds.private_block(0x0023, "QUORIN0", create=True)
    block.add_new(0x40, "US", values if values is not None else edge_values(rows, columns))


def render_images():
    """(name, data set) of the render seeds."""
    images = []
    ds = image_dataset(48, 40, seed=11)
    ds.WindowCenter = "2000"
    ds.WindowWidth = "3000"
    ds.RescaleSlope = "1"
    ds.RescaleIntercept = "0"
    ds.PresentationIntentType = "FOR PROCESSING"
    ds.LossyImageCompression = "01"
    ds.LossyImageCompressionRatio = ["10", "3.5"]
    add_overlay(ds, 48, 40)
    images.append(("mg-mono2-window-overlay", ds))
    ds = image_dataset(40, 32, photometric="MONOCHROME1", bits_stored=12, seed=12)
    add_luts(ds, 12)
    images.append(("mg-mono1-luts", ds))
    ds = image_dataset(40, 32, bits_stored=12, seed=13)
    ds.VOILUTFunction = "SIGMOID"
    ds.WindowCenter = ["1500", "2000"]
    ds.WindowWidth = ["1000", "4000"]
    add_edges(ds, 40, 32)
    images.append(("mg-sigmoid-edges", ds))
    ds = image_dataset(40, 32, bits_stored=14, seed=14)
    add_edges(ds, 40, 32)
    images.append(("mg-edges", ds))
    ds = image_dataset(30, 20, bits_stored=12, signed=True, seed=15)
    ds.PixelPaddingValue = -2048
    ds.RescaleSlope = "0.5"
    ds.RescaleIntercept = "-1024"
    images.append(("ct-signed-padding", ds))
    images.append(("mono2-8bit", image_dataset(33, 21, bits_stored=8, bits_allocated=8, seed=16)))
    images.append(("mono2-1bit", image_dataset(33, 21, bits_stored=1, bits_allocated=1, seed=17)))
    ds = image_dataset(16, 11, photometric="RGB", bits_stored=8, bits_allocated=8, samples=3, seed=18)
    images.append(("rgb", ds))
    ds = image_dataset(24, 16, photometric="PALETTE COLOR", bits_stored=8, bits_allocated=8, seed=19)
    for tag, shift in ((0x00281101, 0), (0x00281102, 1), (0x00281103, 2)):
        ds.add_new(tag, "US", [256, 0, 16])
        ds.add_new(tag + 0x100, "OW", (np.roll(np.arange(256), 85 * shift) * 257).astype(np.uint16).tobytes())
    images.append(("palette", ds))
    images.append(("mg-bigendian", image_dataset(24, 20, seed=20, syntax=ExplicitVRBigEndian)))
    ds = image_dataset(24, 20, seed=21, syntax=ImplicitVRLittleEndian)
    add_overlay(ds, 10, 12, group=0x6002, origin=(5, 3))
    images.append(("mg-implicit-overlay", ds))
    return images


def write_dict(target, tags, words):
    """fuzz/<target>.dict: each tag in little- and big-endian byte order, then the words (bytes or text)."""
    def literal(data):
        return "".join(chr(b) if 0x20 <= b < 0x7F and b not in (0x22, 0x5C) else "\\x%02x" % b for b in data)
    lines = ["# libFuzzer dictionary of fuzz_%s (made by fuzz/make_seeds.py)" % target]
    entries = []
    for group, element in tags:
        entries.append(struct.pack("<HH", group, element))
        entries.append(struct.pack(">HH", group, element))
    for word in words:
        entries.append(word.encode() if isinstance(word, str) else word)
    seen = set()
    for data in entries:
        if data not in seen:
            seen.add(data)
            lines.append('k%d="%s"' % (len(seen) - 1, literal(data)))
    with open(os.path.join(ROOT, "fuzz", target + ".dict"), "w") as f:
        f.write("\n".join(lines) + "\n")


ITEM_TAGS = [(0xFFFE, 0xE000), (0xFFFE, 0xE00D), (0xFFFE, 0xE0DD)]
IMAGE_TAGS = [(0x0028, e) for e in (0x0002, 0x0004, 0x0006, 0x0010, 0x0011, 0x0100, 0x0101, 0x0102, 0x0103,
                                    0x0106, 0x0107, 0x0120, 0x0121, 0x1050, 0x1051, 0x1052, 0x1053, 0x1054,
                                    0x1056, 0x2110, 0x2112)] + [(0x7FE0, 0x0010)]
LUT_TAGS = [(0x0028, e) for e in (0x3000, 0x3002, 0x3003, 0x3004, 0x3006, 0x3010, 0x1101, 0x1102, 0x1103,
                                  0x1201, 0x1202, 0x1203)] + [(0x2050, 0x0010), (0x2050, 0x0020)]
OVERLAY_TAGS = [(0x6000, e) for e in (0x0010, 0x0011, 0x0022, 0x0040, 0x0050, 0x0100, 0x0102, 0x3000)] + [
    (0x6002, 0x3000), (0x601E, 0x0040), (0x60FE, 0x3000)]
EDGE_TAGS = [(0x0023, 0x0010), (0x0023, 0x1040), (0x0023, 0x1008), (0x0023, 0x1010), (0x0023, 0x0011)]
VALUE_WORDS = ["OB", "OW", "US", "SS", "SQ", "UN", "CS", "DS", "IS", "LO", "MONOCHROME1", "MONOCHROME2", "RGB",
               "PALETTE COLOR", "SIGMOID", "LINEAR", "IDENTITY", "INVERSE", "FOR PROCESSING", "MG", "01", "G", "R",
               "QUORIN0", "GE MEDICAL SYSTEMS", "\\", "-", "1e308", "nan", b"\xff\xff\xff\xff", b"\x00\x00\x01\x00"]


def option_bytes(name):
    """The two option bytes of the render targets: none, and two mixtures chosen by the name."""
    digest = hashlib.sha1(name.encode()).digest()
    return [b"\0\0", digest[:2], bytes([digest[2] | 0x88, digest[3]])]


def seed_render():
    images = [(name, part10(ds)) for name, ds in render_images()]
    for name in ("MR_small.dcm", "MR_small_bigendian.dcm", "MR_small_implicit.dcm", "MR_small_padded.dcm",
                 "SC_rgb_small_odd.dcm"):
        images.append((name, open(os.path.join(TEST_FILES, name), "rb").read()))
    ct = pydicom.dcmread(os.path.join(TEST_FILES, "CT_small.dcm"))
    ct.PixelData = ct.PixelData[:64 * 128 * 2]
    ct.Rows = 64
    images.append(("CT_small.dcm-64rows", part10(ct)))
    for name, data in images:
        for i, options in enumerate(option_bytes(name)):
            put("render", "%s-%d" % (name, i), options + data)
            put("render_annotations", "%s-%d" % (name, i), options + data)
    tags = IMAGE_TAGS + LUT_TAGS + OVERLAY_TAGS + EDGE_TAGS + ITEM_TAGS + [
        (0x0008, 0x0060), (0x0008, 0x0068), (0x0008, 0x0070), (0x0020, 0x0020), (0x0002, 0x0010)]
    for target in ("render", "render_annotations"):
        write_dict(target, tags, VALUE_WORDS + ["1.2.840.10008.1.2", "1.2.840.10008.1.2.1", "1.2.840.10008.1.2.2"])


def lut_datasets():
    """(name, data set, [(image byte, state byte)]) of the lookup-table seeds."""
    sets = []
    ds = Dataset()
    ds.WindowCenter = ["2048", "1000"]
    ds.WindowWidth = ["4096", "500"]
    ds.ModalityLUTSequence = Sequence([lut_item(1024, 0, 12, np.linspace(0, 4095, 1024), "OD")])
    ds.VOILUTSequence = Sequence([lut_item(256, 0, 8, 255 * (np.linspace(0, 1, 256) ** 0.6)),
                                  lut_item(2048, 512, 16, np.linspace(0, 65535, 2048), explanation="WIDE"),
                                  lut_item(2048, 0, 12, np.linspace(4095, 0, 2048), explanation="INVERSE")])
    ds.add_new(0x20500010, "SQ", Sequence([lut_item(256, 0, 10, np.linspace(0, 1023, 256))]))
    sets.append(("tables", ds, [(0x04, 0x00), (0x04, 0x28), (0x0C, 0x21), (0x97, 0x80), (0x25, 0x44)]))
    ds = Dataset()
    item = lut_item(512, 0, 8, np.zeros(512))
    # 8-bit entries packed two to a word, the first in the low byte.
    item.add_new(0x00283006, "OW", bytes(range(256)) * 2)
    signed = lut_item(1024, 0, 16, np.linspace(0, 65535, 1024))
    signed.add_new(0x00283002, "SS", [1024, -512, 16])
    ds.VOILUTSequence = Sequence([item, signed])
    ds.add_new(0x20500020, "CS", "INVERSE")
    sets.append(("packed-signed", ds, [(0x0C, 0x00), (0x0C, 0x08), (0x02, 0x00)]))
    ds = Dataset()
    ds.ModalityLUTSequence = Sequence([lut_item(0, 0, 16, np.arange(1024))])
    ds.VOILUTSequence = Sequence([lut_item(4096, 0, 16, np.arange(100))])
    ds.add_new(0x20500010, "SQ", Sequence([lut_item(300, 0, 8, np.arange(300) % 256)]))
    sets.append(("short-data", ds, [(0x04, 0x00), (0x07, 0x80)]))
    ds = Dataset()
    ds.VOILUTFunction = "SIGMOID"
    ds.WindowCenter = "1800"
    ds.WindowWidth = "2500"
    add_edges(ds, 32, 64)
    sets.append(("sigmoid-edges", ds, [(0x04, 0x22), (0x14, 0x27), (0x05, 0x02)]))
    ds = Dataset()
    ds.VOILUTSequence = Sequence([lut_item(4096, 0, 16, np.linspace(0, 65535, 4096))])
    add_edges(ds, 32, 64)
    sets.append(("wide-entries-edges", ds, [(0x04, 0x02), (0x04, 0x00)]))
    return sets


def seed_lut():
    for name, ds, choices in lut_datasets():
        for selector in (0, 1, 2):
            for i, (image, state) in enumerate(choices):
                data = bare(ds, selector)
                put("lut", "%s-%d-%d" % (name, selector, i), data[:1] + bytes([image, state]) + data[1:])
    write_dict("lut", IMAGE_TAGS + LUT_TAGS + EDGE_TAGS + ITEM_TAGS, VALUE_WORDS)


def overlay_datasets():
    """(name, data set) of the overlay seeds: planes of the standard's forms and of the forms readers meet."""
    sets = []
    ds = Dataset()
    add_overlay(ds, 16, 16)
    sets.append(("plane-16x16", ds))
    ds = Dataset()
    add_overlay(ds, 10, 12, group=0x6002, origin=(5, 3), seed=4)
    ds[0x60023000].VR = "OB"
    sets.append(("plane-ob-6002", ds))
    ds = Dataset()
    add_overlay(ds, 7, 9, origin=(40, 50), seed=5)
    ds.add_new(0x60000015, "IS", "1")
    ds.add_new(0x60000051, "US", 1)
    sets.append(("plane-odd-outside", ds))
    ds = Dataset()
    add_overlay(ds, 8, 8, origin=(-3, 2), seed=6)
    sets.append(("plane-negative-origin", ds))
    ds = Dataset()
    add_overlay(ds, 12, 12, seed=7)
    ds[0x60000100].value = 16
    ds[0x60000102].value = 15
    sets.append(("plane-embedded-bits", ds))
    ds = Dataset()
    add_overlay(ds, 6, 6, seed=8)
    ds[0x60000040].value = "R"
    add_overlay(ds, 20, 20, group=0x6004, seed=9)
    sets.append(("planes-roi-then-graphics", ds))
    return sets


def seed_overlay():
    for name, ds in overlay_datasets():
        for selector in (0, 1, 2):
            for i, (image, shape) in enumerate(((0x04, 0x33), (0x22, 0xFF), (0x0D, 0x00))):
                data = bare(ds, selector)
                put("overlay", "%s-%d-%d" % (name, selector, i), data[:1] + bytes([image, shape]) + data[1:])
    write_dict("overlay", OVERLAY_TAGS + [(0x6000, 0x0015), (0x6000, 0x0051), (0x6000, 0x1301)], VALUE_WORDS)


def edge_file(values):
    return struct.pack("<%dH" % len(values), *values)


def seed_edges():
    """Edge data of the synthetic mammogram's form, in data sets of each syntax (with an image byte whose
    columns fit the edges) and as edge files, and the short, long and other-version forms readers meet."""
    forms = [("mammogram-40x32", edge_values(40, 32)), ("status-only", [8, 1, 0, 0, 0, 0, 0]),
             ("rows-beyond-data", edge_values(12, 20)[:20]), ("version-7", [7] + edge_values(10, 10)[1:]),
             ("columns-beyond-image", [8, 0, 0, 0, 300, 4, 5] + [0, 10, 250, 600, 3] + [9, 400, 260, 65535, 2]),
             ("extra-values", edge_values(6, 8) + [1, 2, 3])]
    for name, values in forms:
        put("edges", "file-" + name, bytes([0x80, 0x03]) + edge_file(values))
        for selector in (0, 1, 2):
            ds = Dataset()
            ds.Manufacturer = "GE MEDICAL SYSTEMS"
            ds.PatientOrientation = ["A", "R"]
            add_edges(ds, 0, 0, values)
            data = bare(ds, selector)
            put("edges", "%s-%d" % (name, selector), data[:1] + b"\x03" + data[1:])
            put("edges", "%s-%d-skin-line" % (name, selector), bytes([data[0] | 0x40, 0x23]) + data[1:])
    ds = Dataset()
    ds.Manufacturer = "PACSGEAR"
    add_edges(ds, 0, 0, edge_values(8, 8))
    data = bare(ds, 1)
    put("edges", "pacsgear", data[:1] + b"\x00" + data[1:])
    write_dict("edges", EDGE_TAGS + [(0x0008, 0x0070), (0x0020, 0x0020), (0x0018, 0x1010)] + ITEM_TAGS,
               VALUE_WORDS + [b"\x08\x00", b"\x07\x00", b"\x00\x08", "PACSGEAR", "FILM", "A", "P"])


def referenced_image(index, frames=None, sop_class=MG_CLASS):
    image = Dataset()
    image.ReferencedSOPClassUID = sop_class
    image.ReferencedSOPInstanceUID = uid(index) if index else ""
    if frames:
        image.ReferencedFrameNumber = frames
    return image


def annotate(ds):
    """Graphic layers, graphic annotations, displayed areas and VOI tables that apply to images and frames of
    every kind a state names: frames of an image, a whole image, every image, and a reference without a UID."""
    layer = Dataset()
    layer.GraphicLayer = "MARKS"
    layer.GraphicLayerOrder = 1
    ds.GraphicLayerSequence = Sequence([layer])
    annotations = []
    for refs in ([referenced_image(31, [1, 3, 3])], [referenced_image(32)], [], [referenced_image(0, [2])],
                 [referenced_image(31), referenced_image(33, [2])]):
        item = Dataset()
        if refs:
            item.ReferencedImageSequence = Sequence(refs)
        item.GraphicLayer = "MARKS"
        text = Dataset()
        text.UnformattedTextValue = "Mass <12 mm> & \x01"
        text.AnchorPointAnnotationUnits = "PIXEL"
        text.AnchorPoint = [10.5, 20.25]
        text.AnchorPointVisibility = "Y"
        item.TextObjectSequence = Sequence([text])
        graphic = Dataset()
        graphic.GraphicAnnotationUnits = "PIXEL"
        graphic.GraphicDimensions = 2
        graphic.NumberOfGraphicPoints = 3
        graphic.GraphicData = [1.0, 1.0, 30.0, 5.0, 12.0, 40.0]
        graphic.GraphicType = "POLYLINE"
        graphic.GraphicFilled = "N"
        item.GraphicObjectSequence = Sequence([graphic])
        annotations.append(item)
    ds.GraphicAnnotationSequence = Sequence(annotations)
    areas = []
    for refs in ([referenced_image(31, [1])], [referenced_image(31)], []):
        area = Dataset()
        if refs:
            area.ReferencedImageSequence = Sequence(refs)
        area.DisplayedAreaTopLeftHandCorner = [1, 1]
        area.DisplayedAreaBottomRightHandCorner = [40, 48]
        area.PresentationSizeMode = "SCALE TO FIT"
        area.PresentationPixelSpacing = ["0.1", "0.1"]
        areas.append(area)
    ds.DisplayedAreaSelectionSequence = Sequence(areas)
    tables = []
    for refs in ([referenced_image(32, [1, 2])], []):
        voi = Dataset()
        if refs:
            voi.ReferencedImageSequence = Sequence(refs)
        voi.WindowCenter = "2048"
        voi.WindowWidth = "4096"
        voi.VOILUTSequence = Sequence([lut_item(256, 0, 8, np.arange(256))])
        tables.append(voi)
    ds.SoftcopyVOILUTSequence = Sequence(tables)
    series = Dataset()
    series.SeriesInstanceUID = uid(2031)
    series.ReferencedImageSequence = Sequence([referenced_image(31, [1, 2, 3]), referenced_image(32),
                                               referenced_image(33, [2])])
    ds.ReferencedSeriesSequence = Sequence([series])


def seed_gsps():
    work = tempfile.mkdtemp(prefix="qn-seeds-")
    images = dict(render_images())
    inputs = []
    for i, name in enumerate(("mg-mono2-window-overlay", "mg-mono1-luts", "mg-edges")):
        path = os.path.join(work, name + ".dcm")
        images[name].save_as(path, write_like_original=False)
        inputs.append(path)
    runs = [("window-overlay", ["+Vw"], inputs[:1]), ("voi-lut", ["+Vl"], inputs[1:2]),
            ("three-images", ["-V", "+ls"], inputs), ("implicit", ["+ti"], inputs[:1]), ("big", ["+tb"], inputs[1:2])]
    for name, options, sources in runs:
        out = os.path.join(work, name + ".pr")
        subprocess.run(["dcmpsmk", "-q"] + options + sources + [out], check=True)
        put("gsps", name, open(out, "rb").read())
    state = pydicom.dcmread(os.path.join(work, "three-images.pr"))
    annotate(state)
    buffer = io.BytesIO()
    state.save_as(buffer)
    put("gsps", "annotated", buffer.getvalue())
    write_dict("gsps", [(0x0008, 0x1140), (0x0008, 0x1150), (0x0008, 0x1155), (0x0008, 0x1160), (0x0008, 0x1115),
                        (0x0020, 0x000E), (0x0070, 0x0001), (0x0070, 0x0002), (0x0070, 0x0008), (0x0070, 0x0009),
                        (0x0070, 0x0005), (0x0070, 0x0006), (0x0070, 0x0010), (0x0070, 0x0011), (0x0070, 0x0014),
                        (0x0070, 0x0020), (0x0070, 0x0021), (0x0070, 0x0022), (0x0070, 0x0023), (0x0070, 0x0024),
                        (0x0070, 0x005A), (0x0070, 0x0060), (0x0070, 0x0062), (0x0070, 0x0100), (0x0070, 0x0101),
                        (0x0028, 0x3110), (0x0028, 0x1050), (0x0028, 0x1051), (0x0008, 0x0016), (0x0002, 0x0010)]
               + LUT_TAGS + OVERLAY_TAGS + ITEM_TAGS,
               VALUE_WORDS + ["POLYLINE", "CIRCLE", "ELLIPSE", "POINT", "INTERPOLATED", "PIXEL", "DISPLAY",
                              "SCALE TO FIT", "TRUE SIZE", "MAGNIFY", "1.2.840.10008.5.1.4.1.1.11.1"])


def breast_pixels(rows, columns, side=0, top=16383, monochrome1=False, seed=1, padding=None):
    """A small synthetic mammogram as the detector takes it: 16-bit samples, the breast at the chest wall."""
    random = np.random.default_rng(seed)
    y, x = np.mgrid[0:rows, 0:columns]
    if side == 1:
        x = columns - 1 - x
    inside = 1.0 - ((x / (0.7 * columns)) ** 2 + ((y - rows / 2) / (0.42 * rows)) ** 2)
    values = 200 + 9000 * np.sqrt(np.clip(inside, 0.0, 1.0)) + random.normal(0, 60, size=(rows, columns))
    if 0.3 * columns < columns:  # a small nipple bump at the breast's far point
        bump = ((x - 0.7 * columns) ** 2 + (y - rows / 2) ** 2) < (0.03 * rows) ** 2
        values[bump] = 6000
    values = np.clip(values, 0, top)
    if monochrome1:
        values = top - values
    if padding is not None:
        values[:, -2:] = padding
    return values.astype(np.uint16)


def tergum_record(nx, ny, pixel_type=1, side=0, image_type=0, photometric=1, padding=(0, 0, 0), options=0x0F,
                  dilation=0, manufacturer=0):
    return struct.pack("<hhbbbbBhhBBB", nx, ny, pixel_type, side, image_type, photometric, padding[0], padding[1],
                       padding[2], options, dilation, manufacturer)


def seed_tergum():
    images = [("left-64x80", 80, 64, {}, {}), ("right-72x60", 60, 72, {"side": 1}, {"side": 1}),
              ("mono1-48x64", 64, 48, {"monochrome1": True}, {"photometric": 0}),
              ("padding-56x56", 56, 56, {"padding": 16383}, {"padding": (1, 16383, 16000)}),
              ("signed-40x50", 50, 40, {}, {"pixel_type": 2, "options": 0x2B, "dilation": 40, "manufacturer": 1}),
              ("derived-fuji", 64, 64, {"seed": 2}, {"image_type": 1, "manufacturer": 1, "options": 0x24}),
              ("lorad-no-nipple", 64, 64, {"seed": 3}, {"manufacturer": 2, "options": 0x02})]
    for name, rows, columns, picture, record in images:
        pixels = breast_pixels(rows, columns, **picture)
        put("tergum", name, tergum_record(columns, rows, **record) + pixels.tobytes())
    # A larger image from a tile of rows the detector reduces to its working size.
    tile = breast_pixels(8, 512, seed=4)
    put("tergum", "tiled-512x300", tergum_record(512, 300) + tile.tobytes())
    for name, nx, ny in (("2x2", 2, 2), ("1x1", 1, 1), ("0x5", 0, 5), ("negative", -4, 7), ("flat-20x20", 20, 20)):
        put("tergum", "tiny-" + name, tergum_record(nx, ny) + b"\x10\x00" * max(1, nx * ny))
    put("tergum", "bad-fields", tergum_record(16, 16, pixel_type=3, side=2, image_type=5, photometric=7,
                                              options=0x10) + breast_pixels(16, 16).tobytes())
    write_dict("tergum", [], [b"\x01\x00", b"\x02\x00", b"\xff\x3f", b"\x00\x80", b"\xff\x7f", b"\x00\x01\x00\x01"])


SETTINGS = {
    "defaults": "[Software\\Lumeta\\Tergum]\nImageSize = sz:256\nDetectionStrategy = sz:2\n"
                "GetGeneralPaddingSize = sz:5\nConnectedComponentsDilationFactor = sz:0\nCurveFilterLenFactor = sz:10\n"
                "CurveFilterMaxLen = sz:200\nNippleFilterFactor = sz:2\nOpenCurvatureFilterFactor = sz:8\n"
                "MinNippleSizeFactor = sz:50\nMaxNippleSizeFactor = sz:5\nNippleDetectionStrategy = sz:0\n"
                "LargeBreastBtmClipFactor = sz:0.5\nLargeEmptyAreaFactor = sz:0.2\nBorderBufferSize = sz:0.1\n"
                "MinNippleSmoothness = sz:1.02\nNippleUniqueness = sz:0.6\nMaxNippleBaseSize = sz:0.2\n"
                "MinNippleBaseSize = sz:0.05\nMinNippleProtrusion = sz:1.05\nMaxNippleProtrusion = sz:3.0\n"
                "MinNippleBaseCorner = sz:-120\nMaxNippleBaseCorner = sz:10\nMaxNippleBaseCorner2 = sz:-10\n"
                "MinNippleBaseVicinityAngle = sz:-10\nMaxNippleBaseVicinityAngle = sz:90\n"
                "NippleBaseAngleDifference = sz:10\nMaxNippleCircularRatio = sz:1.1\nMinNippleCircularRatio = sz:0.11\n"
                "ForceOtsu = sz:false\n",
    "profiles": "# manufacturer profiles\n[Software\\Lumeta\\Tergum]\nDebug = sz:3\n"
                "[Software\\Lumeta\\Tergum\\GE MEDICAL SYSTEMS]\nThreshold = sz:otsu\n"
                "[Software\\Lumeta\\Tergum\\FUJIFILM]\nThreshold = sz:Custom\nCustomThresholdValue = sz: -12abc\n"
                "Shutter = sz:REMOVE\n; a comment\n[software\\lumeta\\tergum\\konica]\nThreshold = dword:00000003\n",
    "strategies": "[Software\\Lumeta\\Tergum]\r\nDetectionStrategy = sz:1\r\nNippleDetectionStrategy = sz:1\r\n"
                  "ForceOtsu = sz:ON\r\nImageSize = sz:64\r\nCurveFilterMaxLen = sz:3\r\n",
    "odd-values": "[Software\\Lumeta\\Tergum]\nImageSize = sz:0\nCurveFilterLenFactor = sz:-4\n"
                  "ConnectedComponentsDilationFactor = sz:7\nGetGeneralPaddingSize = sz:40\n"
                  "MinNippleProtrusion = sz:1e999\nNippleUniqueness = sz:nan\nBorderBufferSize = sz:  0.9x\n"
                  "Debug = dword:ffffffff\nbroken line\n[\\bad\\\\key]\nX = sz:1\n= sz:2\nY = qq:3\n",
    "other-key": "[HKEY_LOCAL_MACHINE\\Software\\Lumeta]\nImageSize = sz:128\n[Software\\Lumeta\\Tergum\\]\n",
}


def seed_tergum_settings():
    for name, text in SETTINGS.items():
        put("tergum_settings", name, text.encode())
    write_dict("tergum_settings", [], ["[Software\\Lumeta\\Tergum]", "[Software\\Lumeta\\Tergum\\", "sz:", "dword:",
                                       " = ", "\r\n", "Threshold", "Shutter", "CustomThresholdValue", "Otsu", "MinPlus1",
                                       "MinPlus5", "MinEntropy", "Default", "Custom", "Remove", "Ignore", "Debug",
                                       "ImageSize", "DetectionStrategy", "GetGeneralPaddingSize",
                                       "ConnectedComponentsDilationFactor", "CurveFilterLenFactor", "CurveFilterMaxLen",
                                       "NippleFilterFactor", "OpenCurvatureFilterFactor", "MinNippleSizeFactor",
                                       "MaxNippleSizeFactor", "NippleDetectionStrategy", "LargeBreastBtmClipFactor",
                                       "LargeEmptyAreaFactor", "BorderBufferSize", "ForceOtsu", "MaxNippleBaseSize",
                                       "MinNippleProtrusion", "2147483647", "-2147483648", "1e308", "-0", "true"])


def seed_cadsr():
    """The CAD SR of the exporter's tests made with dump2dcm in each syntax, a report cut short, a Part 10 file
    of another class (pydicom's SR) and one that claims the CAD SR class."""
    work = tempfile.mkdtemp(prefix="qn-seeds-")
    dump = os.path.join(ROOT, "cadtrans", "tests", "fixtures", "mg-cad-sr.dump")
    for name, option in (("le", "+te"), ("be", "+tb"), ("implicit", "+ti")):
        out = os.path.join(work, name + ".dcm")
        subprocess.run(["dump2dcm", "-q", option, dump, out], check=True)
        data = open(out, "rb").read()
        put("cadsr", "mg-cad-sr-" + name, data)
        if name == "le":
            put("cadsr", "mg-cad-sr-cut", data[:len(data) * 2 // 3])
    sr = open(os.path.join(TEST_FILES, "test-SR.dcm"), "rb").read()
    put("cadsr", "test-SR", sr)
    ds = pydicom.dcmread(os.path.join(TEST_FILES, "test-SR.dcm"))
    ds.SOPClassUID = "1.2.840.10008.5.1.4.1.1.88.50"
    ds.file_meta.MediaStorageSOPClassUID = ds.SOPClassUID
    buffer = io.BytesIO()
    ds.save_as(buffer)
    put("cadsr", "test-SR-as-cad", buffer.getvalue())
    write_dict("cadsr", [(0x0008, 0x0016), (0x0040, 0xA730), (0x0040, 0xA040), (0x0040, 0xA043), (0x0040, 0xA160),
                         (0x0040, 0xA168), (0x0070, 0x0022), (0x0023, 0x0010), (0x0023, 0x1001), (0x0002, 0x0010)]
               + ITEM_TAGS,
               ["1.2.840.10008.5.1.4.1.1.88.50", "1.2.840.10008.1.2", "1.2.840.10008.1.2.1", "1.2.840.10008.1.2.2",
                "CONTAINER", "TEXT", "CODE", "SCOORD", "NUM", "&", "<", ">", "\"", "]]>", "\x01", "\xe9", "FL", "FD",
                "SS", "SL", "UL", "OW", "UN", "SQ", "US", "PN", "UT", "QUORIN0", "DICM"])


def seed_dicomdir():
    """DICOMDIR files: pydicom's test files, one made by dcmmkdir from two of pydicom's images, and pydicom's
    DICOMDIR changed to hold a cycle of next-record offsets and Referenced File IDs that climb out."""
    folder = os.path.join(TEST_FILES, "dicomdirtests")
    for name in ["DICOMDIR", "DICOMDIR-bigEnd", "DICOMDIR-implicit", "DICOMDIR-reordered", "DICOMDIR-nooffset",
                 "DICOMDIR-nopatient", "DICOMDIR-empty.dcm"]:
        with open(os.path.join(folder, name), "rb") as f:
            put("dicomdir", "pydicom-" + name.replace(".dcm", ""), f.read())
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, "IMAGES"))
        for index, name in enumerate(["CT_small.dcm", "MR_small.dcm"]):
            ds = pydicom.dcmread(os.path.join(TEST_FILES, name))
            ds.save_as(os.path.join(work, "IMAGES", "IM%05d" % index))
        subprocess.run(["dcmmkdir", "-q", "+r", "+I", "+id", work, "+D", os.path.join(work, "DICOMDIR"),
                        "IMAGES"], check=True, cwd=work)
        with open(os.path.join(work, "DICOMDIR"), "rb") as f:
            put("dicomdir", "dcmmkdir", f.read())
    ds = pydicom.dcmread(os.path.join(folder, "DICOMDIR"))
    records = ds.DirectoryRecordSequence
    records[2].OffsetOfTheNextDirectoryRecord = records[1].OffsetOfReferencedLowerLevelDirectoryEntity
    put("dicomdir", "cycle", _saved(ds))
    ds = pydicom.dcmread(os.path.join(folder, "DICOMDIR"))
    for record, value in zip([r for r in ds.DirectoryRecordSequence if "ReferencedFileID" in r],
                             [["..", "etc", "passwd"], ["/etc/passwd"], ["A/../..", "B"], ["."], ["77654033", ".."]]):
        record.ReferencedFileID = value
    put("dicomdir", "climbing-ids", _saved(ds))


def _saved(ds):
    buffer = io.BytesIO()
    ds.save_as(buffer, write_like_original=True)
    return buffer.getvalue()


def seed_discstart():
    """The launcher's text readers: the first byte 0 for a version.txt, 1 for a recorder table."""
    versions = [b"product.version=7.0.1.2\n", b"# viewer\n\nPRODUCT.VERSION=10.2.3.4\r\n",
                b"product.version=1.2.3\n", b"product.version=99999999999.1.1.1\n",
                b"product.version=" + b"9" * 120 + b".1.2.3\n", b"product.version=-1.+2. 3.4x\n"]
    tables = [b"# device mount media free next out\n"
              b"device=/dev/sr0 mount=/media/cdrom media=present free=359847 next=0 out=/var/tmp/discs\n"
              b"device=/dev/sr1 mount=/media/dvd media=absent out=/var/tmp/discs2\n",
              b"device=/dev/sr0 mount=relative media=present out=/x\n",
              b"device=/dev/sr0 mount=/m media=present out=/x free=18446744073709551616\n",
              b"device=/dev/sr0 mount=/m media=present out=/x device=/dev/sr2\n"]
    for index, text in enumerate(versions):
        put("discstart", "version-%d" % index, b"\0" + text)
    for index, text in enumerate(tables):
        put("discstart", "recorders-%d" % index, b"\1" + text)



def _implicit(ds):
    from pydicom.filewriter import write_dataset
    from pydicom.filebase import DicomBytesIO
    buffer = DicomBytesIO()
    buffer.is_little_endian, buffer.is_implicit_VR = True, True
    write_dataset(buffer, ds)
    return buffer.getvalue()


def _dataset(**values):
    ds = Dataset()
    for keyword, value in values.items():
        setattr(ds, keyword, value)
    return ds


def _command(field, sop_class, message_id=1, responded=None, data=True, status=None, affected=True, **extra):
    ds = _dataset(**{"AffectedSOPClassUID" if affected else "RequestedSOPClassUID": sop_class})
    ds.CommandField = field
    if responded is None:
        ds.MessageID = message_id
    else:
        ds.MessageIDBeingRespondedTo = responded
    for keyword, value in extra.items():
        setattr(ds, keyword, value)
    ds.CommandDataSetType = 0x0001 if data else 0x0101
    if status is not None:
        ds.Status = status
    body = _implicit(ds)
    return struct.pack("<HHI", 0, 0, 4) + struct.pack("<I", len(body)) + body


def _pdata(context, command, data_set=None):
    """P-DATA-TF PDUs of one message: its command in one PDV, its data set (when given) in another."""
    def pdu(header, value):
        pdv = struct.pack(">IBB", len(value) + 2, context, header) + value
        return struct.pack(">BBI", 4, 0, len(pdv)) + pdv
    out = pdu(0x03, command)
    if data_set is not None:
        out += pdu(0x02, _implicit(data_set))
    return out


def seed_services():
    """Messages of the query, retrieve, N-service and print exchanges as a peer sends them, on the contexts
    fuzz_services proposes after the fixed ones: 13 Study Root FIND, 15 Study Root MOVE, 17 Basic Grayscale
    Print Management Meta, 19 Printer, 21 Basic Film Session, 23 Modality Worklist FIND."""
    find, move = "1.2.840.10008.5.1.4.1.2.2.1", "1.2.840.10008.5.1.4.1.2.2.2"
    meta, printer, session = "1.2.840.10008.5.1.1.9", "1.2.840.10008.5.1.1.16", "1.2.840.10008.5.1.1.1"
    worklist = "1.2.840.10008.5.1.4.31"
    identifier = _dataset(QueryRetrieveLevel="STUDY", PatientName="Doe^Jane", PatientID="", StudyInstanceUID="",
                          StudyDate="20200101-20201231", ModalitiesInStudy="MG")
    answer = _dataset(QueryRetrieveLevel="STUDY", PatientName="Doe^Jane", StudyInstanceUID="1.2.3.4.5",
                      RetrieveAETitle="ARCHIVE")
    move_id = _dataset(QueryRetrieveLevel="STUDY", StudyInstanceUID="1.2.3.4.5")
    failed = _dataset(FailedSOPInstanceUIDList=["1.2.3.4.5.6", "1.2.3.4.5.7"])
    wl = _dataset(ScheduledProcedureStepSequence=[_dataset(Modality="MG", ScheduledStationAETitle="QUORIN")],
                  PatientName="*")
    film = _dataset(NumberOfCopies="1", MediumType="BLUE FILM", FilmDestination="MAGAZINE")
    box = _dataset(ImageDisplayFormat="STANDARD\\1,1", FilmOrientation="PORTRAIT", FilmSizeID="14INX17IN",
                   ReferencedFilmSessionSequence=[_dataset(ReferencedSOPClassUID=session,
                                                           ReferencedSOPInstanceUID="1.2.3.9")])
    status = _dataset(PrinterStatus="NORMAL", PrinterStatusInfo="NORMAL", PrinterName="FUZZPRINTER")
    messages = {
        "find-request": _pdata(13, _command(0x0020, find, Priority=0), identifier),
        "find-responses": _pdata(13, _command(0x8020, find, responded=1, status=0xFF00), answer)
        + _pdata(13, _command(0x8020, find, responded=1, status=0xFF01), answer)
        + _pdata(13, _command(0x8020, find, responded=1, data=False, status=0)),
        "find-cancel-failure": _pdata(13, _command(0x8020, find, responded=1, data=False, status=0xFE00))
        + _pdata(13, _command(0x8020, find, responded=1, data=False, status=0xA700,
                              ErrorComment="out of resources")),
        "worklist-request": _pdata(23, _command(0x0020, worklist, Priority=0), wl),
        "move-request": _pdata(15, _command(0x0021, move, Priority=0, MoveDestination="VIEWER"), move_id),
        "move-responses": _pdata(15, _command(0x8021, move, responded=1, data=False, status=0xFF00,
                                              NumberOfRemainingSuboperations=1, NumberOfCompletedSuboperations=1,
                                              NumberOfFailedSuboperations=0, NumberOfWarningSuboperations=0))
        + _pdata(15, _command(0x8021, move, responded=1, status=0xB000, NumberOfCompletedSuboperations=1,
                              NumberOfFailedSuboperations=2, NumberOfWarningSuboperations=0), failed),
        "print-session": _pdata(17, _command(0x8140, session, responded=1, status=0,
                                             AffectedSOPInstanceUID="1.2.3.9"), film)
        + _pdata(17, _command(0x8140, "1.2.840.10008.5.1.1.2", responded=2, status=0,
                              AffectedSOPInstanceUID="1.2.3.10"), box)
        + _pdata(17, _command(0x8130, "1.2.840.10008.5.1.1.2", responded=3, data=False, status=0,
                              AffectedSOPInstanceUID="1.2.3.10", ActionTypeID=1))
        + _pdata(17, _command(0x8150, "1.2.840.10008.5.1.1.2", responded=4, data=False, status=0,
                              AffectedSOPInstanceUID="1.2.3.10")),
        "print-requests": _pdata(17, _command(0x0140, session, AffectedSOPInstanceUID="1.2.3.9"), film)
        + _pdata(17, _command(0x0120, "1.2.840.10008.5.1.1.4", affected=False, message_id=2,
                              RequestedSOPInstanceUID="1.2.3.11"), film)
        + _pdata(17, _command(0x0130, "1.2.840.10008.5.1.1.2", affected=False, message_id=3, data=False,
                              RequestedSOPInstanceUID="1.2.3.10", ActionTypeID=1))
        + _pdata(17, _command(0x0150, "1.2.840.10008.5.1.1.2", affected=False, message_id=4, data=False,
                              RequestedSOPInstanceUID="1.2.3.10")),
        "printer-status": _pdata(19, _command(0x0110, printer, affected=False, data=False,
                                              RequestedSOPInstanceUID="1.2.840.10008.5.1.1.17",
                                              AttributeIdentifierList=[0x21100010, 0x21100020]))
        + _pdata(19, _command(0x8110, printer, responded=1, status=0,
                              AffectedSOPInstanceUID="1.2.840.10008.5.1.1.17"), status)
        + _pdata(19, _command(0x0100, printer, message_id=2, AffectedSOPInstanceUID="1.2.840.10008.5.1.1.17",
                              EventTypeID=2), status)
        + _pdata(19, _command(0x8100, printer, responded=2, data=False, status=0,
                              AffectedSOPInstanceUID="1.2.840.10008.5.1.1.17", EventTypeID=2)),
    }
    for name, data in messages.items():
        put("services", name, data)


# ---- Query, retrieve and print exchanges captured from dcmtk ------------------------------------------

ILE, ELE = "1.2.840.10008.1.2", "1.2.840.10008.1.2.1"
CT, MR = "1.2.840.10008.5.1.4.1.1.2", "1.2.840.10008.5.1.4.1.1.4"
STUDY_FIND, STUDY_MOVE = "1.2.840.10008.5.1.4.1.2.2.1", "1.2.840.10008.5.1.4.1.2.2.2"
PATIENT_FIND, PATIENT_MOVE = "1.2.840.10008.5.1.4.1.2.1.1", "1.2.840.10008.5.1.4.1.2.1.2"
GRAY_META, PRINTER, FILM_SESSION = "1.2.840.10008.5.1.1.9", "1.2.840.10008.5.1.1.16", "1.2.840.10008.5.1.1.1"
WORKLIST, PRESENTATION_LUT = "1.2.840.10008.5.1.4.31", "1.2.840.10008.5.1.1.23"
PATIENT_STUDY_FIND, PATIENT_STUDY_MOVE = "1.2.840.10008.5.1.4.1.2.3.1", "1.2.840.10008.5.1.4.1.2.3.2"

# The contexts fuzz_services and fuzz_providers propose, in order (fuzz/FuzzAssociation.h, then
# fuzz/FuzzServiceContexts.h); IDs 1, 3, 5, ...
CONTEXTS = [
    ("1.2.840.10008.1.1", ILE), (CT, ILE), (CT, ELE), (CT, "1.2.840.10008.1.2.2"), (CT, "1.2.840.10008.1.2.4.50"),
    (MR, "1.2.840.10008.1.2.5"),
    (STUDY_FIND, ILE), (STUDY_MOVE, ILE), (GRAY_META, ILE), (PRINTER, ILE), (FILM_SESSION, ILE), (WORKLIST, ILE),
    (STUDY_FIND, ELE), (STUDY_MOVE, ELE), (GRAY_META, ELE), (PRINTER, ELE), (WORKLIST, ELE),
    (PATIENT_FIND, ILE), (PATIENT_FIND, ELE), (PATIENT_MOVE, ILE), (PATIENT_MOVE, ELE),
    (PRESENTATION_LUT, ILE), (PRESENTATION_LUT, ELE), (PATIENT_STUDY_FIND, ILE), (PATIENT_STUDY_MOVE, ILE),
]
TARGET_ID = {context: 2 * i + 1 for i, context in enumerate(CONTEXTS)}



def on_target_contexts(stream, rq, ac):
    """The PDUs of a stream after its first, each PDV's context ID moved to the target's context of the same
    abstract and transfer syntax."""
    abstracts, syntaxes = context_syntaxes(rq, 0x20, 0x30), accepted_syntaxes(ac)
    mapping = {}
    for pc, syntax in syntaxes.items():
        if (abstracts[pc], syntax) not in TARGET_ID:
            raise SystemExit("no target context for %s / %s" % (abstracts[pc], syntax))
        mapping[pc] = TARGET_ID[(abstracts[pc], syntax)]
    return b"".join(renumber(pdu, mapping) if pdu[0] == 4 else pdu for pdu in split_pdus(stream)[1:])


# The instance UIDs our print provider in `providers` makes, in order (fuzz_providers.cpp, Printer).
OUR_INSTANCE = "1.2.826.0.1.3680043.9.74.9.%d"
DCMTK_UID = re.compile(rb"1\.2\.276\.0\.7230010\.3\.[0-9.]*[0-9]")


def with_our_instances(requests, answers):
    """The requests with each instance UID the server made (in the order its answers first name them)
    changed to the one our print provider makes in that place, padded with NULs to the same length (a UID
    ends at its first NUL), so that no length changes."""
    made = []
    for found in DCMTK_UID.finditer(answers):
        if found.group(0) not in made:
            made.append(found.group(0))
    for number, uid in sorted(enumerate(made, 1), key=lambda entry: -len(entry[1])):
        ours = (OUR_INSTANCE % number).encode()
        if len(ours) > len(uid):
            raise SystemExit("instance UID %s is shorter than ours" % uid.decode())
        requests = requests.replace(uid, ours + b"\0" * (len(uid) - len(ours)))
    return requests



class Server:
    """A dcmtk server on a port of 127.0.0.1, stopped by stop()."""

    def __init__(self, arguments, port):
        self.process = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", port)).close()
                return
            except OSError:
                time.sleep(0.05)
        raise SystemExit("%s did not start" % arguments[0])

    def stop(self):
        self.process.terminate()
        self.process.wait()


def run(arguments):
    done = subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
    if done.returncode != 0:
        raise SystemExit("%s failed:\n%s" % (arguments[0], done.stdout))


def through(proxy, name, arguments, captures):
    """Runs a tool against the proxy and keeps the session it made."""
    before = len(proxy.sessions)
    subprocess.run(arguments + ["127.0.0.1", str(proxy.port)], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)
    time.sleep(0.3)
    if len(proxy.sessions) == before:
        raise SystemExit("%s made no association" % name)
    captures.append((name, proxy.sessions[before]))


def tiny_images(folder):
    """Two 8 x 8 images (CT and MR) of one patient in two studies."""
    from pydicom.dataset import FileDataset, FileMetaDataset
    from pydicom.uid import ExplicitVRLittleEndian
    paths = []
    for number, (sop_class, modality) in enumerate(((CT, "CT"), (MR, "MR")), 1):
        meta = FileMetaDataset()
        meta.MediaStorageSOPClassUID = sop_class
        meta.MediaStorageSOPInstanceUID = "1.2.826.0.1.3680043.9.74.3.%d" % number
        meta.TransferSyntaxUID = ExplicitVRLittleEndian
        image = FileDataset(None, {}, file_meta=meta, preamble=b"\0" * 128)
        image.SOPClassUID, image.SOPInstanceUID = sop_class, meta.MediaStorageSOPInstanceUID
        image.PatientName, image.PatientID, image.PatientBirthDate = "Capture^Tiny", "CAP1", "19700101"
        image.StudyInstanceUID = "1.2.826.0.1.3680043.9.74.1.%d" % number
        image.SeriesInstanceUID = "1.2.826.0.1.3680043.9.74.2.%d" % number
        image.StudyDate, image.StudyTime, image.AccessionNumber = "2026121%d" % number, "101010", "ACC%d" % number
        image.StudyID, image.SeriesNumber, image.InstanceNumber, image.Modality = "S%d" % number, 1, 1, modality
        image.SamplesPerPixel, image.PhotometricInterpretation = 1, "MONOCHROME2"
        image.Rows = image.Columns = 8
        image.BitsAllocated, image.BitsStored, image.HighBit, image.PixelRepresentation = 16, 12, 11, 0
        image.PixelData = struct.pack("<64H", *(value * 64 for value in range(64)))
        path = os.path.join(folder, "image%d.dcm" % number)
        image.save_as(path, write_like_original=False)
        paths.append(path)
    return paths


def query_retrieve(work, captures):
    """Queries and moves of findscu and movescu at dcmqrscp holding the two images; the moves store at
    storescp."""
    store = os.path.join(work, "store")
    os.makedirs(store)
    copies = tiny_images(store)
    run(["dcmqridx", store] + copies)
    destination_port, archive_port = free_port(), free_port()
    with open(os.path.join(work, "dcmqrscp.cfg"), "w") as config:
        config.write("NetworkTCPPort = %d\nMaxPDUSize = 16384\nMaxAssociations = 16\n" % archive_port
                     + "HostTable BEGIN\ndestSTORESCP = (STORESCP, 127.0.0.1, %d)\nHostTable END\n" % destination_port
                     + "VendorTable BEGIN\nVendorTable END\nAETable BEGIN\n"
                     + "QRSCP %s RW (100, 64mb) ANY\nAETable END\n" % store)
    received = os.path.join(work, "received")
    os.makedirs(received)
    servers = [Server(["storescp", "-od", received, str(destination_port)], destination_port),
               Server(["dcmqrscp", "-c", os.path.join(work, "dcmqrscp.cfg")], archive_port)]
    try:
        proxy = Proxy(archive_port)
        base = ["-aet", "CAPTURE", "-aec", "QRSCP"]
        exchanges = [
            ("find-study", ["findscu", "-S"] + base + ["-k", "QueryRetrieveLevel=STUDY", "-k", "PatientID=CAP1",
                                                      "-k", "StudyInstanceUID", "-k", "StudyDate", "-k", "PatientName"]),
            ("find-series-implicit", ["findscu", "-S", "-xi"] + base +
             ["-k", "QueryRetrieveLevel=SERIES", "-k", "StudyInstanceUID=1.2.826.0.1.3680043.9.74.1.2",
              "-k", "SeriesInstanceUID", "-k", "Modality"]),
            ("find-patient-wildcard", ["findscu", "-P"] + base + ["-k", "QueryRetrieveLevel=PATIENT",
                                                                 "-k", "PatientName=Capt*", "-k", "PatientID",
                                                                 "-k", "PatientBirthDate"]),
            ("move-study", ["movescu", "-S"] + base + ["-aem", "STORESCP", "-k", "QueryRetrieveLevel=STUDY",
                                                      "-k", "StudyInstanceUID=1.2.826.0.1.3680043.9.74.1.1"]),
            ("move-patient-implicit", ["movescu", "-P", "-xi"] + base +
             ["-aem", "STORESCP", "-k", "QueryRetrieveLevel=PATIENT", "-k", "PatientID=CAP1"]),
            ("move-unknown-destination", ["movescu", "-S"] + base +
             ["-aem", "NOWHERE", "-k", "QueryRetrieveLevel=STUDY", "-k", "StudyInstanceUID=1.2.826.0.1.3680043.9.74.1.1"]),
        ]
        for name, arguments in exchanges:
            through(proxy, name, arguments, captures)
    finally:
        for server in servers:
            server.stop()
    # The CT image travels twice and is kept once under its instance UID.
    if len(os.listdir(received)) != 2:
        raise SystemExit("storescp holds %d images, not 2" % len(os.listdir(received)))


def worklist(work, captures):
    """A worklist query of findscu at wlmscpfs holding one entry."""
    folder = os.path.join(work, "worklist", "WLMSCP")
    os.makedirs(folder)
    open(os.path.join(folder, "lockfile"), "w").close()
    dump = os.path.join(work, "entry.dump")
    with open(dump, "w") as out:
        # wlmscpfs takes only complete entries (the requested procedure and one scheduled step).
        out.write("(0008,0005) CS [ISO_IR 100]\n(0008,0050) SH [ACC1]\n(0008,0090) PN [Capture^Referrer]\n"
                  "(0010,0010) PN [Worklist^Mamma]\n(0010,0020) LO [WL1]\n(0010,0030) DA [19600101]\n"
                  "(0010,0040) CS [F]\n(0020,000d) UI [1.2.826.0.1.3680043.9.74.5.1]\n"
                  "(0032,1032) PN [Capture^Requester]\n(0032,1060) LO [Screening]\n"
                  "(0040,0100) SQ (Sequence with undefined length #=1)\n"
                  "(fffe,e000) na (Item with undefined length #=4)\n(0008,0060) CS [MG]\n"
                  "(0040,0001) AE [MAMMO1]\n(0040,0002) DA [20261217]\n(0040,0003) TM [0900]\n"
                  "(0040,0006) PN [Performer]\n(0040,0007) LO [Mammo screening]\n(0040,0009) SH [SPS1]\n"
                  "(0040,0010) SH [CAPTURE1]\n(0040,0011) SH [ROOM2]\n"
                  "(fffe,e00d) na (ItemDelimitationItem)\n(fffe,e0dd) na (SequenceDelimitationItem)\n"
                  "(0040,1001) SH [RP1]\n(0040,1003) SH [LOW]\n")
    run(["dump2dcm", dump, os.path.join(folder, "entry.wl")])
    port = free_port()
    server = Server(["wlmscpfs", "-dfp", os.path.join(work, "worklist"), str(port)], port)
    try:
        through(Proxy(port), "find-worklist",
                ["findscu", "-W", "-aet", "MODALITY", "-aec", "WLMSCP", "-k", "PatientName", "-k", "PatientID=WL1",
                 "-k", "ScheduledProcedureStepSequence[0].Modality=MG",
                 "-k", "ScheduledProcedureStepSequence[0].ScheduledProcedureStepStartDate=20261201-20261231"],
                captures)
    finally:
        server.stop()


def printer_section(port, presentation_lut):
    """Debian's [IHEFULL] printer on 127.0.0.1 and the port."""
    lines, inside = [], False
    for line in open("/etc/dcmtk/printers.cfg"):
        if line.startswith("["):
            inside = line.startswith("[IHEFULL]")
        if inside:
            if line.startswith("Port"):
                line = "Port = %d\n" % port
            if line.startswith("Hostname"):
                line = "Hostname = 127.0.0.1\n"
            if line.startswith("SupportsPresentationLUT") and not presentation_lut:
                line = "SupportsPresentationLUT = false\n"
            lines.append(line)
    return "".join(lines)


def printing(work, captures, name, presentation_lut):
    """A film session of dcmprscu at dcmprscp: the first image rendered by dcmpsprt into a stored print."""
    base = os.path.join(work, name)
    for folder in ("db", "spool", "lut", "scp"):
        os.makedirs(os.path.join(base, folder))
    general = ("[[GENERAL]]\n[DATABASE]\nDirectory = %s/db\n[PRINT]\nDirectory = %s/spool\n[LUT]\nDirectory = %s/lut\n"
               "[[COMMUNICATION]]\n" % (base, base, base))
    port = free_port()
    scp_config = os.path.join(base, "dcmprscp.cfg")
    with open(scp_config, "w") as out:
        out.write(general.replace(base + "/db", base + "/scp") + printer_section(port, presentation_lut))
    server = Server(["dcmprscp", "-c", scp_config, "-p", "IHEFULL"], port)
    try:
        proxy = Proxy(port)
        scu_config = os.path.join(base, "dcmprscu.cfg")
        with open(scu_config, "w") as out:
            out.write(general + printer_section(proxy.port, presentation_lut))
        image = tiny_images(base)[0]
        run(["dcmpsprt", "-c", scu_config, "-p", "IHEFULL", image])
        stored = [name for name in os.listdir(os.path.join(base, "db")) if name.startswith("SP_")]
        if len(stored) != 1:
            raise SystemExit("dcmpsprt left %d stored prints" % len(stored))
        run(["dcmprscu", "-c", scu_config, "-p", "IHEFULL", os.path.join(base, "db", stored[0])])
        time.sleep(0.3)
        captures.append((name, proxy.sessions[0]))
    finally:
        server.stop()


def seed_captures():
    """The exchanges of dcmtk's findscu, movescu and dcmprscu with dcmqrscp, wlmscpfs and dcmprscp, relayed
    through the proxy: what the server sent after its A-ASSOCIATE-AC is a seed of fuzz_services (our requester
    reading answers), what the tool sent after its A-ASSOCIATE-RQ one of fuzz_providers (our providers reading
    requests; the print server's instance UIDs in them become those our print provider makes). Each PDV's
    context ID is moved onto the target's context of the same abstract and transfer syntax."""
    captures = []
    work = tempfile.mkdtemp(prefix="qn-captures-")
    try:
        query_retrieve(work, captures)
        worklist(work, captures)
        printing(work, captures, "print-session", True)
        printing(work, captures, "print-session-no-lut", False)
    finally:
        subprocess.run(["rm", "-rf", work])
    for name, session in captures:
        up, down = split_pdus(session["up"]), split_pdus(session["down"])
        if not up or not down or up[0][0] != 1 or down[0][0] != 2:
            raise SystemExit("%s: no association was accepted" % name)
        answers = on_target_contexts(bytes(session["down"]), up[0], down[0])
        requests = on_target_contexts(bytes(session["up"]), up[0], down[0])
        if name.startswith("print"):
            requests = with_our_instances(requests, answers)
        put("providers", "capture-" + name, requests)
        put("services", "capture-" + name, answers)


def seed_providers():
    """Requests to fuzz_providers' database beyond what the captures ask (fuzz_providers.cpp names the
    patients, studies, images and move destinations): an echo, lists of UIDs, date ranges and an unknown
    level, a worklist query with a wild card, the patient/study only model (whose SERIES level is unknown),
    moves that decompress an RLE image on the way, that meet a
    destination's refusal, a response without status, a lost image and a destination that cannot be
    reached, and a cancel."""
    root = "1.2.826.0.1.3680043.9.74."
    study_find, study_move = TARGET_ID[(STUDY_FIND, ILE)], TARGET_ID[(STUDY_MOVE, ILE)]
    patient_move = TARGET_ID[(PATIENT_MOVE, ILE)]

    def find(identifier, message_id=1):
        return _pdata(study_find, _command(0x0020, STUDY_FIND, message_id=message_id, Priority=0), identifier)

    def move(context, sop_class, destination, identifier, message_id=1):
        return _pdata(context, _command(0x0021, sop_class, message_id=message_id, Priority=0,
                                        MoveDestination=destination), identifier)

    messages = {
        "echo-find-cancel": _pdata(1, _command(0x0030, "1.2.840.10008.1.1", data=False))
        + find(_dataset(QueryRetrieveLevel="IMAGE", StudyInstanceUID=root + "1.3", SOPInstanceUID=[root + "3.3", root + "3.9"],
                        StudyDate="20261130-20261202", StudyTime="-100000", InstanceNumber=""), 2)
        + _pdata(study_find, _command(0x0FFF, STUDY_FIND, responded=2, data=False))
        + find(_dataset(QueryRetrieveLevel="FRAME", PatientID="P?"), 3),
        "worklist-wildcard": _pdata(TARGET_ID[(WORKLIST, ILE)], _command(0x0020, WORKLIST, Priority=0),
                                    _dataset(PatientName="*a*", PatientID="", StudyInstanceUID="",
                                             ScheduledProcedureStepSequence=[
                                                 _dataset(Modality="", ScheduledProcedureStepStartDate="2026-",
                                                          ScheduledStationAETitle="")])),
        "move-decoding": move(study_move, STUDY_MOVE, "DECODING",
                              _dataset(QueryRetrieveLevel="STUDY", StudyInstanceUID=root + "1.3")),
        "move-failures": move(study_move, STUDY_MOVE, "STORESCP",
                              _dataset(QueryRetrieveLevel="SERIES", SeriesInstanceUID=[root + "2.4", root + "2.5"]))
        + move(patient_move, PATIENT_MOVE, "OFFLINE", _dataset(QueryRetrieveLevel="PATIENT", PatientID="CAP1"), 2)
        + move(patient_move, PATIENT_MOVE, "STORESCP", _dataset(QueryRetrieveLevel="PATIENT", PatientID="P2"), 3)
        + move(study_move, STUDY_MOVE, "", _dataset(QueryRetrieveLevel="STUDY", StudyInstanceUID=root + "1.1"), 4),
        "patient-study-only": _pdata(TARGET_ID[(PATIENT_STUDY_FIND, ILE)],
                                     _command(0x0020, PATIENT_STUDY_FIND, Priority=0),
                                     _dataset(QueryRetrieveLevel="STUDY", PatientID="P1", StudyInstanceUID="",
                                              StudyDate=""))
        + _pdata(TARGET_ID[(PATIENT_STUDY_FIND, ILE)], _command(0x0020, PATIENT_STUDY_FIND, message_id=2, Priority=0),
                 _dataset(QueryRetrieveLevel="SERIES", PatientID="P1"))
        + move(TARGET_ID[(PATIENT_STUDY_MOVE, ILE)], PATIENT_STUDY_MOVE, "DECODING",
               _dataset(QueryRetrieveLevel="PATIENT", PatientID="P1"), 3),
    }
    for name, data in messages.items():
        put("providers", name, data)


GROUPS = {
    "files": seed_files, "dictionaries": seed_dictionaries, "codestreams": seed_codestreams, "pdus": seed_pdus,
    "render": seed_render, "lut": seed_lut, "overlay": seed_overlay, "edges": seed_edges, "gsps": seed_gsps, "tergum": seed_tergum, "tergum_settings": seed_tergum_settings, "cadsr": seed_cadsr,
    "dicomdir": seed_dicomdir, "discstart": seed_discstart, "services": seed_services,
    "captures": seed_captures, "providers": seed_providers,
}

if __name__ == "__main__":
    for group in sys.argv[1:] or list(GROUPS):
        GROUPS[group]()
