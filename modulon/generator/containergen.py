#!/usr/bin/python3
"""Writes the C++ container classes of libModulon from their definition tables.

Each table (TOML) defines classes of five layers:

    folder = "codes"                 # the classes' headers go to modulon/<folder>/<Class>.h

    [lists]                          # attribute lists shared by several classes
    coded_entry = [ { name = "CodeValue", tag = "0008,0100", kind = "text" }, ... ]

    [[item]]                         # an item <Name>SequenceItem and its sequence <Name>Sequence
    class = "ConceptNameCodeSequenceItem"
    rows = ["coded_entry"]           # rows in member order: list names and inline rows

    [[module]]
    class = "ClinicalTrialStudyModule"
    rows = [ { name = "ClinicalTrialTimePointID", tag = "0012,0050", kind = "text", always = true }, ... ]

    [[entity]]
    class = "StudyInformationEntity"
    modules = ["GeneralStudyModule", ...]

    [[iod]]
    class = "BasicDirectoryCompositeIOD"
    entities = ["FileInformationEntity", ...]

An item marked `written = true` is written by hand (modulon/<folder>/<Class>.h): it has no rows, and only
its sequence class is generated.

An item marked `indexed = true` has a row ReferencedImageSequence (the framework's referenced images): it
reports every change with that sequence, and its sequence class derives from ImageIndexedSequence, whose
index files each item under the images and frames it references. Containers embedding such a sequence
size its index before reading the items.

An entity's `saved_unless_empty` lists modules that its save skips while they hold nothing.

A row names an attribute as the class spells it (member its<name>Element, accessors get/set/is...Present
from <name>Element), its tag, its kind, and whether save writes it (empty) when absent ("always").
A private row also names its private creator ("creator"): its tag is the block group and the element
byte within the creator's block ("0023,0051"); it is read from whatever block the data set gives the
creator and written through the toolkit's private block allocation (kinds text, us and floats).
A sequence row may name its sequence class ("class"; its name by default); its item class is the
sequence class with "Item" appended.

Every operation the generated code has is one call per attribute into the hand-written runtime of
modulon/framework (ContainerIO, ContainerPrinter, ContainerPresence, Sequence<T>, the report
helpers of the layer bases); what an attribute does lives there, once. A new kind of value is one
entry in KINDS below plus its runtime functions.

Output is deterministic: the same tables give the same bytes. Files whose content did not change
are not rewritten, so that the build recompiles only what a table change touched.

Usage:
    containergen.py --out DIR [--known TABLE ...] [--catalog FILE] [--list] [--stamp FILE] TABLE ...

The TABLEs are emitted; --known tables only define classes the emitted ones may use. --catalog
also writes a test-only source listing every class with its attribute rows. --list prints the
files that would be written and writes nothing. A bad table stops with a message naming the table
file, the class and the row, and exit status 1.
"""

import argparse
import os
import re
import sys
import tomllib

GENERATOR = "modulon/generator/containergen.py"


class TableError(Exception):
    pass


# ---- Attribute kinds ----------------------------------------------------------------------------------
#
# A kind says, for one attribute, what the class holds and the one runtime call each operation makes.
# In the snippets: m is the member name (itsXElement), a the accessor stem (XElement), b the presence
# bit, g and e the tag's group and element as C++ literals, w "true" for an attribute written when
# absent, owner the object the created members belong to ("made->" in create).


class Kind:
    """A value held in one member with its own presence bit."""

    sequence = False
    headers = ()
    # Whether a private row (creator, block group, element byte) may have the kind.
    private = False

    def member_type(self, row):
        raise NotImplementedError

    def member_init(self, row):
        return None

    def members(self, row):
        """The members the attribute takes, as (type, name), in declaration order."""
        return [(self.member_type(row), row.member)]

    def declare(self, row):
        raise NotImplementedError

    def define(self, cls, row, notify):
        raise NotImplementedError

    def read(self, row):
        raise NotImplementedError

    def write(self, row):
        raise NotImplementedError

    def print(self, row):
        raise NotImplementedError

    def value_accessors(self, cls, row, notify, result, parameter, store="{m} = value;"):
        """The getter (returning `result`) and the setter (taking `parameter` value) of a value that
        the member holds: the setter stores it (the statement `store`), sets the presence flag and
        reports the change."""
        a, m, b = row.accessor, row.member, row.bit
        return [
            f"{result} {cls}::get{a}() const {{ return {m}; }}",
            f"void {cls}::set{a}({parameter} value) {{",
            "    " + store.format(m=m),
            f"    itsPresence.set({b});",
            f"    {notify(a)}",
            "}",
        ] + self.presence_define(cls, row)

    def presence_define(self, cls, row):
        a, m, b = row.accessor, row.member, row.bit
        return [
            f"int {cls}::is{a}Present() const {{ return itsPresence.test({b}); }}",
            f"void {cls}::set{a}Present(int present) {{ itsPresence.set({b}, present); }}",
        ]

    # Copy construction, assignment and destruction of the member (a kind that owns an array replaces
    # these with its runtime's copy and release).
    def copy_init(self, row):
        return f"{row.member}(other.{row.member})"

    def assign(self, row):
        return f"{row.member} = other.{row.member};"

    def destroy(self, row):
        return None

    def presence_declare(self, row):
        a = row.accessor
        return [f"int is{a}Present() const;", f"void set{a}Present(int present);"]


class ValueKind(Kind):
    """A value held in one member with its own presence flag, read, written and printed by one runtime
    function each: ContainerIO::<reader>(dataSet, group, element, member, flag),
    ContainerIO::<writer>(dataSet, factory, group, element, member, present, always) and
    ContainerPrinter::<printer>(name, member, present)."""

    def __init__(self, member, result, parameter, reader, writer, printer, headers, init=None,
                 store="{m} = value;"):
        self.member, self.result, self.parameter = member, result, parameter
        self.reader, self.writer, self.printer = reader, writer, printer
        self.headers, self.init, self.store = headers, init, store

    def member_type(self, row):
        return self.member

    def member_init(self, row):
        return self.init

    def declare(self, row):
        a = row.accessor
        return [f"{self.result} get{a}() const;", f"void set{a}({self.parameter} value);"] + self.presence_declare(row)

    def define(self, cls, row, notify):
        return self.value_accessors(cls, row, notify, self.result, self.parameter, self.store)

    def values(self, row, owner=""):
        """The members that the reader fills and the writer writes, as arguments."""
        return f"{owner}{row.member}"

    def read(self, row):
        return (f"ContainerIO::{self.reader}(dataSet, {row.address}, {self.values(row, 'made->')}, "
                f"made->itsPresence.bit({row.bit}));")

    def write_values(self, row):
        """The members and further arguments the writer takes after the tag."""
        return self.values(row)

    def write(self, row):
        return (f"ContainerIO::{self.writer}(dataSet, factory, {row.address}, {self.write_values(row)}, "
                f"itsPresence.test({row.bit}), {row.w});")

    def print(self, row):
        return f'.{self.printer}("{row.member}", {row.member}, itsPresence.test({row.bit}))'


