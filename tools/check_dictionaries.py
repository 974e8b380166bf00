#!/usr/bin/python3
"""Checks the shipped dictionary files under data/.

Each file is read line by line exactly as the toolkit's loaders read it (line rules, private creator
header, comments, the comma-separated fields with their quoting rules, number conversion,
duplicates, private block rules). Every entry must also be in its canonical form, so that the C++
loaders and this checker cannot disagree on it. The content is then compared with the DICOM
registry as Debian's python3-pydicom packages it, with a few fixed sample entries, and with the
private attributes the viewer relies on. Finally the generator is run into a temporary folder and
must reproduce the committed files byte for byte.

Usage: /usr/bin/python3 tools/check_dictionaries.py [data folder, default <repo>/data]
Exit status 0 when everything holds, 1 otherwise (each fault is printed).
"""

import os
import re
import subprocess
import sys
import tempfile

import pydicom
from pydicom._dicom_dict import DicomDictionary, RepeatersDictionary
from pydicom._uid_dict import UID_dictionary

UINT32_MAX = 4294967295

VALUE_TYPE_NAMES = [
    "AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS", "LO", "LT", "OB", "OF", "OW", "PN",
    "SH", "SL", "SQ", "SS", "ST", "TM", "UI", "UL", "UN", "US", "UT",
    "OW_or_OB", "US_US_or_SS_US", "US_or_SS", "US_or_SS_or_OW", "NONE",
    "OD", "OL", "OV", "SV", "UC", "UR", "UV",
]
STRING_VALUE_TYPES = {"AE", "AS", "CS", "DA", "DS", "DT", "IS", "LO", "LT", "PN", "SH", "ST", "TM",
                      "UI", "UT", "UC", "UR"}
UID_TYPES = ["TS", "SC", "MC", "SI", "AC", "U1", "U2"]
BASIC_TYPES = ["TSLEI", "TSLEE", "TSBEE"]

LEADING_BLANKS = re.compile(r"^[ \t]*")
QUOTED_FIELD = re.compile(r'^"[^"]*"[ \t]*,')
UNQUOTED_FIELD = re.compile(r"^[^,][^,]*,")
TRAILING_BLANKS = re.compile(r"[ \t]*$")
CREATOR_HEADER = re.compile(r"^PrivateCreator[ \t]*=[ \t]*")
COMMENT = re.compile(r"^[ \t]*//")


class BadLine(Exception):
    """A line that the loader refuses; the message is the loader's own text."""


# ---------------------------------------------------------------------------------------------
# The loaders' grammar


def read_lines(path):
    """The file's lines as a text-mode read gives them: split at line feeds, a carriage return in
    front of a line feed dropped. A last line without a line feed still counts."""
    with open(path, "rb") as f:
        data = f.read()
    text = data.decode("ascii")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [line[:-1] if line.endswith("\r") else line for line in lines]


def take_field(rest, last):
    """One field from the front of rest: (raw field before unquoting, remaining text).
    Raises BadLine when no field can be taken or it is empty once the comma and blanks are gone."""
    rest = LEADING_BLANKS.sub("", rest, count=1)
    if last:
        field, rest = rest, ""
    else:
        match = (QUOTED_FIELD if rest.startswith('"') else UNQUOTED_FIELD).match(rest)
        field = match.group(0) if match else ""
        rest = rest[len(field):]
    if not field:
        raise BadLine("too few fields")
    if field.endswith(","):
        field = field[:-1]
    field = TRAILING_BLANKS.sub("", field, count=1)
    if not field:
        raise BadLine("empty field")
    return field, rest


def unquote(field):
    if len(field) >= 2 and field.startswith('"') and field.endswith('"'):
        return field[1:-1]
    return field


def read_number(text, base, limit):
    """Reads a number from the front of text, stopping at the first character that is not a digit of
    the base (as the C library does); None when there is no digit or the value does not fit."""
    digits = "0123456789abcdefABCDEF"[: (22 if base == 16 else 10)]
    end = 0
    while end < len(text) and text[end] in digits:
        end += 1
    if end == 0:
        return None
    value = int(text[:end], base)
    return value if value <= limit else None


