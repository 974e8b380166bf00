#include "cadtrans/src/Cadtrans.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <type_traits>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/DICOMDataObjectInputStreamVR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/files/Part10FileInputStream.h"
#include "tagcore/files/Part10Header.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/MDDEntry.h"
#include "tagcore/foundation/TCEndian.h"

const char* const Cadtrans::MammographyCADSRStorageUID = "1.2.840.10008.5.1.4.1.1.88.50";

namespace {

constexpr unsigned short Code(char first, char second) { return VR::MakeTypeCode(first, second); }

const char kEndOfLine[] = "\r\n";
const char kUnknownName[] = "UNKNOWN Sequence";
// Texts show at most their first 64 bytes, SS values their first 40.
constexpr unsigned int kTextLimit = 64;
constexpr unsigned int kSSLimit = 40;
// Every walk puts a group-length element ahead of each group.
constexpr GroupLengthEncodingType kWalkEncoding = ExplicitAllGroups;
// The dump is written to its file in pieces of about this size.
constexpr std::size_t kFlushSize = 1 << 16;

// The text of a dump as it is made, handed to its file (when it has one) in pieces, so that a large report
// never sits in memory whole. A write that fails is remembered.
class DumpText {
public:
    explicit DumpText(std::FILE* file = nullptr) : itsFile(file) {}

    std::string& Text() { return itsText; }
    void Append(const char* text) { itsText += text; }
    void Append(const char* text, std::size_t length) { itsText.append(text, length); }
    void Append(char c) { itsText += c; }
    void Append(const RWCString& text) { itsText.append(text.data(), text.length()); }

    // Decimal digits, the same text as "%d", "%u" and "%.0f" give, without printf's machinery.
    template <class T>
    void Number(T value) {
        char digits[400];
        std::to_chars_result end;
        if constexpr (std::is_floating_point_v<T>)
            end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 0);
        else
            end = std::to_chars(digits, digits + sizeof digits, value);
        if (end.ec == std::errc())
            itsText.append(digits, end.ptr);
    }

    // "<" + mark + gggg_eeee with four lower-case hexadecimal digits each (the tag of an E or S element).
    void Tag(const char* mark, unsigned short group, unsigned short element) {
        static const char kHex[] = "0123456789abcdef";
        char text[16];
        std::size_t at = 0;
        for (const char* m = mark; *m; ++m)
            text[at++] = *m;
        for (int shift = 12; shift >= 0; shift -= 4)
            text[at++] = kHex[(group >> shift) & 0xF];
        text[at++] = '_';
        for (int shift = 12; shift >= 0; shift -= 4)
            text[at++] = kHex[(element >> shift) & 0xF];
        itsText.append(text, at);
    }