class TypeCoded:
    """Mixed in before a value kind: a value whose value representation the dictionary leaves open (US or
    SS, OB or OW), with its type code in a second member its<X>ElementActualDataTypeCode, the value
    representation it was read as and is written as. The code's setter reports the change as
    <X>ElementActualDataTypeCode and sets no presence flag; a one-value attribute also has a getter. The
    runtime's reader and writer take the code after the value; a `named` writer also takes the attribute's
    name, for the message of a code it cannot write."""

    code_getter = True
    named = False

    def code(self, row):
        return f"{row.member}ActualDataTypeCode"

    def members(self, row):
        return super().members(row) + [("RWCString", self.code(row))]

    def declare(self, row):
        a = row.accessor
        getter = [f"RWCString get{a}ActualDataTypeCode() const;"] if self.code_getter else []
        return super().declare(row) + getter + [
            f"// The value representation the value is written as; sets no presence flag.",
            f"void set{a}ActualDataTypeCode(const RWCString& code);"]

    def define(self, cls, row, notify):
        a, c = row.accessor, self.code(row)
        getter = [f"RWCString {cls}::get{a}ActualDataTypeCode() const {{ return {c}; }}"] if self.code_getter else []
        return super().define(cls, row, notify) + getter + [
            f"void {cls}::set{a}ActualDataTypeCode(const RWCString& code) {{",
            f"    {c} = code;",
            f"    {notify(a + 'ActualDataTypeCode')}",
            "}",
        ]

    def copy_init(self, row):
        return f"{super().copy_init(row)}, {self.code(row)}(other.{self.code(row)})"

    def assign(self, row):
        return f"{super().assign(row)}\n    {self.code(row)} = other.{self.code(row)};"

    def values(self, row, owner=""):
        return f"{super().values(row, owner)}, {owner}{self.code(row)}"

    def write_values(self, row):
        return f'{self.values(row)}, "{row.name}"' if self.named else self.values(row)


class CodedValueKind(TypeCoded, ValueKind):
    """A one-value attribute with its type code (and the code's getter)."""


class SequenceKind(Kind):
    """An embedded sequence, held by value; its presence is the sequence's own flag."""

    sequence = True

    def member_type(self, row):
        return row.sequence_class

    def declare(self, row):
        a, s = row.accessor, row.sequence_class
        return [f"const {s}& get{a}() const;", f"{s}& get{a}();",
                f"int is{a}Present() const;", f"void set{a}Present(int present);"]

    def define(self, cls, row, notify):
        a, m, s = row.accessor, row.member, row.sequence_class
        return [
            f"const {s}& {cls}::get{a}() const {{ return {m}; }}",
            f"{s}& {cls}::get{a}() {{ return {m}; }}",
            f"int {cls}::is{a}Present() const {{ return {m}.isPresent(); }}",
            f"void {cls}::set{a}Present(int present) {{ {m}.setPresent(present); }}",
        ]

    def read(self, row):
        if row.indexed:
            # The image index is sized for the images and frames the items reference before they go in.
            return (f"{row.sequence_class}::readIndexedFrom(made->{row.member}, dataSet, {row.g}, {row.e});")
        return f"made->{row.member}.readFrom(dataSet, {row.g}, {row.e});"

    def write(self, row):
        return f"{row.member}.writeTo(dataSet, factory, {row.g}, {row.e}, {row.w});"

    def print(self, row):
        return f'.sequence("{row.member}", {row.member})'


def array_setter(cls, row, notify, signature, store):
    """The body every array setter shares: `store` (an expression true when it changed something), then the
    presence flag and the report."""
    return [f"void {cls}::set{row.accessor}({signature}) {{",
            f"    if (!{store})",
            "        return;",
            f"    itsPresence.set({row.bit});",
            f"    {notify(row.accessor)}",
            "}"]


class ArrayKind(ValueKind):
    """A value array the container owns, held in a ContainerArray<element> (the block and its count): read,
    written and printed by one runtime function each, as a ValueKind. The accessors are the pointer
    getter, the one-value getter, the count, the adopting setter (the block already held changes
    nothing at all) and the one-value setter (only below the count); the setters that change something
    set the presence flag and report the change. `api` is the element type the pointer accessors show,
    `indexed` whether the one-value accessors exist, `size` the name of the adopting setter's size."""

    api, indexed, size = None, True, "count"

    def __init__(self, element, reader, writer, printer="numbers", headers=()):
        super().__init__(f"ContainerArray<{element}>", None, None, reader, writer, printer,
                         ("modulon/framework/ContainerArray.h",) + tuple(headers))
        self.element = self.api = element

    def declare(self, row):
        a, t = row.accessor, self.element
        return [f"const {t}* get{a}() const;",
                f"// Value `index`; 0 at or beyond the count.",
                f"{t} get{a}(unsigned int index) const;",
                f"unsigned int get{a}Length() const;",
                f"// Takes `values` (made with new[]) with its count; the array already held changes nothing.",
                f"void set{a}({t}* values, unsigned int count);",
                f"// Stores one value below the count; otherwise nothing.",
                f"void set{a}({t} value, unsigned int index);"] + self.presence_declare(row)

    def define(self, cls, row, notify):
        a, m, t, p, n = row.accessor, row.member, self.element, self.api, self.size
        block = "values" if p == t else f"static_cast<{t}*>(values)"
        out = [f"const {p}* {cls}::get{a}() const {{ return {m}.data(); }}"]
        if self.indexed:
            out.append(f"{t} {cls}::get{a}(unsigned int index) const {{ return {m}.at(index); }}")
        out.append(f"unsigned int {cls}::get{a}Length() const {{ return {m}.length(); }}")
        out += array_setter(cls, row, notify, f"{p}* values, unsigned int {n}", f"{m}.adopt({block}, {n})")
        if self.indexed:
            out += array_setter(cls, row, notify, f"{t} value, unsigned int index", f"{m}.put(index, value)")
        return out + self.presence_define(cls, row)


class TypedArrayKind(TypeCoded, ArrayKind):
    """A value array with its type code, which has no getter; the writer types the element from the code."""

    code_getter = False
    named = True


class DataKind(ArrayKind):
    """A data array (pixel, palette, ICC profile data), held in a ContainerDataArray<element> whose length counts
    bytes: the block, its length and whether the container owns it. The accessors are the pointer getter,
    the length, the adopting setter (the block already held changes nothing at all) and, with `indexed`,
    the one-value getter and setter, which reach the whole values the length holds. A block handed to the
    setter stays the caller's: the container never releases it. Blocks the container makes (create,
    copies) are its own and released once."""

    size = "length"

    def __init__(self, element, reader, writer, api=None, indexed=True):
        ValueKind.__init__(self, f"ContainerDataArray<{element}>", None, None, reader, writer, "numbers",
                           ("modulon/framework/ContainerDataArray.h",))
        self.element, self.api, self.indexed = element, api or element, indexed

    def declare(self, row):
        a, t, p = row.accessor, self.element, self.api
        out = [f"const {p}* get{a}() const;"]
        if self.indexed:
            out += [f"// Value `index` of the whole values the length holds; 0 beyond them.",
                    f"{t} get{a}(unsigned int index) const;"]
        out += [f"// The length in bytes.",
                f"unsigned int get{a}Length() const;",
                f"// Holds the caller's block, covering `length` bytes, without copying it; the block stays the",
                f"// caller's, and the container never releases it. The block already held changes nothing.",
                f"void set{a}({p}* values, unsigned int length);"]
        if self.indexed:
            below = "the length" if self.element == "unsigned char" else f"length / sizeof({t}) (rounded down)"
            out += [f"// Stores one value below {below}; otherwise nothing.",
                    f"void set{a}({t} value, unsigned int index);"]
        return out + self.presence_declare(row)