def parse_data_entry(line):
    """(group, element, value type, description, keyword, vm min, vm max) of an entry line."""
    rest = line
    fields = []
    for index in range(7):
        raw, rest = take_field(rest, last=(index == 6))
        field = unquote(raw)
        if not field and index != 3:
            raise BadLine("empty field %d" % index)
        fields.append(field)
    group = read_number(fields[0], 16, 0xFFFF)
    element = read_number(fields[1], 16, 0xFFFF)
    vm_min = read_number(fields[5], 10, UINT32_MAX)
    vm_max = read_number(fields[6], 10, UINT32_MAX)
    if None in (group, element, vm_min, vm_max):
        raise BadLine("bad number")
    if fields[2] not in VALUE_TYPE_NAMES:
        raise BadLine("unknown value type")
    return (group, element, fields[2], fields[3], fields[4], vm_min, vm_max)


def canonical_data_line(entry):
    group, element, vtype, description, keyword, vm_min, vm_max = entry
    return '%04X,%04X,%s,"%s",%s,%d,%d' % (group, element, vtype, description, keyword, vm_min, vm_max)


def load_data_dictionary(path):
    """Loads a data or private dictionary file as the loader does.
    Returns (creator, block group or None, entries by tag, entries by keyword, faults)."""
    faults = []
    creator = ""
    block_group = None
    by_tag = {}
    by_keyword = {}
    for number, line in enumerate(read_lines(path), start=1):
        work = LEADING_BLANKS.sub("", line, count=1)
        header = CREATOR_HEADER.match(work)
        if header:
            creator = work[header.end():].rstrip(" ")
            continue
        if not work or COMMENT.match(work):
            continue
        try:
            entry = parse_data_entry(line)
        except BadLine as error:
            faults.append("%s:%d: invalid entry (%s): %s" % (path, number, error, line))
            continue
        tag = (entry[0], entry[1])
        if tag in by_tag or entry[4] in by_keyword:
            faults.append("%s:%d: duplicate entry: %s" % (path, number, line))
            continue
        if creator and block_group is None:
            block_group = entry[0]
        if block_group is not None:
            if entry[0] != block_group:
                faults.append("%s:%d: entry outside the private block group: %s" % (path, number, line))
                continue
            if entry[1] > 0xFF:
                faults.append("%s:%d: private element above 0xFF: %s" % (path, number, line))
                continue
        if canonical_data_line(entry) != line:
            faults.append("%s:%d: entry not in canonical form: %s" % (path, number, line))
        by_tag[tag] = entry
        by_keyword[entry[4]] = entry
    return creator, block_group, by_tag, by_keyword, faults


def parse_uid_entry(line):
    """(type, uid, mnemonic, description, basic type or None) of a UID dictionary entry line."""
    raw, rest = take_field(line, last=False)
    uid_type = unquote(raw)
    if uid_type not in UID_TYPES:
        raise BadLine("unknown UID type")
    is_ts = uid_type == "TS"
    fields = [uid_type]
    for index in range(1, 5 if is_ts else 4):
        raw, rest = take_field(rest, last=(index == (4 if is_ts else 3)))
        field = unquote(raw)
        if not field:
            raise BadLine("Empty item")
        fields.append(field)
    basic = None
    if is_ts:
        basic = fields[4]
        if basic not in BASIC_TYPES:
            raise BadLine("Unknown transfer syntax type (%s)" % basic)
    return (uid_type, fields[1], fields[2], fields[3], basic)


def canonical_uid_line(entry):
    uid_type, uid, mnemonic, description, basic = entry
    line = '%s,%s,%s,"%s"' % (uid_type, uid, mnemonic, description)
    return line + ("," + basic if basic else "")


def load_uid_dictionary(path):
    faults = []
    by_uid = {}
    by_mnemonic = {}
    for number, line in enumerate(read_lines(path), start=1):
        work = LEADING_BLANKS.sub("", line, count=1)
        if not work or COMMENT.match(work):
            continue
        try:
            entry = parse_uid_entry(line)
        except BadLine as error:
            faults.append("%s:%d: invalid entry (%s): %s" % (path, number, error, line))
            continue
        if entry[2] in by_mnemonic or entry[1] in by_uid:
            faults.append("%s:%d: duplicate mnemonic or UID: %s" % (path, number, line))
            continue
        if canonical_uid_line(entry) != line:
            faults.append("%s:%d: entry not in canonical form: %s" % (path, number, line))
        by_uid[entry[1]] = entry
        by_mnemonic[entry[2]] = entry
    return by_uid, by_mnemonic, faults


