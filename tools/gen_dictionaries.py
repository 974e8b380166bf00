#!/usr/bin/python3
"""Generates the dictionary files the toolkit ships under data/.

  data/datadict.txt   the data dictionary (every registered attribute)
  data/uiddict.txt    the UID dictionary (transfer syntaxes, SOP classes, ...)
  data/QUORIN0.dct    the private dictionary of creator "QUORIN0"

The registry content (tags, value representations, multiplicities, names, keywords, UIDs) is read
from Debian's python3-pydicom (data tables only); the QUORIN0 entries are maintained here by hand.
The output is sorted and fully determined by the input, so running the script twice gives the
same bytes. The build does not run it: the generated files are committed.

Usage: /usr/bin/python3 tools/gen_dictionaries.py [output folder, default <repo>/data]
"""

import os
import sys

import pydicom
from pydicom._dicom_dict import DicomDictionary, RepeatersDictionary
from pydicom._uid_dict import UID_dictionary

# "n" in a multiplicity: the largest unsigned 32-bit number stands for "no upper limit".
VM_UNLIMITED = 4294967295

# The value types that the loader knows, by their exact spelling in the file. The first 32 are the
# toolkit's original list; the last seven name the representations added to the standard since.
ORIGINAL_VALUE_TYPES = (
    "AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS", "LO", "LT", "OB", "OF", "OW", "PN",
    "SH", "SL", "SQ", "SS", "ST", "TM", "UI", "UL", "UN", "US", "UT",
    "OW_or_OB", "US_US_or_SS_US", "US_or_SS", "US_or_SS_or_OW", "NONE",
)
ADDED_VALUE_TYPES = ("OD", "OL", "OV", "SV", "UC", "UR", "UV")
VALUE_TYPES = ORIGINAL_VALUE_TYPES + ADDED_VALUE_TYPES

# Registry representations written as a choice type.
CHOICE_TYPES = {
    "OB or OW": "OW_or_OB",
    "OW or OB": "OW_or_OB",
    "US or SS": "US_or_SS",
    "SS or US": "US_or_SS",
    "US or SS or OW": "US_or_SS_or_OW",
    # LUT Data: no exact choice type exists; this one names both alternatives and codes as US.
    "US or OW": "US_or_SS_or_OW",
}

# Repeating groups that the dictionary lookup folds onto their first group (high byte 50 or 60).
FOLDED_GROUP_MASKS = {"50xx": 0x5000, "60xx": 0x6000}

UID_KINDS = {
    "Transfer Syntax": "TS",
    "SOP Class": "SC",
    "Meta SOP Class": "MC",
    "Well-known SOP Instance": "SI",
    "Well-known Printer SOP Instance": "SI",
    "Well-known Print Queue SOP Instance": "SI",
    "Application Context Name": "AC",
    "Well-known frame of reference": "U1",
    "Synchronization Frame of Reference": "U1",
}
# Every other registered kind (coding schemes, service classes, LDAP OIDs, ...) is written as U2.
OTHER_UID_KIND = "U2"

# Transfer syntaxes whose data set is not a binary DICOM encoding: no basic type fits, so they are
# listed among the other registered UIDs instead of as transfer syntaxes.
NON_BINARY_TRANSFER_SYNTAXES = {
    "1.2.840.10008.1.2.6.1",  # RFC 2557 MIME encapsulation
    "1.2.840.10008.1.2.6.2",  # XML Encoding
}
IMPLICIT_LITTLE_ENDIAN = {
    "1.2.840.10008.1.2",  # Implicit VR Little Endian
    "1.2.840.10008.1.20",  # Papyrus 3 Implicit VR Little Endian
}
EXPLICIT_BIG_ENDIAN = {"1.2.840.10008.1.2.2"}