class PixelDataKind(TypeCoded, DataKind):
    """Pixel data: bytes shown as an untyped block, with its type code (OB or OW), which has no getter."""

    code_getter = False
    named = True

    def __init__(self):
        super().__init__("unsigned char", "readPixelData", "writePixelData", api="void", indexed=False)


TEXTS = "RWTValOrderedVector<RWCString>"

KINDS = {
    # One text value (AE, AS, CS, DA, DT, LO, LT, PN, SH, ST, TM, UI, UR, UT).
    "text": ValueKind("RWCString", "RWCString", "const RWCString&", "readText", "writeText", "text",
                      ("platform/rw/RWCString.h",)),
    # Several text values, one vector entry each. An empty list holds no room (reading makes room for every
    # value at once): a directory record alone holds four lists.
    "texts": ValueKind(TEXTS, f"const {TEXTS}&", f"const {TEXTS}&", "readTexts", "writeTexts", "texts",
                       ("platform/rw/RWCString.h", "platform/rw/RWTValOrderedVector.h"), init="0",
                       store="ContainerIO::assignTexts({m}, value);"),
    # One US value, read only from exactly 2 bytes; one UL value, only from exactly 4.
    "us": ValueKind("unsigned short", "unsigned short", "unsigned short", "readUS", "writeUS", "number", (),
                    init="0"),
    "ul": ValueKind("unsigned int", "unsigned int", "unsigned int", "readUL", "writeUL", "number", (), init="0"),
    # A 16-bit value whose dictionary type is US or SS, with the code it was read as (written so).
    "us_typed": CodedValueKind("unsigned short", "unsigned short", "unsigned short", "readTypedUS",
                               "writeTypedUS", "number", ("platform/rw/RWCString.h",), init="0"),
    # An application entity title of the toolkit: 16 characters, leading blanks dropped.
    "aetitle": ValueKind("AETitle", "AETitle", "AETitle", "readTitle", "writeTitle", "title",
                         ("tagcore/dictionary/AETitle.h",)),
    # 16-bit words (AT: two words per tag, the group first), counted in words.
    "words": ArrayKind("unsigned short", "readWords", "writeWords"),
    # Bytes (OB), counted in bytes.
    "bytes": ArrayKind("unsigned char", "readBytes", "writeBytes"),
    # One IS value: the first value of the element as a signed 32-bit integer, written as "%d".
    "is": ValueKind("int", "int", "int", "readIS", "writeIS", "number", (), init="0"),
    # One DS value: read from the first value of the element, written in at most 16 characters.
    "decimal": ValueKind("double", "double", "double", "readDS", "writeDS", "number", (), init="0"),
    # Every value of a DS element.
    "decimals": ArrayKind("double", "readDSArray", "writeDS"),
    # Every value of an IS element (Pixel Aspect Ratio), counted in integers.
    "integers": ArrayKind("int", "readISArray", "writeIS"),
    # 16-bit values whose dictionary type is US or SS (the palette descriptors), counted in values, with
    # their type code.
    "words_typed": TypedArrayKind("unsigned short", "readTypedWords", "writeTypedWords"),
    # Data arrays counted in bytes, the caller's blocks kept: 16-bit data (OW: palette data; length L holds
    # ceil(L / 2) words), bytes (OB: an ICC profile), and pixel data with its type code (OB or OW).
    "word_data": DataKind("unsigned short", "readWordData", "writeWordData"),
    "byte_data": DataKind("unsigned char", "readByteData", "writeByteData"),
    "pixel_data": PixelDataKind(),
    "sequence": SequenceKind(),
}

# Kinds of the presentation states: floats, signed longs and lookup tables.
KINDS.update({
    # One FL value, read only from exactly 4 bytes (a magnification ratio).
    "float": ValueKind("float", "float", "float", "readFL", "writeFL", "number", (), init="0"),
    # Every value of an FL element (graphic data, bounding box, anchor point), counted in floats.
    "floats": ArrayKind("float", "readFloats", "writeFloats"),
    # Every value of an SL element (displayed area corners), counted in signed 32-bit values.
    "signed_longs": ArrayKind("int", "readSignedLongs", "writeSignedLongs"),
    # Lookup-table data (LUT Data): 16-bit values counted in values, with their type code, US, SS or OW;
    # more than 0xFFFE bytes coded US or SS is written as OW. (A LUT Descriptor is words_typed: US or SS,
    # counted in values.)
    "lut_data": TypedArrayKind("unsigned short", "readTypedWords", "writeLUTData"),
})

# The kinds a private row may have: a text, one US value, every value of an FL element.
for name in ("text", "us", "floats"):
    KINDS[name].private = True

# ---- Kinds of the presentation states' shutters, overlays and masks ----
KINDS.update({
    # One SS value (TID Offset), read only from exactly 2 bytes, written by the factory as SS.
    "ss": ValueKind("short", "short", "short", "readSS", "writeSS", "number", (), init="0"),
    # Every value of a US element (CIELab values, frame ranges), counted in values.
    "us_values": ArrayKind("unsigned short", "readWords", "writeWords"),
    # Every value of an SS element (an overlay origin), counted in values.
    "ss_values": ArrayKind("short", "readWords", "writeWords"),
    # Overlay data is "word_data": 16-bit words counted in bytes, the caller's blocks kept.
})

# The row of an indexed item that holds its references, and the base of its sequence class.
INDEXED_IMAGES = "ReferencedImageSequence"
INDEXED_BASE = "ImageIndexedSequence"

# Hand-written classes that tables may embed, with their headers.
EXTERNAL_SEQUENCES = {
    "ReferencedImageSequence": "modulon/framework/ReferencedImageSequence.h",
}


# ---- Layers -------------------------------------------------------------------------------------------

class OwnerLayer:
    """A layer whose classes own child containers through pointers (null: absent), made by the
    children's create, saved in member order and reported with the owner's class name in front.
    Accessors of a child C: get<stem>(), is<stem>Present() and set<stem>(C*), where the stem is the
    child's class name less `drop`, followed by `suffix`."""

    def __init__(self, base, children, child_layer, drop, suffix, printer, unless_empty=None, const_getters=False):
        self.base, self.children, self.child_layer = base, children, child_layer
        self.drop, self.suffix, self.printer = drop, suffix, printer
        self.unless_empty = unless_empty
        self.const_getters = const_getters

    def stem(self, child):
        return child[: len(child) - len(self.drop)] + self.suffix


OWNER_LAYERS = {
    # An information entity over its modules: getClinicalTrialStudyModule(), printed "<empty>" when a
    # module holds nothing. The modules listed in saved_unless_empty are saved only when they hold
    # something (a module saved on its own still writes what it writes when absent).
    "entity": OwnerLayer("InformationEntity", "modules", "module", "Module", "Module", "module",
                         "saved_unless_empty"),
    # A composite IOD over its information entities: getFileInformationEntity() in a const and a non-const
    # form, every entity printed with its block, or "<not present>" when absent. Every path the IOD reports
    # starts with its class name.
    "iod": OwnerLayer("CompositeIOD", "entities", "entity", "", "", "child", const_getters=True),
}