def grammar_self_test():
    """The parser above must refuse what the loaders refuse, or the checks below prove nothing."""
    faults = []
    good = [
        ('0010,0010,PN,"Patient\'s Name",PatientName,1,1', (0x10, 0x10, "PN", "Patient's Name", "PatientName", 1, 1)),
        ('  0008 , 0016 ,UI, SOP Class UID ,SOPClassUID , 1 , 1 ', (8, 0x16, "UI", "SOP Class UID", "SOPClassUID", 1, 1)),
        ('0018,0061,DS,"",Retired00180061,1,1', (0x18, 0x61, "DS", "", "Retired00180061", 1, 1)),
        ('0008,2229,SQ,"A, B or C",ABorC,1,1', (8, 0x2229, "SQ", "A, B or C", "ABorC", 1, 1)),
        ('0028,0010,US,Rows,Rows,1,1,RET', (0x28, 0x10, "US", "Rows", "Rows", 1, 1)),
        ('0028,3006,US_or_SS_or_OW,LUT Data,LUTData,1,4294967295', (0x28, 0x3006, "US_or_SS_or_OW", "LUT Data", "LUTData", 1, UINT32_MAX)),
    ]
    bad = [
        "0010,0010,PN,Patient's Name,PatientName,1",  # six fields
        '0010,0010,PN,"Patient\'s Name",,1,1',  # empty keyword
        "0010,0010,PN,,PatientName,1,1",  # unquoted empty description
        "0010,0010,XX,Name,PatientName,1,1",  # unknown value type
        "0010,0010,pn,Name,PatientName,1,1",  # value type names are case-sensitive
        "10010,0010,PN,Name,PatientName,1,1",  # group above 16 bits
        "0010,0010,PN,Name,PatientName,1,4294967296",  # VM above 32 bits
        "0010,0010,PN,Name,PatientName,1,n",  # n is not a number
        '0010,0010,PN,"Na"me",PatientName,1,1',  # a quote inside a field
    ]
    for line, expected in good:
        try:
            got = parse_data_entry(line)
            if got != expected:
                faults.append("self-test: %r parsed as %r" % (line, got))
        except BadLine as error:
            faults.append("self-test: %r refused (%s)" % (line, error))
    for line in bad:
        try:
            parse_data_entry(line)
            faults.append("self-test: %r accepted" % line)
        except BadLine:
            pass
    uid_good = [
        ("SC,1.2.3,Mnemonic,Text, with, commas", ("SC", "1.2.3", "Mnemonic", "Text, with, commas", None)),
        ("TS,1.2.3,Ts,\"A, B\",TSLEE", ("TS", "1.2.3", "Ts", "A, B", "TSLEE")),
    ]
    uid_bad = [
        "TS,1.2.3,Ts,Text",  # a transfer syntax needs its basic type
        "TS,1.2.3,Ts,Text,TSXXX",
        "XX,1.2.3,Mnemonic,Text",
        'SC,1.2.3,"",Text',  # empty after unquoting
    ]
    for line, expected in uid_good:
        try:
            got = parse_uid_entry(line)
            if got != expected:
                faults.append("self-test: %r parsed as %r" % (line, got))
        except BadLine as error:
            faults.append("self-test: %r refused (%s)" % (line, error))
    for line in uid_bad:
        try:
            parse_uid_entry(line)
            faults.append("self-test: %r accepted" % line)
        except BadLine:
            pass
    return faults


# ---------------------------------------------------------------------------------------------
# Content


def expected_value_type(vr, name):
    if vr == "US or SS":
        return "US_US_or_SS_US" if "Descriptor" in name else "US_or_SS"
    return {
        "OB or OW": "OW_or_OB",
        "US or SS or OW": "US_or_SS_or_OW",
        "US or OW": "US_or_SS_or_OW",
    }.get(vr, vr)


def expected_vm(vm):
    low, _, high = vm.partition("-")
    if not high:
        return int(low), int(low)
    return int(low), (UINT32_MAX if high.endswith("n") else int(high))