# The viewer's own private attributes: creator "QUORIN0", block group 0023, element byte in the block.
QUORIN0_CREATOR = "QUORIN0"
QUORIN0_GROUP = 0x0023
QUORIN0_ENTRIES = (
    # element, value type, description, keyword, VM min, VM max
    (0x01, "US", "QUORIN Demo File Version", "QUORINDemoFileVersion", 1, 1),
    (0x02, "UI", "Original SOP Instance UID", "OrigSOPInstUID", 1, 1),
    (0x03, "US", "Reconstructed Image Flag", "ReconstImageFlag", 1, 1),
    (0x08, "US_or_SS", "QUORIN Minimum Pixel Value", "QuorinMinPixelVal", 1, 1),
    (0x10, "US_or_SS", "QUORIN Maximum Pixel Value", "QuorinMaxPixelVal", 1, 1),
    (0x16, "SL", "QUORIN Rescale Intercept", "QuorinIntercept", 1, 1),
    (0x40, "US", "QUORIN Mammo Edges", "QUORINMammoEdges", 7, VM_UNLIMITED),
    (0x44, "UT", "QUORIN Spine Label Set", "QUORINSpineLabelSet", 1, 1),
    (0x46, "LO", "QUORIN Sharpen Type", "QUORINSharpenType", 1, 1),
    (0x47, "US", "QUORIN Sharpen Kernel Rows", "QUORINSharpenKernelRows", 1, 1),
    (0x48, "US", "QUORIN Sharpen Kernel Cols", "QUORINSharpenKernelCols", 1, 1),
    (0x49, "FL", "QUORIN Sharpen Kernel Data", "QUORINSharpenKernelData", 1, VM_UNLIMITED),
    (0x51, "UT", "QUORIN Viewer Layout Info", "QUORINViewerLayoutInfo", 1, 1),
    (0x52, "UT", "QUORIN Study Presentation State", "QUORINStudyPresentationState", 1, 1),
    (0x53, "UT", "QUORIN Study Presentation Step Info", "QUORINStudyPresentationStepInfo", 1, 1),
)


class GenerationError(Exception):
    pass


def source_line():
    return "// Source: the DICOM registry as packaged by Debian's python3-pydicom %s." % pydicom.__version__


def check_text(text, what):
    """A field must be printable ASCII without a double quote (quoted fields cannot hold one)."""
    for ch in text:
        if not (0x20 <= ord(ch) <= 0x7E) or ch == '"':
            raise GenerationError("%s holds a character the file cannot carry: %r" % (what, text))
    return text


def check_keyword(keyword, what):
    if not keyword or not all(ch.isalnum() or ch == "_" for ch in keyword) or not keyword.isascii():
        raise GenerationError("%s has an unusable keyword %r" % (what, keyword))
    return keyword


def quoted(text):
    return '"' + text + '"'


def parse_vm(vm, what):
    """'1' -> (1, 1); '1-3' -> (1, 3); '1-n', '2-2n', '3-3n', '6-n' -> (min, unlimited)."""
    parts = vm.split("-")
    if len(parts) == 1 and parts[0].isdigit():
        return int(parts[0]), int(parts[0])
    if len(parts) == 2 and parts[0].isdigit():
        low = int(parts[0])
        high = parts[1]
        if high.isdigit():
            return low, int(high)
        if high == "n" or (high.endswith("n") and high[:-1].isdigit()):
            return low, VM_UNLIMITED
    raise GenerationError("%s has a multiplicity the file cannot express: %r" % (what, vm))


def value_type(vr, name, what):
    if vr in VALUE_TYPES and vr not in CHOICE_TYPES.values():
        return vr
    if vr == "US or SS" and "Descriptor" in name:
        # Lookup table descriptors: first and third values US, the second US or SS.
        return "US_US_or_SS_US"
    if vr in CHOICE_TYPES:
        return CHOICE_TYPES[vr]
    raise GenerationError("%s has a value representation with no value type: %r" % (what, vr))


def data_entry_line(group, element, vtype, description, keyword, vm_min, vm_max):
    return "%04X,%04X,%s,%s,%s,%d,%d" % (group, element, vtype, quoted(description), keyword, vm_min, vm_max)