# ---- Definitions --------------------------------------------------------------------------------------


class Row:
    def __init__(self, number, name, group, element, kind, always, sequence_class, origin):
        self.number = number
        self.name = name
        self.group = group
        self.element = element
        self.kind = kind
        self.always = always
        self.sequence_class = sequence_class
        self.origin = origin
        self.bit = number - 1
        self.indexed = False  # a sequence row whose sequence class has an image index
        self.creator = None  # of a private row: the private creator; element is the byte in its block
        self.repeating = False  # a row of a module of a repeating group: its group is the module's

    @property
    def member(self):
        return f"its{self.name}Element"

    @property
    def accessor(self):
        return f"{self.name}Element"

    @property
    def g(self):
        return "group" if self.repeating else f"0x{self.group:04X}"

    @property
    def e(self):
        return f"0x{self.element:04X}"

    @property
    def address(self):
        """The arguments that name the attribute to the runtime: the tag, or for a private row the creator,
        the block group and the element byte."""
        if self.creator:
            return f'ContainerIO::PrivateTag{{"{self.creator}", {self.g}, 0x{self.element:02X}}}'
        return f"{self.g}, {self.e}"

    @property
    def w(self):
        return "true" if self.always else "false"

    @property
    def item_class(self):
        return self.sequence_class + "Item"


class ContainerClass:
    def __init__(self, layer, name, table, folder):
        self.layer = layer
        self.name = name
        self.table = table
        self.folder = folder
        self.rows = []
        self.children = []  # of an owner layer: the child classes in member order
        self.with_sequence = True
        self.written = False  # an item class written by hand: only its sequence class is generated
        # An item whose sequence class has an image index: it reports every change with its own
        # Referenced Image Sequence, by which its sequence files it.
        self.indexed = False
        self.unless_empty = []  # of an owner layer: the children saved only when they hold something
        self.repeating = False  # a module of repeating group 6000 that also carries groups 6002 to 601E

    @property
    def sequence_name(self):
        return self.name[: -len("Item")]

    def header(self, name=None):
        return f"modulon/{self.folder}/{name or self.name}.h"


NAME = re.compile(r"^[A-Z][A-Za-z0-9]*$")
TAG = re.compile(r"^([0-9A-Fa-f]{4}),([0-9A-Fa-f]{4})$")
# The class name's ending of each layer.
LAYERS = {"item": "SequenceItem", "module": "Module", "entity": "InformationEntity", "iod": "CompositeIOD"}
ROW_KEYS = {"name", "tag", "kind", "always", "class", "creator"}
CREATOR = re.compile(r"^[ -~]{1,64}$")


def fail(table, cls, row, text):
    where = table
    if cls:
        where += f": class {cls}"
    if row:
        where += f", row {row.number} ({row.name}{', from list ' + row.origin if row.origin else ''})"
    raise TableError(f"{where}: {text}")


def load(path):
    try:
        with open(path, "rb") as f:
            return tomllib.load(f)
    except OSError as e:
        raise TableError(f"{path}: cannot be read: {e.strerror}")
    except tomllib.TOMLDecodeError as e:
        raise TableError(f"{path}: {e}")