def check_data_dictionary(path):
    creator, block_group, by_tag, by_keyword, faults = load_data_dictionary(path)
    if creator or block_group is not None:
        faults.append("%s: the data dictionary must not name a private creator" % path)

    expected = {}
    for tag, (vr, vm, name, _retired, keyword) in DicomDictionary.items():
        expected[(tag >> 16, tag & 0xFFFF)] = (vr, vm, name, keyword)
    for mask, (vr, vm, name, _retired, keyword) in RepeatersDictionary.items():
        if mask[:4].lower() in ("50xx", "60xx") and "x" not in mask[4:].lower():
            expected[(int(mask[:2], 16) << 8, int(mask[4:], 16))] = (vr, vm, name, keyword)
    for (group, element), (vr, vm, name, keyword) in sorted(expected.items()):
        entry = by_tag.get((group, element))
        if entry is None:
            faults.append("(%04X,%04X) %s missing" % (group, element, keyword))
            continue
        want = (group, element, expected_value_type(vr, name), name,
                keyword or "Retired%04X%04X" % (group, element)) + expected_vm(vm)
        if entry != want:
            faults.append("(%04X,%04X): %r, registry gives %r" % (group, element, entry, want))
    for tag in sorted(set(by_tag) - set(expected)):
        faults.append("(%04X,%04X) is not in the registry" % tag)

    samples = {
        (0x0010, 0x0010): ("PN", "PatientName", 1, 1),
        (0x0008, 0x0016): ("UI", "SOPClassUID", 1, 1),
        (0x0028, 0x0010): ("US", "Rows", 1, 1),
        (0x0028, 0x0106): ("US_or_SS", "SmallestImagePixelValue", 1, 1),
        (0x0028, 0x1101): ("US_US_or_SS_US", "RedPaletteColorLookupTableDescriptor", 3, 3),
        (0x0028, 0x3006): ("US_or_SS_or_OW", "LUTData", 1, UINT32_MAX),
        (0x7FE0, 0x0010): ("OW_or_OB", "PixelData", 1, 1),
        (0x0002, 0x0000): ("UL", "FileMetaInformationGroupLength", 1, 1),
        (0x0002, 0x0010): ("UI", "TransferSyntaxUID", 1, 1),
        (0x0000, 0x0000): ("UL", "CommandGroupLength", 1, 1),
        (0x0000, 0x0100): ("US", "CommandField", 1, 1),
        (0x0020, 0x0032): ("DS", "ImagePositionPatient", 3, 3),
        (0x0018, 0x1310): ("US", "AcquisitionMatrix", 4, 4),
        (0x0070, 0x0022): ("FL", "GraphicData", 2, UINT32_MAX),
        (0x6000, 0x3000): ("OW_or_OB", "OverlayData", 1, 1),
        (0x6000, 0x0050): ("SS", "OverlayOrigin", 2, 2),
        (0x5000, 0x3000): ("OW_or_OB", "CurveData", 1, 1),
        (0x0072, 0x0082): ("SV", "SelectorSVValue", 1, UINT32_MAX),
        (0x7FE0, 0x0001): ("OV", "ExtendedOffsetTable", 1, 1),
        (0x0008, 0x0120): ("UR", "URNCodeValue", 1, 1),
        (0xFFFE, 0xE000): ("NONE", "Item", 1, 1),
        (0xFFFE, 0xE0DD): ("NONE", "SequenceDelimitationItem", 1, 1),
    }
    for tag, (vtype, keyword, vm_min, vm_max) in samples.items():
        entry = by_tag.get(tag)
        if entry is None or (entry[2], entry[4], entry[5], entry[6]) != (vtype, keyword, vm_min, vm_max):
            faults.append("sample (%04X,%04X): %r, expected %s %s %d-%d"
                          % (tag + (entry, vtype, keyword, vm_min, vm_max)))
    for tag in [(0x6002, 0x3000), (0x5002, 0x3000), (0x6000, 0x0000)]:
        if tag in by_tag:
            faults.append("(%04X,%04X) must not be listed" % tag)
    entry = by_keyword.get("PatientName")
    if entry is None or (entry[0], entry[1]) != (0x0010, 0x0010) or "patientname" in by_keyword:
        faults.append("keyword PatientName is not found as (0010,0010), or found in the wrong case")
    return len(by_tag), faults