def data_dictionary_entries():
    """All registry attributes as (group, element, type, description, keyword, vm min, vm max)."""
    entries = {}
    skipped_masks = []

    def add(group, element, vr, vm, name, keyword, what):
        if not keyword:
            # A few retired slots carry no keyword in the registry; the file needs a unique one.
            keyword = "Retired%04X%04X" % (group, element)
        vtype = value_type(vr, name, what)
        vm_min, vm_max = parse_vm(vm, what)
        entry = (group, element, vtype, check_text(name, what), check_keyword(keyword, what), vm_min, vm_max)
        if (group, element) in entries:
            raise GenerationError("%s is listed twice" % what)
        entries[(group, element)] = entry

    for tag, (vr, vm, name, _retired, keyword) in DicomDictionary.items():
        group, element = tag >> 16, tag & 0xFFFF
        add(group, element, vr, vm, name, keyword, "(%04X,%04X)" % (group, element))

    for mask, (vr, vm, name, _retired, keyword) in RepeatersDictionary.items():
        group_mask, element_mask = mask[:4].upper().replace("X", "x"), mask[4:]
        if group_mask in FOLDED_GROUP_MASKS and "x" not in element_mask.lower():
            group = FOLDED_GROUP_MASKS[group_mask]
            add(group, int(element_mask, 16), vr, vm, name, keyword, "(%s,%s)" % (group_mask, element_mask))
        else:
            skipped_masks.append("(%s,%s) %s" % (mask[:4].upper().replace("X", "x"),
                                                  mask[4:].upper().replace("X", "x"), keyword))

    by_keyword = {}
    for entry in entries.values():
        if entry[4] in by_keyword:
            raise GenerationError("keyword %s is used twice" % entry[4])
        by_keyword[entry[4]] = entry
    return [entries[key] for key in sorted(entries)], sorted(skipped_masks)


def data_dictionary_text():
    entries, skipped_masks = data_dictionary_entries()
    lines = [
        "// Data dictionary: every attribute of the DICOM registry, current and retired, with the",
        "// command group 0000 and the file meta group 0002.",
        "// Generated by tools/gen_dictionaries.py; do not edit by hand.",
        source_line(),
        "//",
        "// One attribute a line, seven fields separated by commas:",
        "//   group (hex), element (hex), value type, description (quoted), keyword, VM minimum, VM maximum",
        "// A VM maximum of %d means no upper limit (the registry's n, 2n, 3n)." % VM_UNLIMITED,
        "// Choice types: OW_or_OB (OB or OW), US_or_SS, US_US_or_SS_US (lookup table descriptors),",
        "// US_or_SS_or_OW (also for US or OW); NONE for the item and delimitation tags.",
        "// The repeating groups 50xx and 60xx are listed once, under 5000 and 6000. Attributes whose",
        "// tag repeats in other ways are not listed (all retired):",
    ]
    for text in skipped_masks:
        lines.append("//   " + text)
    lines.append("//")
    for entry in entries:
        lines.append(data_entry_line(*entry))
    return "\n".join(lines) + "\n", len(entries)


def uid_mnemonic(uid, name, keyword, used):
    if keyword:
        return keyword
    # Two retired SOP classes have neither name nor keyword in the registry.
    mnemonic = "RetiredUID_" + uid.replace(".", "_")
    if mnemonic in used:
        raise GenerationError("no unique mnemonic for %s" % uid)
    return mnemonic


def uid_sort_key(uid):
    return tuple(int(part) for part in uid.split("."))


def uid_dictionary_entries():
    entries = []
    used = set()
    for uid in sorted(UID_dictionary, key=uid_sort_key):
        name, kind, _info, _retired, keyword = UID_dictionary[uid]
        what = "UID " + uid
        if not uid or any(ch not in "0123456789." for ch in uid) or len(uid) > 64:
            raise GenerationError("%s is not a UID the toolkit can hold" % what)
        if kind == "Transfer Syntax" and uid in NON_BINARY_TRANSFER_SYNTAXES:
            uid_type = OTHER_UID_KIND
        else:
            uid_type = UID_KINDS.get(kind, OTHER_UID_KIND)
        mnemonic = check_keyword(uid_mnemonic(uid, name, keyword, used), what)
        if mnemonic in used:
            raise GenerationError("mnemonic %s is used twice" % mnemonic)
        used.add(mnemonic)
        description = check_text(name or "Retired SOP Class", what)
        basic = None
        if uid_type == "TS":
            if uid in IMPLICIT_LITTLE_ENDIAN:
                basic = "TSLEI"
            elif uid in EXPLICIT_BIG_ENDIAN:
                basic = "TSBEE"
            else:
                basic = "TSLEE"
        entries.append((uid_type, uid, mnemonic, description, basic))
    return entries