class Definitions:
    def __init__(self):
        self.lists = {}  # name -> (table, rows)
        self.classes = {}  # name -> ContainerClass
        self.order = []  # class names in table order

    def read(self, path, shown):
        data = load(path)
        unknown = set(data) - {"folder", "lists"} - set(LAYERS)
        if unknown:
            raise TableError(f"{shown}: unknown section {sorted(unknown)[0]}")
        folder = data.get("folder")
        if not isinstance(folder, str) or not re.match(r"^[a-z][a-z0-9_]*$", folder):
            raise TableError(f"{shown}: folder must name a lower-case folder of modulon")
        for name, rows in data.get("lists", {}).items():
            if name in self.lists:
                raise TableError(f"{shown}: list {name} is defined twice")
            if not isinstance(rows, list):
                raise TableError(f"{shown}: list {name} is not an array of rows")
            self.lists[name] = (shown, rows)
        for layer in LAYERS:
            for entry in data.get(layer, []):
                name = entry.get("class")
                if not isinstance(name, str) or not NAME.match(name):
                    raise TableError(f"{shown}: a {layer} without a valid class name")
                if not name.endswith(LAYERS[layer]):
                    raise TableError(f"{shown}: class {name}: a {layer} class name ends in {LAYERS[layer]}")
                if name in self.classes:
                    raise TableError(f"{shown}: class {name} is defined twice "
                                     f"(also in {self.classes[name].table})")
                cls = ContainerClass(layer, name, shown, folder)
                allowed = {"class", "rows"} | ({"sequence", "written", "indexed"} if layer == "item" else set())
                if layer == "module":
                    allowed.add("repeating_group")
                if layer in OWNER_LAYERS:
                    owner = OWNER_LAYERS[layer]
                    allowed = {"class", owner.children} | ({owner.unless_empty} if owner.unless_empty else set())
                extra = set(entry) - allowed
                if extra:
                    raise TableError(f"{shown}: class {name}: unknown key {sorted(extra)[0]}")
                if layer in OWNER_LAYERS:
                    cls.children = entry.get(owner.children, [])
                    if owner.unless_empty:
                        cls.unless_empty = entry.get(owner.unless_empty, [])
                else:
                    cls.raw_rows = entry.get("rows", [])
                    cls.with_sequence = entry.get("sequence", True)
                    cls.written = entry.get("written", False)
                    if not isinstance(cls.written, bool):
                        raise TableError(f"{shown}: class {name}: written is true or false")
                    if cls.written and (cls.raw_rows or not cls.with_sequence):
                        raise TableError(f"{shown}: class {name}: a hand-written item has no rows, only its "
                                         f"sequence is generated")
                    cls.repeating = entry.get("repeating_group", False)
                    if not isinstance(cls.repeating, bool):
                        raise TableError(f"{shown}: class {name}: repeating_group is true or false")
                    cls.indexed = entry.get("indexed", False)
                    if not isinstance(cls.indexed, bool):
                        raise TableError(f"{shown}: class {name}: indexed is true or false")
                    if cls.indexed and (cls.written or not cls.with_sequence):
                        raise TableError(f"{shown}: class {name}: an indexed item is generated with its sequence")
                self.classes[name] = cls
                self.order.append(name)

    def resolve(self):
        for name in self.order:
            cls = self.classes[name]
            if cls.layer in OWNER_LAYERS:
                self.resolve_children(cls)
            else:
                self.resolve_rows(cls)

    def resolve_rows(self, cls):
        raw = cls.raw_rows
        if isinstance(raw, str):
            raw = [raw]
        if not isinstance(raw, list):
            fail(cls.table, cls.name, None, "rows must be an array of list names and rows")
        expanded = []
        for entry in raw:
            if isinstance(entry, str):
                if entry not in self.lists:
                    fail(cls.table, cls.name, None, f"unknown list {entry}")
                expanded += [(r, entry) for r in self.lists[entry][1]]
            else:
                expanded.append((entry, None))
        names, tags = {}, {}
        for number, (entry, origin) in enumerate(expanded, 1):
            label = entry.get("name", "?") if isinstance(entry, dict) else "?"
            probe = Row(number, label, 0, 0, None, False, None, origin)
            if not isinstance(entry, dict):
                fail(cls.table, cls.name, probe, "a row is an inline table")
            extra = set(entry) - ROW_KEYS
            if extra:
                fail(cls.table, cls.name, probe, f"unknown key {sorted(extra)[0]}")
            name = entry.get("name")
            if not isinstance(name, str) or not NAME.match(name):
                fail(cls.table, cls.name, probe, "the name must be a CamelCase attribute name")
            tag = TAG.match(str(entry.get("tag", "")))
            if not tag:
                fail(cls.table, cls.name, probe, f"tag \"{entry.get('tag', '')}\" is not of the form gggg,eeee")
            kind = entry.get("kind")
            if kind not in KINDS:
                fail(cls.table, cls.name, probe, f"unknown kind \"{kind}\"")
            always = entry.get("always", False)
            if not isinstance(always, bool):
                fail(cls.table, cls.name, probe, "always is true or false")
            sequence_class = entry.get("class")
            if sequence_class is not None and not KINDS[kind].sequence:
                fail(cls.table, cls.name, probe, "only a sequence row names a class")
            if KINDS[kind].sequence:
                sequence_class = sequence_class or name
                if not sequence_class.endswith("Sequence"):
                    fail(cls.table, cls.name, probe, f"sequence class {sequence_class} does not end in Sequence")
            row = Row(number, name, int(tag.group(1), 16), int(tag.group(2), 16), KINDS[kind], always,
                      sequence_class, origin)
            creator = entry.get("creator")
            if creator is not None:
                if not isinstance(creator, str) or not CREATOR.match(creator) or creator != creator.strip():
                    fail(cls.table, cls.name, probe, "a creator is 1 to 64 printable characters, no outer blanks")
                if not KINDS[kind].private:
                    fail(cls.table, cls.name, probe, f"a private row cannot be of kind \"{kind}\"")
                if always:
                    fail(cls.table, cls.name, probe, "a private row is written only when present")
                if row.group % 2 == 0 or row.group <= 0x0008 or row.element > 0xFF:
                    fail(cls.table, cls.name, probe, "a private row's tag is an odd group above 0008 and an "
                                                     "element byte (0000 to 00FF)")
                row.creator = creator
            if cls.repeating:
                if row.group != 0x6000 or creator is not None or KINDS[kind].sequence:
                    fail(cls.table, cls.name, row, "a module of a repeating group has rows of group 6000 only")
                row.repeating = True
            if name in names:
                fail(cls.table, cls.name, row, f"name {name} repeats row {names[name]}")
            key = (row.creator, row.group, row.element)
            if key in tags:
                fail(cls.table, cls.name, row, f"tag ({tag.group(1).upper()},{tag.group(2).upper()}) "
                                                f"repeats row {tags[key]}")
            names[name] = number
            tags[key] = number
            cls.rows.append(row)
        if cls.indexed and not any(r.name == INDEXED_IMAGES and r.kind.sequence and r.sequence_class == INDEXED_IMAGES
                                   for r in cls.rows):
            fail(cls.table, cls.name, None, f"an indexed item has a sequence row {INDEXED_IMAGES}")

    def resolve_children(self, cls):
        layer = OWNER_LAYERS[cls.layer]
        if not isinstance(cls.children, list) or not cls.children:
            fail(cls.table, cls.name, None, f"an {cls.layer} names its {layer.children}")
        seen = set()
        for number, child in enumerate(cls.children, 1):
            probe = Row(number, str(child), 0, 0, None, False, None, None)
            target = self.classes.get(child)
            if not target or target.layer != layer.child_layer:
                fail(cls.table, cls.name, probe, f"{layer.child_layer} {child} is defined by no table")
            if child in seen:
                fail(cls.table, cls.name, probe, f"{layer.child_layer} {child} repeats")
            seen.add(child)
        if not layer.unless_empty:
            return
        if not isinstance(cls.unless_empty, list):
            fail(cls.table, cls.name, None, f"{layer.unless_empty} is a list of {layer.children}")
        for child in cls.unless_empty:
            if child not in seen:
                fail(cls.table, cls.name, None, f"{layer.unless_empty} names {child}, which is not one of its "
                                                f"{layer.children}")

    def check_references(self):
        for name in self.order:
            cls = self.classes[name]
            for row in cls.rows:
                if not row.kind.sequence:
                    continue
                if row.sequence_class in EXTERNAL_SEQUENCES:
                    continue
                item = self.classes.get(row.item_class)
                if not item or item.layer != "item" or not item.with_sequence:
                    fail(cls.table, cls.name, row,
                         f"embeds item class {row.item_class}, which no table defines")
                row.indexed = item.indexed

    def sequence_header(self, sequence_class):
        if sequence_class in EXTERNAL_SEQUENCES:
            return EXTERNAL_SEQUENCES[sequence_class]
        item = self.classes[sequence_class + "Item"]
        return item.header(sequence_class)


# ---- Emitting ----------------------------------------------------------------------------------------


def banner(cls_or_table):
    return [f"// Generated from {cls_or_table} by {GENERATOR}; do not edit.", ""]


def includes(paths):
    return [f'#include "{p}"' for p in sorted(set(paths))]


def own_images(cls):
    """The images an item reports its changes with: its own Referenced Image Sequence when indexed."""
    return f"&its{INDEXED_IMAGES}Element" if cls.indexed else None


def item_notify(cls):
    images = f", {own_images(cls)}" if cls.indexed else ""
    return lambda a: f'reportAttributeChange("{cls.sequence_name}", "{cls.name}.{a}"{images});'


def module_notify(cls):
    return lambda a: f'reportAttributeChange("{cls.name}.{a}");'


FORWARDS = [
    ("sequenceItemAdded",
     "const RWCString& name, const SequenceBase* sequence, const SequenceItem* item, "
     "const ReferencedImageSequence* images"),
    ("sequenceItemRemoved",
     "const RWCString& name, const SequenceBase* sequence, const SequenceItem* item, "
     "const ReferencedImageSequence* images"),
    ("sequenceItemUpdated",
     "const RWCString& name, const SequenceBase* sequence, const SequenceItem* item, const RWCString& path, "
     "const ReferencedImageSequence* images"),
    ("sequenceAllItemsRemoved",
     "const RWCString& name, const SequenceBase* sequence, const ReferencedImageSequence* images"),
    ("sequenceAllItemsAdded",
     "const RWCString& name, const SequenceBase* sequence, const ReferencedImageSequence* images"),
]


def wrapped(head, parameters, tail, indent):
    """head(parameters)tail, the parameters continued under the first one when the line grows long."""
    line = f"{indent}{head}({parameters}){tail}"
    if len(line) <= 110:
        return [line]
    lines, current = [], f"{indent}{head}("
    hang = " " * len(current)
    for i, p in enumerate(parameters.split(", ")):
        piece = p + (", " if i + 1 < len(parameters.split(", ")) else "")
        if len(current) + len(piece.rstrip()) > 110 and current.strip() != f"{head}(":
            lines.append(current.rstrip())
            current = hang
        current += piece
    lines.append(current + ")" + tail)
    return lines


