// What the dumper writes: whole objects, elements, values and files. Its own life and its streams are
// in tagcore/foundation/DICOMObjectDumper.cpp (the tracer, low in the toolkit, holds a dumper).

#include "tagcore/foundation/DICOMObjectDumper.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/MDDEntry.h"
#include "tagcore/dictionary/MUIDDictionary.h"
#include "tagcore/dictionary/MUIDDictionaryEntry.h"
#include "tagcore/element/VR.h"
#include "tagcore/element/VRAccessBE.h"
#include "tagcore/element/VRAccessLE.h"
#include "tagcore/encoding/EncapsulatedPixelVR.h"
#include "tagcore/encoding/PixelDataFragment.h"
#include "tagcore/foundation/PrintableText.h"

namespace {

// Packs the two letters with the first in the high byte, so Code('U', 'N') is 0x554E. Being
// constexpr, the result can serve as a case label in the switches below. The casts through
// unsigned char keep a negative char from spreading its sign into the high byte.
constexpr unsigned short Code(char a, char b) {
    return static_cast<unsigned short>((static_cast<unsigned char>(a) << 8) | static_cast<unsigned char>(b));
}

constexpr unsigned short kUN = Code('U', 'N');

// Lower-case digits with no prefix and no leading zeros. 24 characters hold the 16 digits of the
// largest value and the closing 0.
std::string Hex(unsigned long long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx", value);
    return text;
}

// Pads to four digits, so 0x10 becomes "0010". A value above 0xFFFF would keep its further digits.
std::string Hex4(unsigned int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

// Fills on the left, up to the width. A text already that wide comes back whole and is never cut.
std::string Pad(const std::string& text, size_t width, char fill) {
    return text.size() >= width ? text : std::string(width - text.size(), fill) + text;
}

// Text that comes from an object, a dictionary or a file name goes through here before it is
// joined into a line, so that the escaping is done in one place.
std::string Printable(const char* text, size_t length) { return PrintableText::Escape(text, length).data(); }

std::string Printable(const RWCString& text) { return Printable(text.data(), text.length()); }

// Two blanks for each indent, then one '>' for each level of nesting and a blank. Indent 3 at
// depth 1 gives six blanks and "> "; at depth 0 there are only the blanks.
std::string Prefix(unsigned int indent, unsigned int depth) {
    std::string prefix(2 * static_cast<size_t>(indent), ' ');
    if (depth > 0)
        prefix += std::string(depth, '>') + " ";
    return prefix;
}

// The numbers of a value, byte-swapped when the byte order is not the stored one.
template <class T> T Number(const unsigned char* at, bool swap) {
    // Copied with memcpy because the value may start at any address, where reading through a cast
    // pointer could be misaligned. Without swap the bytes are taken in the host's order. The
    // callers ask for swap whenever the data is not little endian, which gives the right numbers
    // on a little-endian host.
    T value;
    std::memcpy(&value, at, sizeof value);
    return swap ? TCEndian::SwitchEndian(value) : value;
}

// Formats in a stream of its own, so the flags of the log stream have no influence. The precision
// counts significant digits: one third with 6 gives 0.333333.
std::string General(double value, std::streamsize precision) {
    std::ostringstream out;
    out.precision(precision);
    out << value;
    return out.str();
}

// Unsigned 32-bit sum of the data as little-endian 16-bit words taken from the first even address; a byte
// before that address and a last odd byte count by themselves.
unsigned int Checksum(const unsigned char* data, unsigned int length) {
    unsigned int sum = 0;
    unsigned int i = 0;
    // The start address decides how the bytes pair up. The bytes 01 02 03 at an even address add
    // 0x0201 and 0x03, giving 204 in hex; at an odd address they add 0x01 and 0x0302, giving 303.
    if (length > 0 && (reinterpret_cast<std::uintptr_t>(data) & 1u)) {
        sum += data[0];
        i = 1;
    }
    // Testing i + 1 keeps the second byte of the pair inside the data; a lone last byte is left to
    // the step after the loop.
    for (; i + 1 < length; i += 2)
        sum += static_cast<unsigned int>(data[i]) | (static_cast<unsigned int>(data[i + 1]) << 8);
    if (i < length)
        sum += data[i];
    return sum;
}

std::string ChecksumText(const unsigned char* data, unsigned int length) {
    std::string text = "[sum = ";
    text += Hex(Checksum(data, length));
    text += "] ";
    return text;
}

// A double quote, the text up to its first byte 0 and at most 64 characters, a double quote.
std::string QuotedText(const unsigned char* data, unsigned int length) {
    // The limit counts bytes of the value, before Printable escapes them. The length is tested
    // before the byte is read, so a value of length 0 gives just the two quotes.
    unsigned int n = 0;
    while (n < length && n < 64 && data[n] != 0)
        ++n;
    std::string text(1, '"');
    text += Printable(reinterpret_cast<const char*>(data), n);
    text += '"';
    return text;
}

// UI is left out because ValueText gives it a case of its own, which adds the name of the UID. A
// type that is neither here nor in that switch prints an empty value.
bool IsStringCode(unsigned short code) {
    switch (code) {
    case Code('A', 'E'): case Code('A', 'S'): case Code('C', 'S'): case Code('D', 'A'): case Code('D', 'S'):
    case Code('D', 'T'): case Code('I', 'S'): case Code('L', 'O'): case Code('L', 'T'): case Code('P', 'N'):
    case Code('S', 'H'): case Code('S', 'T'): case Code('T', 'M'): case Code('U', 'T'):
        return true;
    default:
        return false;
    }
}

// A response carries the code of its request with bit 0x8000 set: 0x0020 is the C-Find request and
// 0x8020 its response. The cancel request has no response.
const char* CommandName(unsigned short command) {
    switch (command) {
    case 0x0001: return "C-Store Request";
    case 0x0010: return "C-Get Request";
    case 0x0020: return "C-Find Request";
    case 0x0021: return "C-Move Request";
    case 0x0030: return "C-Echo Request";
    case 0x0100: return "N-EventReport Request";
    case 0x0110: return "N-Get Request";
    case 0x0120: return "N-Set Request";
    case 0x0130: return "N-Action Request";
    case 0x0140: return "N-Create Request";
    case 0x0150: return "N-Delete Request";
    case 0x0FFF: return "C-Cancel Request";
    case 0x8001: return "C-Store Response";
    case 0x8010: return "C-Get Response";
    case 0x8020: return "C-Find Response";
    case 0x8021: return "C-Move Response";
    case 0x8030: return "C-Echo Response";
    case 0x8100: return "N-EventReport Response";
    case 0x8110: return "N-Get Response";
    case 0x8120: return "N-Set Response";
    case 0x8130: return "N-Action Response";
    case 0x8140: return "N-Create Response";
    case 0x8150: return "N-Delete Response";
    default: return "Unrecognized command";
    }
}

const char* StatusText(unsigned short status) {
    // Folds 0xC000 to 0xC0FF into one entry, so 0xC001 reads as "Failed: Unable to process". A
    // code such as 0xC123 is not folded and gets the default text.
    if ((status & 0xFF00) == 0xC000)
        status = 0xC000;
    switch (status) {
    case 0x0000: return "Success";
    case 0x0105: return "No such attribute";
    case 0x0106: return "Invalid attribute value";
    case 0x0107: return "Attribute list error";
    case 0x0110: return "Processing failure";
    case 0x0111: return "Duplicate SOP Instance";
    case 0x0112: return "No such object instance";
    case 0x0113: return "No such event type";
    case 0x0114: return "No such argument";
    case 0x0115: return "Invalid argument value";
    case 0x0116: return "Attribute value out-of-range";
    case 0x0117: return "Invalid UID (encoding rule violation)";
    case 0x0118: return "No such SOP class";
    case 0x0119: return "SOP class - SOP instance mismatch";
    case 0x0120: return "Missing attribute";
    case 0x0121: return "Missing attribute value";
    case 0x0122: return "Refused: SOP class not supported";
    case 0x0210: return "Duplicate invocation";
    case 0x0211: return "Unrecognized operation";
    case 0x0212: return "Mistyped argument";
    case 0x0213: return "Resource limitation";
    case 0xA700: return "Refused: Out of resources.";
    case 0xA701: return "Refused: Unable to calculate number of matches";
    case 0xA702: return "Refused: Unable to perform sub-operations";
    case 0xA801: return "Refused: Move destination unknown";
    case 0xA900: return "Failed: Identifier does not match SOP class.";
    case 0xB000: return "Warning: Sub-operations complete - one or more failures (or warnings)";
    case 0xC000: return "Failed: Unable to process";
    case 0xFE00: return "Cancelled";
    case 0xFF00: return "Pending";
    case 0xFF01: return "Pending (Warning: one or more keys not supported)";
    default: return "Unrecognized status code (check SOP-class specific values in part 4)";
    }
}

// The value text of PrintData. precision is the stream's precision, changed as the value's type asks.
std::string ValueText(unsigned int length, const unsigned char* data, unsigned short code, bool swap,
                      bool textIfPrintable, std::streamsize& precision, char fill, bool (*isDataAlpha)(unsigned int, const unsigned char*)) {
    // Answered before the length is looked at, so a missing value prints "(null)" whatever its
    // type, and the precision stays as it was.
    if (!data)
        return "(null)";
    std::string out;
    // For widths 2 and 4 only. The division drops the bytes left over behind the last whole value,
    // so 5 bytes of width 2 show two values.
    auto unsignedValues = [&](unsigned int width) {
        precision = 6;
        const unsigned int limit = 20;
        const unsigned int count = length / width;
        const unsigned int shown = count < limit ? count : limit;
        for (unsigned int i = 0; i < shown; ++i) {
            unsigned long long v = width == 2 ? Number<unsigned short>(data + 2 * i, swap)
                                              : Number<unsigned int>(data + 4 * i, swap);
            if (i)
                out += ' ';
            out += std::to_string(v);
            // Hex is added only when the element holds at most four values, counting all of them
            // and not just those shown, and only where it differs from the decimal digit. 512
            // alone prints as 512[0x200], 7 as plain 7, and five values print in decimal only.
            if (count <= 4 && v > 9)
                out += "[0x" + Hex(v) + "]";
        }
        if (count > limit)
            out += " ...";
    };
    // With decimals the bytes follow each other without a blank, as in 0x41(65)0x42(66); without
    // them each is followed by a blank, as in 0x41 0x42.
    auto bytes = [&](bool withDecimal, unsigned int limit) {
        precision = 2;
        const unsigned int shown = length < limit ? length : limit;
        for (unsigned int i = 0; i < shown; ++i) {
            out += "0x";
            out += Hex(data[i]);
            if (withDecimal) {
                out += '(';
                out += std::to_string(data[i]);
                out += ')';
            }
            else
                out += ' ';
        }
        if (length > limit)
            out += " ...";
    };
    // Text in quotes when the caller allows it and the data looks printable, else the checksum and
    // the first 20 bytes. Pixel fragments are printed with textIfPrintable 0 and so take the
    // second way.
    auto ob = [&] {
        if (textIfPrintable && isDataAlpha(length, data)) {
            out += QuotedText(data, length);
            return;
        }
        out += ChecksumText(data, length);
        bytes(false, 20);
    };
    // Up to 20 values of width bytes, each formatted and followed by one blank.
    auto each = [&](unsigned int width, auto format) {
        // Bytes behind the last whole value are not shown. The " ..." depends on the full count,
        // so exactly 20 values print without it.
        const unsigned int count = length / width;
        const unsigned int shown = count < 20 ? count : 20;
        for (unsigned int i = 0; i < shown; ++i)
            out += format(data + static_cast<size_t>(width) * i) + " ";
        if (count > 20)
            out += " ...";
    };

    // With no type known, the length picks the form: 2 or 4 bytes are taken as one number, other
    // data as quoted text if it looks printable, else as up to 16 bytes in hex and decimal. Empty
    // data ends in the last branch and prints nothing.
    if (code == 0) {
        if (length == 2)
            unsignedValues(2);
        else if (length == 4)
            unsignedValues(4);
        else if (textIfPrintable && isDataAlpha(length, data))
            out += QuotedText(data, length);
        else
            bytes(true, 16);
        return out;
    }
    if (IsStringCode(code))
        return QuotedText(data, length);
    switch (code) {
    case Code('U', 'I'): {
        out = QuotedText(data, length);
        // Counts with the same bounds as QuotedText, so the dictionary is asked for the UID
        // without its padding. "1.2.840.10008.1.2" is stored in 18 bytes with a closing 0, and 17
        // of them are looked up. A UID the dictionary lacks prints without a name.
        unsigned int n = 0;
        while (n < length && n < 64 && data[n] != 0)
            ++n;
        if (const MUIDDictionaryEntry* entry =
                MUIDDictionary::itsDefaultUIDDictionary.FindUID(RWCString(reinterpret_cast<const char*>(data), n)))
            out += " (" + Printable(entry->GetDescription()) + ")";
        return out;
    }
    case Code('A', 'T'):
        // A tag is two 16-bit numbers, swapped one by one; swapping all four bytes together would
        // exchange group and element. Big-endian 00 08 00 16 prints as (0008, 0016). There is no
        // limit of 20 here, and fewer than four last bytes are left out.
        for (unsigned int i = 0; i + 4 <= length; i += 4) {
            if (i)
                out += ' ';
            out += '(';
            out += Hex4(Number<unsigned short>(data + i, swap));
            out += ", ";
            out += Hex4(Number<unsigned short>(data + i + 2, swap));
            out += ')';
        }
        return out;
    case Code('U', 'S'):
        unsignedValues(2);
        return out;
    case Code('U', 'L'):
        unsignedValues(4);
        return out;
    case Code('S', 'S'):
        precision = 6;
        each(2, [&](const unsigned char* at) { return std::to_string(Number<short>(at, swap)); });
        return out;
    case Code('S', 'L'):
        precision = 6;
        each(4, [&](const unsigned char* at) { return std::to_string(Number<int>(at, swap)); });
        return out;
    case Code('F', 'L'):
        // Uses the precision handed in and leaves it unchanged, so the number of digits depends on
        // what was printed before: 6 after a US value, 4 after an OW one. FD does the same.
        each(4, [&](const unsigned char* at) { return General(Number<float>(at, swap), precision); });
        return out;
    case Code('F', 'D'):
        each(8, [&](const unsigned char* at) { return General(Number<double>(at, swap), precision); });
        return out;
    case Code('O', 'F'):
        out += ChecksumText(data, length);
        precision = 4;
        // Fixed at 4 significant digits, then padded to four characters with the stream's fill
        // character, so 0.5 gets one in front.
        each(4, [&](const unsigned char* at) { return Pad(General(Number<float>(at, swap), 4), 4, fill); });
        return out;
    case Code('O', 'W'):
        out += ChecksumText(data, length);
        precision = 4;
        each(2, [&](const unsigned char* at) { return Pad(std::to_string(Number<unsigned short>(at, swap)), 4, fill); });
        return out;
    case Code('O', 'B'):
        ob();
        return out;
    case Code('U', 'N'):
        // Two or four bytes are first shown as one number, read without swap whatever the byte
        // order. What OB would print then follows, so a reader sees both views of a value whose
        // type is unknown.
        precision = 4;
        if (length == 2)
            out += Pad(std::to_string(Number<unsigned short>(data, false)), 4, fill) + " ";
        else if (length == 4)
            out += Pad(std::to_string(Number<unsigned int>(data, false)), 4, fill) + " ";
        ob();
        return out;
    case Code('S', 'Q'):
        // DumpVR does not print the value of an element that is a SequenceVR, so this text is for
        // direct callers of PrintData and for elements that carry the SQ code without being one.
        return "Sequence Item\n";
    default:
        return out;
    }
}

// What a command element's value means, or nothing.
std::string CommandExplanation(const VR& element, TCEndian::EndianType byteOrder) {
    VRAccessLE little(element);
    VRAccessBE big(element);
    // Both readers are set up on the element and the byte order picks one. The cast gives the two
    // branches their common base type.
    VRAccess& reader = byteOrder == TCEndian::LittleEndian ? static_cast<VRAccess&>(little) : big;
    unsigned short value = 0;
    // Looks at the element number alone, so the caller must have checked that the group is 0000. A
    // value that cannot be read gives no explanation, and the line then ends after the plain
    // value.
    switch (element.GetElement()) {
    case 0x0002:
    case 0x0003: {
        RWCString uid;
        if (!reader.GetString(uid))
            return "";
        if (const MUIDDictionaryEntry* entry = MUIDDictionary::itsDefaultUIDDictionary.FindUID(uid))
            return " (" + Printable(entry->GetDescription()) + ")";
        return "";
    }
    case 0x0100:
        return reader.GetUINT16(value) ? std::string(" (") + CommandName(value) + ")" : "";
    case 0x0800:
        if (!reader.GetUINT16(value))
            return "";
        // Only 0x0101 says that no data set follows; any other value means that one does.
        return value == 0x0101 ? " (no dataset included)" : " (dataset included)";
    case 0x0900:
        return reader.GetUINT16(value) ? std::string(" (") + StatusText(value) + ")" : "";
    default:
        return "";
    }
}

// The type of an element: its own, or the dictionary's when its own is 0 or UN.
unsigned short TypeOf(const VR& element, const MDDEntry* entry) {
    // A type the element states itself wins over the dictionary, except UN, which says no more
    // than 0 does. Without an entry the code comes back as it is, so callers must expect 0.
    unsigned short code = element.GetTypeCode();
    if ((code == 0 || code == kUN) && entry)
        code = entry->GetTypeAsUshort();
    return code;
}

} // namespace

const char* DICOMObjectDumper::StatusText(unsigned short status) {
    // The leading :: picks the free function above. Without it the member would call itself
    // without end.
    return ::StatusText(status);
}

bool DICOMObjectDumper::IsDataAlpha(unsigned int length, const unsigned char* data) {
    // Empty data is not text, so it is never shown as a pair of quotes by the branches that ask
    // here.
    if (length == 0)
        return false;
    // Only the first 256 bytes are tested, so a true answer says nothing about the rest. That
    // covers what QuotedText shows, which is at most 64.
    const unsigned int n = length < 256 ? length : 256;
    for (unsigned int i = 0; i < n; ++i)
        if (!IsAlpha(data[i]))
            return false;
    return true;
}

void DICOMObjectDumper::PrintData(unsigned int length, const void* data, unsigned short typeCode,
                                  TCEndian::EndianType byteOrder, int textIfPrintable) const {
    LogStream* stream = GetStream();
    if (!stream)
        return;
    // ValueText changes this copy, and it is set on the stream after the text is written. It
    // deliberately outlasts the call: a later FL or FD value is formatted with it.
    std::streamsize precision = stream->precision();
    std::string text = ValueText(length, static_cast<const unsigned char*>(data), typeCode,
                                 byteOrder != TCEndian::LittleEndian, textIfPrintable != 0, precision, stream->fill(),
                                 &DICOMObjectDumper::IsDataAlpha);
    *stream << text.c_str();
    stream->precision(precision);
}

void DICOMObjectDumper::DumpVR(const VR& element, const InstanceSpecificDataDictionary& dictionary) const {
    // Takes the byte order from the element itself, while DumpDOInternal passes the one of the
    // object that holds it.
    DumpVR(element, const_cast<VR&>(element).GetDataEndian(), dictionary);
}

void DICOMObjectDumper::DumpVR(const VR& constElement, TCEndian::EndianType byteOrder,
                               const InstanceSpecificDataDictionary& dictionary) const {
    LogStream* stream = GetStream();
    if (!stream)
        return;
    VR& element = const_cast<VR&>(constElement);
    // The entry may be null, for instance for a private element, and each use below allows for
    // that. It supplies the description and, through TypeOf, the type when the element has none.
    const MDDEntry* entry = dictionary.Find(MAttributeTag(element.GetGroup(), element.GetElement()));
    const unsigned short code = TypeOf(element, entry);

    // The head of the line: tag, length and type, then the description. An element of Rows with
    // the value 512 gives a line such as (0028, 0010) 2/US "Rows": 512[0x200].
    std::string line = "(" + Hex4(element.GetGroup()) + ", " + Hex4(element.GetElement()) + ") " +
                       std::to_string(element.GetLength()) + "/";
    if (code != 0) {
        line += Printable(MDDEntry::UShortToTypeString(code)) + " \"";
        if (entry)
            line += Printable(entry->Description());
        else if (InstanceSpecificDataDictionary::IsValidPrivateCreatorAllocation(element))
            line += "Private Creator Allocation";
        line += "\": ";
    } else {
        line += "?? \"\": ";
    }

    // Tested before the branches that print a value, since the bytes of this one are still on the
    // input stream.
    if (element.IsStreamBuffered()) {
        line += "[Data pending on input stream]";
    } else if (EncapsulatedPixelVR* encapsulated = element.GetAsEncapsulatedPixelVR()) {
        *stream << line.c_str();
        // The block ends its lines itself.
        const unsigned int fragments = encapsulated->GetFragmentCount();
        // Without the offset table there is no telling which fragment belongs to which frame, so
        // the fragments are listed in one run.
        if (encapsulated->GetFrameCount() < 1) {
            std::string head = "[Encapsulated Pixel VR containing unknown number of  frames (empty basic offset table) (" +
                               std::to_string(fragments) + " fragment(s))]\n";
            *stream << head.c_str();
            for (unsigned int k = 1; k <= fragments; ++k) {
                // GetFragment counts from 1, while the printed numbers count from 0. The raw data
                // is asked for as OB without the text form, so each fragment shows its checksum
                // and first bytes.
                PixelDataFragment* fragment = encapsulated->GetFragment(k);
                *stream << ("    [Fragment: " + std::to_string(k - 1) + "] Raw Data: ").c_str();
                PrintData(fragment->GetLength(), fragment->GetData(), Code('O', 'B'), TCEndian::LittleEndian, 0);
                *stream << "\n";
            }
        } else {
            const RWTValOrderedVector<int>& starts = encapsulated->GetFrameStartIndices();
            *stream << ("[Encapsulated Pixel VR Containing " + std::to_string(starts.entries()) + " Frame(s)]\n").c_str();
            // The number, from 1, of the next fragment to list. It runs on across the frames, so
            // no fragment is listed twice.
            unsigned int next = 1;
            for (size_t f = 0; f < starts.entries(); ++f) {
                unsigned int n = encapsulated->GetFragmentCount(static_cast<unsigned int>(f));
                // Keeps the frame inside the fragments that exist, whatever count the table leads
                // to. With 5 fragments, next at 4 and a count of 3, the frame gets 5 - 4 + 1 = 2.
                // Once next has passed the last fragment, the remaining frames get 0.
                if (next > fragments)
                    n = 0;
                else if (n > fragments - next + 1)
                    n = fragments - next + 1;
                // Wider than the lengths it adds, so the sum of many large fragments does not wrap
                // at 32 bits.
                unsigned long long bytes = 0;
                for (unsigned int j = 0; j < n; ++j)
                    bytes += encapsulated->GetFragment(next + j)->GetLength();
                // The first index is printed as the table holds it, while the fragments listed
                // below it go by next.
                std::string frameLine = "  [Frame # " + std::to_string(f) + "] First Fragment Index: " +
                                        std::to_string(starts[f]) + ", Fragments in Frame: " + std::to_string(n) +
                                        ", Data Bytes in Frame: " + std::to_string(bytes) + "\n";
                *stream << frameLine.c_str();
                for (unsigned int j = 0; j < n; ++j) {
                    PixelDataFragment* fragment = encapsulated->GetFragment(next + j);
                    *stream << ("    [Frame.Fragment: " + std::to_string(f) + "." + std::to_string(j) + "] Raw Data: ").c_str();
                    PrintData(fragment->GetLength(), fragment->GetData(), Code('O', 'B'), TCEndian::LittleEndian, 0);
                    *stream << "\n";
                }
                next += n;
            }
        }
        // The block has ended its own lines, so the additions and the line end below must not
        // follow.
        return;
    } else if (!element.GetAsSequenceVR()) {
        *stream << line.c_str();
        // The head is already written; from here on the line gathers only what comes after the
        // value. For a sequence this branch is not taken, and the head goes out with the last
        // write.
        line.clear();
        PrintData(element.GetLength(), element.GetData(), code, byteOrder, 1);
    }

    // Only a single tag is named, hence the length of exactly 4. With several tags it would not be
    // clear which one the name belongs to. Tag (0000, 0000) points to nothing and is not looked
    // up.
    if (code == Code('A', 'T') && element.GetLength() == 4 && element.GetData()) {
        const bool swap = byteOrder != TCEndian::LittleEndian;
        MAttributeTag tag(Number<unsigned short>(element.GetData(), swap), Number<unsigned short>(element.GetData() + 2, swap));
        if (tag.GetGroup() != 0 || tag.GetElement() != 0)
            if (const MDDEntry* named = dictionary.Find(tag))
                line += " \"" + Printable(named->Description()) + "\"";
    }
    // The numbers of group 0000 have fixed meanings, so a command field of 1 is followed by
    // (C-Store Request).
    if (element.GetGroup() == 0x0000)
        line += CommandExplanation(element, byteOrder);
    line += "\n";
    *stream << line.c_str();
}

void DICOMObjectDumper::DumpDOInternal(const DICOMObject& object, const char* title, unsigned int indent,
                                       unsigned int depth) const {
    LogStream* stream = GetStream();
    if (!stream)
        return;
    *stream << (Prefix(indent, depth) + "--------- Start of " + title + " ---------\n").c_str();
    // Dictionary and byte order are taken from the object at hand, so on the way down each nested
    // item is printed with its own.
    const InstanceSpecificDataDictionary& dictionary = object.GetDataDictionary();
    const TCEndian::EndianType byteOrder = object.GetEndian();
    DICOMObjectIterator elements(object, ExplicitGroups0To2);
    for (VR* element = elements.First(); element; element = elements.Next()) {
        *stream << Prefix(indent + 1, depth).c_str();
        DumpVR(*element, byteOrder, dictionary);
        // DumpVR has written the line of the sequence itself; what follows lists its items. A
        // sequence without an array keeps just that line.
        const SequenceVR* sequence = static_cast<const VR*>(element)->GetAsSequenceVR();
        if (!sequence || !sequence->GetSequenceArray())
            continue;
        const MDDEntry* entry = dictionary.Find(MAttributeTag(element->GetGroup(), element->GetElement()));
        // The fallback also covers an entry when neither it nor the element gives a type. The name
        // is reused in the titles of the items and in the closing line.
        std::string name = entry && TypeOf(*element, entry) != 0 ? Printable(entry->Description()) : "UNKNOWN Sequence";
        *stream << (Prefix(indent + 1, depth) + "Start of Sequence (" + name + ")\n").c_str();
        const RWTPtrOrderedVector<DICOMDataObject>& items = *sequence->GetSequenceArray();
        for (size_t i = 0; i < items.entries(); ++i) {
            // A null item gets a line of its own instead of being passed over, so the printed
            // numbers stay the positions in the array.
            if (const DICOMDataObject* item = items[i]) {
                std::string itemTitle = "Item " + std::to_string(i) + " of " + name;
                // Items go two indents deeper, as the sequence's own lines already stand one
                // deeper than the object, and one '>' further. The recursion ends at items that
                // hold no sequence.
                DumpDOInternal(*item, itemTitle.c_str(), indent + 2, depth + 1);
            } else {
                *stream << (std::string(2 * static_cast<size_t>(indent + 1), ' ') +
                            "NULL pointer to Embedded DICOM Object (Item " + std::to_string(i) + " of " + name +
                            ") in sequence array\n")
                               .c_str();
            }
        }
        *stream << (Prefix(indent + 1, depth) + "End of Sequence (" + name + ")\n").c_str();
    }
    *stream << (Prefix(indent, depth) + "--------- End of " + title + " ---------\n").c_str();
    // Also reached at the end of every nested item, so a long dump reaches its target piece by
    // piece.
    stream->flush();
}

// This and the next two overloads start the same walk at the outermost level; only the title
// differs.
void DICOMObjectDumper::Dump(const DICOMObject& object) const { DumpDOInternal(object, "DICOM Object", 0, 0); }

void DICOMObjectDumper::Dump(const DICOMDataObject& object) const { DumpDOInternal(object, "DICOM Data Object", 0, 0); }

void DICOMObjectDumper::Dump(const DICOMCommandObject& object) const {
    DumpDOInternal(object, "DICOM Command Object", 0, 0);
}

void DICOMObjectDumper::Dump(const RWCString& fileName) const {
    LogStream* stream = GetStream();
    if (!stream)
        return;
    DICOMDataObject object(TCEndian::LittleEndian);
    // The outcome only selects the message. The object is dumped after a failed load as well,
    // which shows the elements that were read before the failure.
    const int loaded = object.LoadFromFile(fileName.data());
    std::string line = loaded ? "DICOMObjectDumper: Loaded DICOM Object from file \""
                              : "DICOMObjectDumper: Error loading file \"";
    line += Printable(fileName);
    line += "\"\n";
    *stream << line.c_str();
    stream->flush();
    Dump(object);
}