    // The bytes as XML character data or attribute text: the markup characters as entities, tab, line
    // feed, carriage return and bytes of 0x7F and above as character references (a byte above 0x7F taken as
    // its Latin-1 character), the other control bytes, which XML cannot hold even as references, as
    // references to their control pictures (U+2401 for 0x01 ...). Every other byte stays as it is.
    void Escaped(const unsigned char* text, std::size_t length) {
        std::size_t plain = 0;
        for (std::size_t i = 0; i < length; ++i) {
            unsigned char c = text[i];
            if (c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"')
                continue;
            itsText.append(reinterpret_cast<const char*>(text) + plain, i - plain);
            plain = i + 1;
            switch (c) {
            case '&': Append("&amp;"); break;
            case '<': Append("&lt;"); break;
            case '>': Append("&gt;"); break;
            case '"': Append("&quot;"); break;
            default:
                if (c == '\t' || c == '\n' || c == '\r' || c >= 0x7F) {
                    Append("&#");
                    Number(static_cast<unsigned>(c));
                } else {
                    char picture[8];
                    std::snprintf(picture, sizeof picture, "&#x%X", 0x2400u + c);
                    Append(picture);
                }
                Append(';');
                break;
            }
        }
        itsText.append(reinterpret_cast<const char*>(text) + plain, length - plain);
    }
    void Escaped(const RWCString& text) { Escaped(reinterpret_cast<const unsigned char*>(text.data()), text.length()); }

    // Hands what has been made so far to the file once it is large.
    void Step() {
        if (itsFile && itsText.size() >= kFlushSize)
            Flush();
    }
    void Flush() {
        if (itsFile && !itsText.empty() && std::fwrite(itsText.data(), 1, itsText.size(), itsFile) != itsText.size())
            itsFailed = true;
        itsText.clear();
    }
    // Writes the rest and closes the file; false when any write failed.
    bool Close() {
        Flush();
        bool written = !itsFailed && !std::ferror(itsFile);
        return std::fclose(itsFile) == 0 && written;
    }

private:
    std::FILE* itsFile;
    std::string itsText;
    bool itsFailed = false;
};

bool IsTextCode(unsigned short code) {
    static const unsigned short kTexts[] = {Code('A', 'E'), Code('A', 'S'), Code('C', 'S'), Code('D', 'A'), Code('D', 'S'),
                                            Code('D', 'T'), Code('I', 'S'), Code('L', 'O'), Code('L', 'T'), Code('P', 'N'),
                                            Code('S', 'H'), Code('S', 'T'), Code('T', 'M'), Code('U', 'I'), Code('U', 'T')};
    for (unsigned short text : kTexts)
        if (code == text)
            return true;
    return false;
}

// The count numbers of type T at data, in the given byte order, joined by ":".
template <class T>
void AppendNumbers(DumpText& out, const unsigned char* data, unsigned int count, bool littleEndian) {
    for (unsigned int i = 0; i < count; ++i) {
        T value;
        std::memcpy(&value, data + i * sizeof(T), sizeof(T));
        if (littleEndian != static_cast<bool>(TCEndian::NativeIsLittleEndian()))
            value = TCEndian::SwitchEndian(value);
        if (i)
            out.Append(':');
        if constexpr (std::is_same_v<T, float>)
            out.Number(static_cast<double>(value));
        else
            out.Number(value);
    }
}

void AppendValue(DumpText& out, VR& element, unsigned short code) {
    const unsigned char* data = element.GetData();
    unsigned int length = element.GetLength();
    if (!data || length == VR::UndefinedLength)
        return;
    if (IsTextCode(code)) {
        unsigned int shown = length < kTextLimit ? length : kTextLimit;
        const void* end = std::memchr(data, '\0', shown);
        if (end)
            shown = static_cast<unsigned int>(static_cast<const unsigned char*>(end) - data);
        out.Escaped(data, shown);
        return;
    }
    bool little = element.GetEndian() == TCEndian::LittleEndian;
    if (code == Code('U', 'S') || code == Code('O', 'W'))
        AppendNumbers<unsigned short>(out, data, length / 2, little);
    else if (code == Code('S', 'S'))
        AppendNumbers<short>(out, data, (length < kSSLimit ? length : kSSLimit) / 2, little);
    else if (code == Code('U', 'L'))
        AppendNumbers<unsigned int>(out, data, length / 4, little);
    else if (code == Code('S', 'L'))
        AppendNumbers<int>(out, data, length / 4, little);
    else if (code == Code('F', 'L'))
        AppendNumbers<float>(out, data, length / 4, little);
    else if (code == Code('F', 'D'))
        AppendNumbers<double>(out, data, length / 8, little);
}

// Holds an object's lock for the walk.
class ObjectLock {
public:
    explicit ObjectLock(const DICOMObject& object) : itsObject(object) { itsObject.Lock(); }
    ~ObjectLock() { itsObject.Unlock(); }
    ObjectLock(const ObjectLock&) = delete;
    ObjectLock& operator=(const ObjectLock&) = delete;

private:
    const DICOMObject& itsObject;
};

void AppendElement(VR& element, const InstanceSpecificDataDictionary& dictionary, bool topLevel, DumpText& out);

// The elements of an item or of the meta information, with a group-length element ahead of each group.
void AppendItem(DICOMObject& object, DumpText& out) {
    ObjectLock hold(object);
    const InstanceSpecificDataDictionary& dictionary = object.GetDataDictionary();
    DICOMObjectIterator walk(object, kWalkEncoding);
    for (VR* element = walk.First(); element; element = walk.Next())
        AppendElement(*element, dictionary, false, out);
}

void AppendSequence(SequenceVR& sequence, const RWCString& name, bool topLevel, DumpText& out) {
    out.Tag("<S", sequence.GetGroup(), sequence.GetElement());
    out.Append(" card=\"");
    out.Number(static_cast<int>(sequence.Entries()));
    out.Append("\" name=\"");
    out.Escaped(name);
    out.Append("\">");
    if (topLevel)
        out.Append(kEndOfLine);
    if (RWTPtrOrderedVector<DICOMDataObject>* items = sequence.GetSequenceArray()) {
        for (std::size_t i = 0; i < items->entries(); ++i) {
            DICOMDataObject* item = (*items)(i);
            if (!item)
                continue;
            out.Append("<card number=\"");
            out.Number(static_cast<int>(i + 1));
            out.Append("\">");
            out.Append(kEndOfLine);
            AppendItem(*item, out);
            out.Append("</card>");
            out.Append(kEndOfLine);
            out.Step();
        }
    }
    out.Tag("</S", sequence.GetGroup(), sequence.GetElement());
    out.Append(">");
    out.Append(kEndOfLine);
}

void AppendElement(VR& element, const InstanceSpecificDataDictionary& dictionary, bool topLevel, DumpText& out) {
    const MDDEntry* entry = dictionary.Find(MAttributeTag(element.GetGroup(), element.GetElement()));
    unsigned short code = element.GetTypeCode();
    if ((code == 0 || code == Code('U', 'N')) && entry)
        code = entry->GetTypeAsUshort();
    static const RWCString unknown(kUnknownName);
    const RWCString& name = entry && code != 0 ? entry->Description() : unknown;

    if (element.GetData()) {
        unsigned short shown = code;
        unsigned int length = element.GetLength();
        // An untyped element: nothing at the top level, a 16- or 32-bit number inside items and the meta header.
        if (code == 0)
            shown = topLevel ? 0 : length == 2 ? Code('U', 'S') : length == 4 ? Code('U', 'L') : 0;
        if (shown) {
            out.Tag("<E", element.GetGroup(), element.GetElement());
            out.Append(" len=\"");
            out.Number(static_cast<int>(length));
            out.Append("\" name=\"");
            out.Escaped(name);
            out.Append("\">");
            AppendValue(out, element, shown);
            out.Tag("</E", element.GetGroup(), element.GetElement());
            out.Append('>');
        }
    }
    if (SequenceVR* sequence = element.GetAsSequenceVR())
        AppendSequence(*sequence, name, topLevel, out);
}

std::FILE* OpenOutput(const RWCString& path) {
    RWCString output = path + ".xml";
    // Binary: the dump writes its own CR LF line ends.
    return std::fopen(output.data(), "wb");
}

// An element of the file's top level as the dump shows it: a streamed sequence read into memory, another
// element that is still in the stream (pixel data) read into memory as loading does; null when there is
// nothing to show. Throws what the read throws.
std::unique_ptr<VR> InMemory(std::unique_ptr<VR> element) {
    if (!element->IsStreamBuffered())
        return element;
    if (DICOMDataObjectInputStreamVR* streamed = element->GetAsDICOMDataObjectInputStreamVR())
        return std::unique_ptr<VR>(streamed->GetVR());
    unsigned short group = element->GetGroup();
    unsigned short number = element->GetElement();
    DICOMDataObject scratch;
    scratch.PushReading(element.release());
    return std::unique_ptr<VR>(scratch.RemoveVR(group, number));
}

} // namespace