def unnamed(parameters, keep):
    """The parameter list with the names the body does not use commented out."""
    out = []
    for p in parameters.split(", "):
        type_, name = p.rsplit(" ", 1)
        stars = ""
        while name.startswith("*") or name.startswith("&"):
            stars += name[0]
            name = name[1:]
        out.append(p if name in keep else f"{type_} {stars}/*{name}*/")
    return ", ".join(out)


def forward_bodies(cls):
    if cls.layer == "item":
        own = f"{cls.name}.{cls.sequence_name}Element"
        images = own_images(cls) or "images"
        for name, parameters in FORWARDS:
            if name == "sequenceItemUpdated":
                body = f'reportEmbeddedUpdate("{cls.sequence_name}", "{own}", path, {images});'
                keep = {"path", "images"}
            else:
                body = f'reportEmbeddedChange("{cls.sequence_name}", "{own}", {images});'
                keep = {"images"}
            if cls.indexed:
                keep.discard("images")
            yield name, unnamed(parameters, keep), body
    else:
        for name, parameters in FORWARDS:
            if name == "sequenceItemUpdated":
                body = f'reportSequenceUpdate("{cls.name}", path, images);'
                keep = {"path", "images"}
            else:
                body = f'reportSequenceChange("{cls.name}", name, images);'
                keep = {"name", "images"}
            yield name, unnamed(parameters, keep), body


def emit_attribute_class(defs, cls):
    """Header and implementation lines of an item or module."""
    base = "SequenceItem" if cls.layer == "item" else "Module"
    notify = item_notify(cls) if cls.layer == "item" else module_notify(cls)
    sequences = [r for r in cls.rows if r.kind.sequence]
    n = cls.name

    hdr = banner(cls.table) + ["#pragma once", ""]
    paths = {f"modulon/framework/{base}.h", "modulon/framework/ContainerPresence.h",
             "modulon/framework/ModulonApi.h", "platform/rw/RWCString.h"}
    for row in cls.rows:
        paths.update(row.kind.headers)
        if row.kind.sequence:
            paths.add(defs.sequence_header(row.sequence_class))
    hdr += includes(paths)
    if cls.repeating:
        hdr += ["", "#include <memory>", "#include <vector>"]
    hdr += ["", "class DICOMDataObject;", "class ReferencedImageSequence;", "class SequenceBase;", ""]
    if cls.layer == "item":
        hdr.append(f"// An item of {cls.sequence_name}.")
    hdr += [f"class MODULON_API {n} : public {base} {{", "public:",
            f"    {n}();",
            f"    {n}(const {n}& other);",
            f"    {n}& operator=(const {n}& other);",
            f"    ~{n}() override;", "",
            f"    static {n}* create(const DICOMDataObject& dataSet);", ""]
    if cls.repeating:
        hdr += ["    // The attributes of another repeating group of the data set (0x6002 to 0x601E, even): a module of",
                "    // that group alone.",
                f"    static {n}* create(const DICOMDataObject& dataSet, unsigned short group);",
                "    // The repeating group the attributes below are in: 0x6000 unless made for another.",
                "    unsigned short getGroup() const;",
                "    // The modules of the other groups that the data set held (create(dataSet) reads them all), in",
                "    // group order, lent; saved with this one.",
                "    unsigned int getRepeatingGroupCount() const;",
                f"    const {n}* getRepeatingGroup(unsigned int index) const;",
                "    // Adopts the module of another group, in place of one of the same group; a module of this",
                "    // one's own group, or null, is deleted.",
                f"    void addRepeatingGroup({n}* module);", ""]
    for row in cls.rows:
        hdr.append(f"    // ({row.group:04X},xx{row.element:02X}) of private creator \"{row.creator}\"" if row.creator
                   else f"    // ({row.group:04X},{row.element:04X})")
        hdr += [f"    {d}" for d in row.kind.declare(row)]
    hdr.append("")
    for name, parameters in FORWARDS:
        hdr += wrapped(f"void {name}", parameters, " override;", "    ")
    hdr += ["    RWCString toString(int indent) const override;"]
    if cls.layer == "item":
        hdr += ["    void save(DICOMDataObject& dataSet) const override;", "    int isEmpty() const override;"]
    else:
        hdr += ["    int isEmpty() const override;", "    void save(DICOMDataObject& dataSet) const override;"]
    hdr += ["", "private:"]
    if sequences:
        hdr += ["    // Makes this object the parent of the sequences it embeds.", "    void adopt();", ""]
    for row in cls.rows:
        hdr += [f"    {t} {name};" for t, name in row.kind.members(row)]
    if cls.repeating:
        hdr += ["    unsigned short itsGroup = 0x6000;", f"    std::vector<std::unique_ptr<{n}>> itsRepeatingGroups;"]
    hdr += [f"    ContainerPresence<{len(cls.rows)}> itsPresence;", "};"]

    cpp = [f'#include "{cls.header()}"', ""]
    adopt = ["    adopt();"] if sequences else []
    inits = [f"{r.member}({r.kind.member_init(r)})" for r in cls.rows if r.kind.member_init(r)]
    cpp.append(f"{n}::{n}()" + (" : " + ", ".join(inits) if inits else "") + " {")
    cpp += adopt + ["}", ""]
    copies = [f"{base}(other)"] + [r.kind.copy_init(r) for r in cls.rows]
    if cls.repeating:
        copies.append("itsGroup(other.itsGroup)")
    copies.append("itsPresence(other.itsPresence)")
    cpp.append(f"{n}::{n}(const {n}& other)")
    cpp.append("    : " + ",\n      ".join(copies) + " {")
    repeat_copy = ["    for (const auto& repeat : other.itsRepeatingGroups)",
                   f"        itsRepeatingGroups.push_back(std::make_unique<{n}>(*repeat));"] if cls.repeating else []
    cpp += adopt + repeat_copy + ["}", ""]
    cpp += [f"{n}& {n}::operator=(const {n}& other) {{", "    if (this == &other)", "        return *this;",
            f"    {base}::operator=(other);"]
    cpp += [f"    {r.kind.assign(r)}" for r in cls.rows]
    if cls.repeating:
        cpp += ["    itsGroup = other.itsGroup;", "    itsRepeatingGroups.clear();"] + repeat_copy
    cpp += ["    itsPresence = other.itsPresence;"] + adopt + ["    return *this;", "}", ""]
    releases = [r.kind.destroy(r) for r in cls.rows if r.kind.destroy(r)]
    if releases:
        cpp += [f"{n}::~{n}() {{"] + [f"    {line}" for line in releases] + ["}", ""]
    else:
        cpp += [f"{n}::~{n}() = default;", ""]
    if sequences:
        cpp.append(f"void {n}::adopt() {{")
        cpp += [f"    {r.member}.setPSChangeHandler(*this);" for r in sequences]
        cpp += ["}", ""]
    # A class without attributes reads nothing.
    if cls.repeating:
        cpp += [f"{n}* {n}::create(const DICOMDataObject& dataSet) {{",
                f"    std::unique_ptr<{n}> made(create(dataSet, 0x6000));",
                "    for (unsigned group = 0x6002; group <= 0x601E; group += 2) {",
                f"        std::unique_ptr<{n}> other(create(dataSet, static_cast<unsigned short>(group)));",
                "        if (!other->isEmpty())",
                "            made->itsRepeatingGroups.push_back(std::move(other));", "    }",
                "    return made.release();", "}", "",
                f"{n}* {n}::create(const DICOMDataObject& dataSet, unsigned short group) {{",
                f"    std::unique_ptr<{n}> made(new {n});", "    made->itsGroup = group;"]
    else:
        cpp += [f"{n}* {n}::create(const DICOMDataObject& {'dataSet' if cls.rows else '/*dataSet*/'}) {{",
                f"    std::unique_ptr<{n}> made(new {n});"]
    cpp += [f"    {r.kind.read(r)}" for r in cls.rows]
    cpp += ["    return made.release();", "}", ""]
    if cls.repeating:
        cpp += [f"unsigned short {n}::getGroup() const {{ return itsGroup; }}",
                f"unsigned int {n}::getRepeatingGroupCount() const {{",
                "    return static_cast<unsigned int>(itsRepeatingGroups.size());", "}",
                f"const {n}* {n}::getRepeatingGroup(unsigned int index) const {{",
                "    return index < itsRepeatingGroups.size() ? itsRepeatingGroups[index].get() : nullptr;", "}",
                f"void {n}::addRepeatingGroup({n}* module) {{",
                f"    std::unique_ptr<{n}> adopted(module);",
                "    if (!module || module->itsGroup == itsGroup)", "        return;",
                "    module->itsRepeatingGroups.clear();",
                "    auto at = itsRepeatingGroups.begin();",
                "    while (at != itsRepeatingGroups.end() && (*at)->itsGroup < module->itsGroup)", "        ++at;",
                "    if (at != itsRepeatingGroups.end() && (*at)->itsGroup == module->itsGroup)",
                "        *at = std::move(adopted);", "    else",
                "        itsRepeatingGroups.insert(at, std::move(adopted));", "}", ""]
    for row in cls.rows:
        cpp += row.kind.define(n, row, notify)
    cpp.append("")
    for name, parameters, body in forward_bodies(cls):
        cpp += wrapped(f"void {n}::{name}", parameters, " {", "") + [f"    {body}", "}"]
    cpp.append("")
    if cls.repeating:
        # Each other group printed as a child of its own ("itsGroup6002").
        cpp += [f"RWCString {n}::toString(int indent) const {{", "    ContainerPrinter printer(indent);",
                "    printer"]
        cpp += [f"        {r.kind.print(r)}" for r in cls.rows]
        cpp[-1] += ";"
        cpp += ["    for (const auto& other : itsRepeatingGroups) {", "        char name[16];",
                '        std::snprintf(name, sizeof name, "itsGroup%04X", other->itsGroup);',
                "        printer.child(name, other.get());", "    }", "    return printer.str();", "}", ""]
    else:
        cpp += [f"RWCString {n}::toString(int indent) const {{", "    return ContainerPrinter(indent)"]
        cpp += [f"        {r.kind.print(r)}" for r in cls.rows]
        cpp += ["        .str();", "}", ""]
    cpp += [f"void {n}::save(DICOMDataObject& dataSet) const {{"]
    if cls.rows:
        cpp.append("    const MVRFactory<VR> factory(dataSet);")
        if cls.repeating:
            cpp.append("    const unsigned short group = itsGroup;")
        cpp += [f"    {r.kind.write(r)}" for r in cls.rows]
        if cls.repeating:
            cpp += ["    for (const auto& other : itsRepeatingGroups)", "        other->save(dataSet);"]
    else:
        cpp[-1] = f"void {n}::save(DICOMDataObject& /*dataSet*/) const {{"
    cpp += ["}", ""]
    empty = ["itsPresence.none()"] + [f"!{r.member}.isPresent()" for r in sequences]
    if cls.repeating:
        empty.append("itsRepeatingGroups.empty()")
    cpp += [f"int {n}::isEmpty() const {{ return {' && '.join(empty)}; }}", ""]
    return hdr, cpp