def expected_uid_type(uid, kind):
    if uid in ("1.2.840.10008.1.2.6.1", "1.2.840.10008.1.2.6.2"):
        return "U2"
    return {
        "Transfer Syntax": "TS", "SOP Class": "SC", "Meta SOP Class": "MC",
        "Well-known SOP Instance": "SI", "Well-known Printer SOP Instance": "SI",
        "Well-known Print Queue SOP Instance": "SI", "Application Context Name": "AC",
        "Well-known frame of reference": "U1", "Synchronization Frame of Reference": "U1",
    }.get(kind, "U2")


def check_uid_dictionary(path):
    by_uid, by_mnemonic, faults = load_uid_dictionary(path)
    for uid, (name, kind, _info, _retired, keyword) in UID_dictionary.items():
        entry = by_uid.get(uid)
        if entry is None:
            faults.append("UID %s missing" % uid)
            continue
        uid_type = expected_uid_type(uid, kind)
        if entry[0] != uid_type:
            faults.append("UID %s: kind %s, expected %s" % (uid, entry[0], uid_type))
        if keyword and entry[2] != keyword:
            faults.append("UID %s: mnemonic %s, registry keyword %s" % (uid, entry[2], keyword))
        if name and entry[3] != name:
            faults.append("UID %s: description %r, registry name %r" % (uid, entry[3], name))
        if (entry[4] is not None) != (uid_type == "TS"):
            faults.append("UID %s: basic type %r for kind %s" % (uid, entry[4], entry[0]))
    for uid in sorted(set(by_uid) - set(UID_dictionary)):
        faults.append("UID %s is not in the registry" % uid)

    samples = {
        "1.2.840.10008.1.2": ("TS", "ImplicitVRLittleEndian", "TSLEI"),
        "1.2.840.10008.1.2.1": ("TS", "ExplicitVRLittleEndian", "TSLEE"),
        "1.2.840.10008.1.2.2": ("TS", "ExplicitVRBigEndian", "TSBEE"),
        "1.2.840.10008.1.2.1.99": ("TS", "DeflatedExplicitVRLittleEndian", "TSLEE"),
        "1.2.840.10008.1.2.4.50": ("TS", "JPEGBaseline8Bit", "TSLEE"),
        "1.2.840.10008.1.2.4.90": ("TS", "JPEG2000Lossless", "TSLEE"),
        "1.2.840.10008.1.2.5": ("TS", "RLELossless", "TSLEE"),
        "1.2.840.10008.1.20": ("TS", "Papyrus3ImplicitVRLittleEndian", "TSLEI"),
        "1.2.840.10008.1.1": ("SC", "Verification", None),
        "1.2.840.10008.5.1.4.1.1.11.1": ("SC", "GrayscaleSoftcopyPresentationStateStorage", None),
        "1.2.840.10008.5.1.4.1.1.1.2.1": ("SC", "DigitalMammographyXRayImageStorageForProcessing", None),
        "1.2.840.10008.3.1.1.1": ("AC", "DICOMApplicationContext", None),
        "1.2.840.10008.3.1.2.1.4": ("MC", "DetachedPatientManagementMeta", None),
        "1.2.840.10008.1.20.1.1": ("SI", "StorageCommitmentPushModelInstance", None),
    }
    for uid, (uid_type, mnemonic, basic) in samples.items():
        entry = by_uid.get(uid)
        if entry is None or (entry[0], entry[2], entry[4]) != (uid_type, mnemonic, basic):
            faults.append("sample UID %s: %r, expected %s %s %s" % (uid, entry, uid_type, mnemonic, basic))
    return len(by_uid), faults