Cadtrans::Cadtrans() = default;
Cadtrans::~Cadtrans() = default;

bool Cadtrans::IsMGCADSRFile(const RWCString& path) {
    if (path.isNull())
        return false;
    // The whole file is read: a file that cannot be loaded (cut short, say) is no CAD SR file to export.
    DICOMDataObject object(TCEndian::LittleEndian);
    TCResultCode result = TCNoError;
    int systemError = 0;
    if (!object.LoadFromFile(path, result, systemError, 0, 0))
        return false;
    RWCString sopClass;
    if (!object.GetString(0x0008, 0x0016, sopClass))
        return false;
    return sopClass.std() == MammographyCADSRStorageUID;
}

bool Cadtrans::WriteFileAsXML(const RWCString& path) {
    if (!IsMGCADSRFile(path))
        return false;
    std::unique_ptr<Part10FileInputStream> source;
    try {
        source.reset(new Part10FileInputStream(path, 1, 1));
    } catch (...) {
        return false;
    }
    std::FILE* file = OpenOutput(path);
    if (!file) {
        source->Close();
        return false;
    }
    DumpText out(file);
    out.Append("<DICOM-IOD>");
    out.Append(kEndOfLine);
    bool complete = false;
    try {
        if (const Part10Header* header = source->GetPart10Header()) {
            std::unique_ptr<DICOMDataObject> meta(header->AsDICOMDataObject(1));
            if (meta) {
                out.Append("<meta-header>");
                out.Append(kEndOfLine);
                AppendItem(*meta, out);
                out.Append("</meta-header>");
                out.Append(kEndOfLine);
            }
        }
        const TransferSyntaxType* type =
            TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(source->GetTransferSyntaxUID());
        if (type) {
            out.Append("<data-set>");
            out.Append(kEndOfLine);
            // Private creators met at the top level name the private elements that follow them.
            InstanceSpecificDataDictionary dictionary;
            std::unique_ptr<InputTransferSyntax> reader(type->CreateInputTransferSyntax(static_cast<InputStream&>(*source)));
            reader->SetDataDictionary(dictionary);
            while (VR* next = reader->NextVR()) {
                std::unique_ptr<VR> element(next);
                if (InstanceSpecificDataDictionary::IsValidPrivateCreatorAllocation(*element))
                    dictionary.RegisterPrivateCreator(*element);
                element = InMemory(std::move(element));
                if (element)
                    AppendElement(*element, dictionary, true, out);
                out.Step();
            }
            reader.reset();
            out.Append("</data-set>");
            out.Append(kEndOfLine);
        }
        out.Append("</DICOM-IOD>");
        complete = true;
    } catch (...) {
        // Bad input ends the dump where it stands.
    }
    source->Close();
    bool written = out.Close();
    // A dump that could not be finished is not left behind as if it were the file's.
    if (!complete || !written)
        std::remove((path + ".xml").data());
    return complete && written;
}