def emit_sequence_class(cls):
    s, i = cls.sequence_name, cls.name
    base = f"{INDEXED_BASE}<{i}>" if cls.indexed else f"Sequence<{i}>"
    hdr = banner(cls.table) + ["#pragma once", ""]
    hdr += includes({cls.header(), "modulon/framework/ModulonApi.h",
                     f"modulon/framework/{INDEXED_BASE}.h" if cls.indexed else "modulon/framework/Sequence.h",
                     "platform/rw/RWCString.h"})
    hdr += ["", f"// The items of one {s} attribute" + (", with their image index." if cls.indexed else "."),
            f"class MODULON_API {s} : public {base} {{", "public:",
            f"    {s}();", f"    {s}(const {s}& other);", f"    {s}& operator=(const {s}& other);",
            f"    ~{s}() override;", "", "    RWCString toString(int indent) const override;"]
    if cls.indexed:
        hdr += ["", "    // The empty SOP Instance UID: getItems(result, itsEmptyString) gives the items of every image.",
                "    static const RWCString itsEmptyString;"]
    hdr += ["};"]
    cpp = [f'#include "{cls.header(s)}"', ""]
    if cls.indexed:
        cpp += [f"const RWCString {s}::itsEmptyString;"]
    cpp += [f"{s}::{s}()" + ("" if cls.indexed else f" : {base}(64)") + " {}",
            f"{s}::{s}(const {s}& other) : {base}(other) {{}}",
            f"{s}& {s}::operator=(const {s}& other) {{",
            f"    {base}::operator=(other);", "    return *this;", "}",
            f"{s}::~{s}() = default;",
            f"RWCString {s}::toString(int indent) const {{ return itemsToString(indent); }}", ""]
    return hdr, cpp