# The viewer's private attributes: element byte in the block, keyword, the value types its users accept.
QUORIN0_REQUIRED = [
    (0x44, "QUORINSpineLabelSet", STRING_VALUE_TYPES),
    (0x46, "QUORINSharpenType", STRING_VALUE_TYPES),
    (0x47, "QUORINSharpenKernelRows", {"US"}),
    (0x48, "QUORINSharpenKernelCols", {"US"}),
    (0x49, "QUORINSharpenKernelData", {"FL", "OF"}),
    (0x51, "QUORINViewerLayoutInfo", STRING_VALUE_TYPES),
    (0x53, "QUORINStudyPresentationStepInfo", STRING_VALUE_TYPES),
    (None, "QUORINStudyPresentationState", STRING_VALUE_TYPES | {"OB"}),
    (None, "QUORINDemoFileVersion", {"US"}),
    (None, "OrigSOPInstUID", {"UI"}),
    (None, "ReconstImageFlag", {"US"}),
    (None, "QUORINMammoEdges", {"US"}),
    (None, "QuorinMinPixelVal", {"US", "SS", "US_or_SS"}),
    (None, "QuorinMaxPixelVal", {"US", "SS", "US_or_SS"}),
    (None, "QuorinIntercept", {"SL"}),
]


def check_quorin0(path):
    creator, block_group, by_tag, by_keyword, faults = load_data_dictionary(path)
    if creator != "QUORIN0":
        faults.append("%s: private creator %r, expected QUORIN0" % (path, creator))
    if block_group != 0x0023:
        faults.append("%s: block group %r, expected 0023" % (path, block_group))
    for element, keyword, types in QUORIN0_REQUIRED:
        entry = by_keyword.get(keyword)
        if entry is None:
            faults.append("QUORIN0 %s missing" % keyword)
            continue
        if element is not None and entry[1] != element:
            faults.append("QUORIN0 %s at element %02X, expected %02X" % (keyword, entry[1], element))
        if entry[2] not in types:
            faults.append("QUORIN0 %s has value type %s, expected one of %s" % (keyword, entry[2], sorted(types)))
    edges = by_keyword.get("QUORINMammoEdges")
    if edges is not None and (edges[5], edges[6]) != (7, UINT32_MAX):
        faults.append("QUORIN0 QUORINMammoEdges VM %d-%d, expected 7-n" % (edges[5], edges[6]))
    if len(by_tag) != len(QUORIN0_REQUIRED):
        faults.append("QUORIN0: %d entries, expected %d" % (len(by_tag), len(QUORIN0_REQUIRED)))
    return len(by_tag), faults


def check_regenerates(data_dir):
    """The generator must reproduce the committed files (only with the registry version they name)."""
    header = "// Source: the DICOM registry as packaged by Debian's python3-pydicom %s." % pydicom.__version__
    with open(os.path.join(data_dir, "datadict.txt"), encoding="ascii") as f:
        if header not in f.read(2000):
            print("note: pydicom %s is not the version the files were made from; not regenerating"
                  % pydicom.__version__)
            return []
    generator = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gen_dictionaries.py")
    faults = []
    with tempfile.TemporaryDirectory() as out_dir:
        run = subprocess.run([sys.executable, generator, out_dir], capture_output=True, text=True)
        if run.returncode != 0:
            return ["generator failed: " + run.stderr.strip()]
        for name in sorted(os.listdir(out_dir)):
            with open(os.path.join(out_dir, name), "rb") as made:
                fresh = made.read()
            committed_path = os.path.join(data_dir, name)
            if not os.path.exists(committed_path):
                faults.append("%s is not committed" % committed_path)
                continue
            with open(committed_path, "rb") as committed:
                if committed.read() != fresh:
                    faults.append("%s differs from what tools/gen_dictionaries.py makes" % committed_path)
    return faults


def main(argv):
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    data_dir = argv[1] if len(argv) > 1 else os.path.join(repo, "data")
    faults = grammar_self_test()
    for label, check, name in [
        ("data dictionary", check_data_dictionary, "datadict.txt"),
        ("UID dictionary", check_uid_dictionary, "uiddict.txt"),
        ("QUORIN0 private dictionary", check_quorin0, "QUORIN0.dct"),
    ]:
        path = os.path.join(data_dir, name)
        if not os.path.exists(path):
            faults.append("%s missing" % path)
            continue
        count, found = check(path)
        print("%s: %s, %d entries, %d faults" % (label, path, count, len(found)))
        faults.extend(found)
    faults.extend(check_regenerates(data_dir))
    for fault in faults[:200]:
        print("FAULT: " + fault)
    if len(faults) > 200:
        print("... and %d more" % (len(faults) - 200))
    print("OK" if not faults else "%d faults" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