bool Cadtrans::WriteObjectAsXML(DICOMDataObject& object, const RWCString& path) {
    if (path.isNull())
        return false;
    std::FILE* file = OpenOutput(path);
    if (!file)
        return false;
    DumpText out(file);
    for (const char* line : {"<DICOM-IOD>", "<meta-header>", "</meta-header>", "<data-set>"}) {
        out.Append(line);
        out.Append(kEndOfLine);
    }
    bool complete = false;
    try {
        InstanceSpecificDataDictionary dictionary;
        ObjectLock hold(object);
        DICOMObjectIterator walk(object, kWalkEncoding);
        for (VR* element = walk.First(); element; element = walk.Next()) {
            if (InstanceSpecificDataDictionary::IsValidPrivateCreatorAllocation(*element))
                dictionary.RegisterPrivateCreator(*element);
            if (DICOMDataObjectInputStreamVR* streamed = element->GetAsDICOMDataObjectInputStreamVR()) {
                std::unique_ptr<SequenceVR> sequence(streamed->GetVR());
                if (sequence)
                    AppendElement(*sequence, dictionary, true, out);
            } else {
                AppendElement(*element, dictionary, true, out);
            }
            out.Step();
        }
        out.Append("</data-set>");
        out.Append(kEndOfLine);
        out.Append("</DICOM-IOD>");
        complete = true;
    } catch (...) {
        // A failing walk ends the dump where it stands.
    }
    bool written = out.Close();
    return complete && written;
}

void Cadtrans::WriteDataSet(DICOMObject& object, std::FILE* file) {
    DumpText out(file);
    AppendItem(object, out);
    out.Flush();
}

void Cadtrans::AppendDataSet(DICOMObject& object, std::string& out) {
    DumpText text;
    AppendItem(object, text);
    out += text.Text();
}

void Cadtrans::AppendTopLevelElement(VR& element, const InstanceSpecificDataDictionary& dictionary,
                                     std::string& out) {
    DumpText text;
    AppendElement(element, dictionary, true, text);
    out += text.Text();
}