def emit_owner_class(defs, cls):
    n = cls.name
    layer = OWNER_LAYERS[cls.layer]
    base = layer.base
    children = [defs.classes[c] for c in cls.children]
    hdr = banner(cls.table) + ["#pragma once", ""]
    hdr += includes({f"modulon/framework/{base}.h", "modulon/framework/ModulonApi.h", "platform/rw/RWCString.h"})
    hdr += ["", "class DICOMDataObject;", "class ReferencedImageSequence;"]
    hdr += [f"class {c.name};" for c in children]
    hdr += ["", f"class MODULON_API {n} : public {base} {{", "public:",
            f"    {n}();", f"    {n}(const {n}& other);", f"    {n}& operator=(const {n}& other);",
            f"    ~{n}() override;", "", f"    static {n}* create(const DICOMDataObject& dataSet);", ""]
    for c in children:
        stem = layer.stem(c.name)
        getters = [f"    const {c.name}* get{stem}() const;"] if layer.const_getters else []
        hdr += getters + [f"    {c.name}* get{stem}();", f"    int is{stem}Present() const;",
                          f"    void set{stem}({c.name}* child);"]
    hdr += ["", "    void elementUpdated(const RWCString& path, const ReferencedImageSequence* images) override;",
            "    RWCString toString(int indent) const override;",
            "    void save(DICOMDataObject& dataSet) const override;", "", "private:"]
    hdr += [f"    {c.name}* its{c.name};" for c in children]
    hdr.append("};")

    cpp = [f'#include "{cls.header()}"', ""]
    cpp += includes({c.header() for c in children})
    cpp += [""]
    inits = ",\n      ".join(f"its{c.name}(nullptr)" for c in children)
    cpp += [f"{n}::{n}()", f"    : {inits} {{}}", "",
            f"{n}::{n}(const {n}& other)", f"    : {base}(other),\n      {inits} {{"]
    cpp += [f"    copyChild(its{c.name}, other.its{c.name});" for c in children]
    cpp += ["}", "", f"{n}& {n}::operator=(const {n}& other) {{", "    if (this == &other)",
            "        return *this;", f"    {base}::operator=(other);"]
    cpp += [f"    copyChild(its{c.name}, other.its{c.name});" for c in children]
    cpp += ["    return *this;", "}", "", f"{n}::~{n}() {{"]
    cpp += [f"    delete its{c.name};" for c in children]
    cpp += ["}", "", f"{n}* {n}::create(const DICOMDataObject& dataSet) {{",
            f"    std::unique_ptr<{n}> made(new {n});"]
    cpp += [f"    made->adoptChild(made->its{c.name}, {c.name}::create(dataSet));" for c in children]
    cpp += ["    return made.release();", "}", ""]
    for c in children:
        stem = layer.stem(c.name)
        if layer.const_getters:
            cpp.append(f"const {c.name}* {n}::get{stem}() const {{ return its{c.name}; }}")
        cpp += [f"{c.name}* {n}::get{stem}() {{ return its{c.name}; }}",
                f"int {n}::is{stem}Present() const {{ return its{c.name} != nullptr; }}",
                f"void {n}::set{stem}({c.name}* child) {{",
                f'    replaceChild(its{c.name}, child, "{n}.{c.name}");', "}"]
    cpp += ["", f"void {n}::elementUpdated(const RWCString& path, const ReferencedImageSequence* images) {{",
            f'    reportPrefixed("{n}", path, images);', "}", "",
            f"RWCString {n}::toString(int indent) const {{", "    return ContainerPrinter(indent)"]
    cpp += [f'        .{layer.printer}("its{c.name}", its{c.name})' for c in children]
    cpp += ["        .str();", "}", "", f"void {n}::save(DICOMDataObject& dataSet) const {{"]
    cpp += [f"    saveChild{'UnlessEmpty' if c.name in cls.unless_empty else ''}(its{c.name}, dataSet);"
            for c in children]
    cpp += ["}", ""]
    return hdr, cpp


IMPLEMENTATION_HEADERS = ["modulon/framework/ContainerIO.h", "modulon/framework/ContainerPrinter.h",
                          "tagcore/datamodel/DICOMDataObject.h", "tagcore/datamodel/MVRFactory.h",
                          "tagcore/element/VR.h"]


def table_stem(shown):
    base = os.path.splitext(os.path.basename(shown))[0]
    return "".join(part.capitalize() for part in re.split(r"[^A-Za-z0-9]+", base) if part)


def generate(defs, emitted_tables):
    """{relative path: text} of every file the emitted tables give."""
    files = {}
    for table in emitted_tables:
        classes = [defs.classes[n] for n in defs.order if defs.classes[n].table == table]
        if not classes:
            continue
        folder = classes[0].folder
        cpp = banner(table) + includes(IMPLEMENTATION_HEADERS) + ["", "#include <memory>", ""]
        if any(c.repeating for c in classes):
            cpp[-1:] = ["#include <cstdio>", ""]
        for cls in classes:
            if cls.layer in OWNER_LAYERS:
                hdr, body = emit_owner_class(defs, cls)
                files[cls.header()] = "\n".join(hdr) + "\n"
                cpp += body
                continue
            if not cls.written:
                hdr, body = emit_attribute_class(defs, cls)
                files[cls.header()] = "\n".join(hdr) + "\n"
                cpp += body
            if cls.layer == "item" and cls.with_sequence:
                shdr, sbody = emit_sequence_class(cls)
                files[cls.header(cls.sequence_name)] = "\n".join(shdr) + "\n"
                cpp += sbody
        files[f"modulon/{folder}/{table_stem(table)}Containers.cpp"] = "\n".join(cpp).rstrip("\n") + "\n"
    return files


def generate_catalog(defs):
    """A test-only source: ContainerCatalog() lists every class with its rows, and makes, saves and prints
    objects of it through plain functions, so that one test can walk every generated class."""
    classes = [defs.classes[n] for n in defs.order]
    lines = banner("the container tables") + ['#include "modulon/tests/ContainerCatalog.h"', ""]
    lines += includes({c.header() for c in classes} |
                      {c.header(c.sequence_name) for c in classes if c.layer == "item" and c.with_sequence})
    lines += ["", "const std::vector<CatalogClass>& ContainerCatalog() {",
              "    static const std::vector<CatalogClass> classes = {"]
    for cls in classes:
        rows = []
        for r in cls.rows:
            item = f'"{r.item_class}"' if r.kind.sequence else "nullptr"
            kind = [k for k, v in KINDS.items() if v is r.kind][0]
            creator = f'"{r.creator}"' if r.creator else "nullptr"
            rows.append(f'{{"{r.name}", 0x{r.group:04X}, 0x{r.element:04X}, "{kind}", '
                        f'{"true" if r.always else "false"}, {item}, {creator}}}')
        modules = ", ".join(f'"{c}"' for c in cls.children)
        lines.append(f'        {{"{cls.name}", "{cls.layer}", '
                     f'"{cls.sequence_name if cls.layer == "item" and cls.with_sequence else ""}", '
                     + (f"CatalogOpsOf<{cls.name}>::withSequence<{cls.sequence_name}>(),"
                        if cls.layer == "item" and cls.with_sequence else f"CatalogOpsOf<{cls.name}>::make(),"))
        lines.append("         {" + (",\n          ".join(rows)) + "},")
        lines.append("         {" + modules + "}" + (", true" if cls.written else "") + "},")
    lines += ["    };", "    return classes;", "}"]
    return "\n".join(lines) + "\n"


def write_if_changed(path, text):
    try:
        with open(path, "r", encoding="utf-8", newline="") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8", newline="") as f:
        f.write(text)
    os.replace(temporary, path)


def shown_name(path):
    """The table's path as messages and banners show it: from the repository root when inside it."""
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    full = os.path.abspath(path)
    if full.startswith(root + os.sep):
        return os.path.relpath(full, root)
    return path


def main(argv):
    parser = argparse.ArgumentParser(description="Writes the container classes of libModulon.")
    parser.add_argument("--out", required=True)
    parser.add_argument("--known", nargs="*", default=[])
    parser.add_argument("--catalog")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--stamp")
    parser.add_argument("tables", nargs="+")
    args = parser.parse_args(argv)

    defs = Definitions()
    try:
        emitted = []
        for path in args.known + args.tables:
            shown = shown_name(path)
            defs.read(path, shown)
            if path in args.tables:
                emitted.append(shown)
        defs.resolve()
        defs.check_references()
    except TableError as e:
        print(f"containergen: {e}", file=sys.stderr)
        return 1

    files = generate(defs, emitted)
    if args.catalog:
        files[args.catalog] = generate_catalog(defs)
    if args.list:
        for path in sorted(files):
            print(os.path.join(args.out, path).replace(os.sep, "/"))
        return 0
    for path in sorted(files):
        write_if_changed(os.path.join(args.out, path), files[path])
    if args.stamp:
        with open(args.stamp, "w", encoding="utf-8") as f:
            f.write("\n".join(sorted(files)) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