def uid_entry_line(uid_type, uid, mnemonic, description, basic):
    line = "%s,%s,%s,%s" % (uid_type, uid, mnemonic, quoted(description))
    if basic is not None:
        line += "," + basic
    return line


def uid_dictionary_text():
    entries = uid_dictionary_entries()
    lines = [
        "// UID dictionary: every UID of the DICOM registry.",
        "// Generated by tools/gen_dictionaries.py; do not edit by hand.",
        source_line(),
        "//",
        "// One UID a line, fields separated by commas:",
        "//   kind, UID, mnemonic, description (quoted)[, basic encoding]",
        "// Kinds: TS transfer syntax, SC SOP class, MC meta SOP class, SI well-known SOP instance,",
        "// AC application context name, U1 well-known frame of reference, U2 any other registered UID",
        "// (coding schemes, service classes, LDAP OIDs, the MIME and XML encodings, ...).",
        "// A transfer syntax ends with its basic encoding: TSLEI implicit VR little endian,",
        "// TSLEE explicit VR little endian (all compressed and deflated syntaxes), TSBEE explicit VR big endian.",
        "//",
    ]
    for entry in entries:
        lines.append(uid_entry_line(*entry))
    return "\n".join(lines) + "\n", len(entries)


def quorin0_text():
    elements = set()
    keywords = set()
    lines = [
        "// Private dictionary of the viewer's own attributes, creator QUORIN0, in group 0023.",
        "// Elements are written as their offset in the creator's block: 0051 is (0023,xx51).",
        "// Generated by tools/gen_dictionaries.py from its hand-maintained table; do not edit by hand.",
        "// Fields: group, element, value type, description, keyword, VM minimum, VM maximum",
        "// (VM maximum %d: no upper limit)." % VM_UNLIMITED,
        "",
        "PrivateCreator = " + QUORIN0_CREATOR,
        "",
    ]
    for element, vtype, description, keyword, vm_min, vm_max in sorted(QUORIN0_ENTRIES):
        what = "QUORIN0 element %02X" % element
        if element > 0xFF or element in elements or keyword in keywords or vtype not in VALUE_TYPES:
            raise GenerationError("%s is not a valid private entry" % what)
        elements.add(element)
        keywords.add(keyword)
        lines.append(data_entry_line(QUORIN0_GROUP, element, vtype, check_text(description, what),
                                     check_keyword(keyword, what), vm_min, vm_max))
    return "\n".join(lines) + "\n", len(QUORIN0_ENTRIES)


OUTPUTS = (
    ("datadict.txt", data_dictionary_text),
    ("uiddict.txt", uid_dictionary_text),
    ("QUORIN0.dct", quorin0_text),
)


def generate(out_dir):
    """Writes the three files into out_dir; returns [(file name, entry count)]."""
    os.makedirs(out_dir, exist_ok=True)
    counts = []
    for file_name, make in OUTPUTS:
        text, count = make()
        text.encode("ascii")
        path = os.path.join(out_dir, file_name)
        with open(path, "w", encoding="ascii", newline="\n") as out:
            out.write(text)
        counts.append((file_name, count))
    return counts


def main(argv):
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = argv[1] if len(argv) > 1 else os.path.join(repo, "data")
    try:
        counts = generate(out_dir)
    except GenerationError as error:
        print("gen_dictionaries: " + str(error), file=sys.stderr)
        return 1
    for file_name, count in counts:
        print("%s: %d entries" % (os.path.join(out_dir, file_name), count))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
