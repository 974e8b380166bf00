#include "cadtrans/src/Cadtrans.h"

#include <cstdarg>
#include <cstring>
#include <memory>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/datamodel/VR.h"
#include "tagcore/encoding/DICOMDataObjectInputStreamVR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/Part10FileInputStream.h"
#include "tagcore/encoding/Part10Header.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/encoding/TransferSyntaxType.h"
#include "tagcore/foundation/InstanceSpecificDataDictionary.h"
#include "tagcore/foundation/MDDEntry.h"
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

void Appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Appendf(std::string& out, const char* format, ...) {
    char buffer[128];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (length < 0)
        return;
    if (static_cast<std::size_t>(length) < sizeof buffer) {
        out.append(buffer, static_cast<std::size_t>(length));
        return;
    }
    std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(length) + 1);
    va_start(arguments, format);
    std::vsnprintf(&out[at], static_cast<std::size_t>(length) + 1, format, arguments);
    va_end(arguments);
    out.resize(at + static_cast<std::size_t>(length));
}

// The bytes as XML character data or attribute text: the markup characters as entities, tab, line feed,
// carriage return and bytes of 0x7F and above as character references (a byte above 0x7F taken as its
// Latin-1 character), the other control bytes, which XML cannot hold even as references, as references to
// their control pictures (U+2401 for 0x01 ...). Every other byte stays as it is.
void AppendEscaped(std::string& out, const unsigned char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = text[i];
        switch (c) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"': out += "&quot;"; continue;
        default: break;
        }
        if (c == '\t' || c == '\n' || c == '\r' || c >= 0x7F)
            Appendf(out, "&#%u;", static_cast<unsigned>(c));
        else if (c < 0x20)
            Appendf(out, "&#x%X;", 0x2400u + c);
        else
            out += static_cast<char>(c);
    }
}

void AppendEscaped(std::string& out, const RWCString& text) {
    AppendEscaped(out, reinterpret_cast<const unsigned char*>(text.data()), text.length());
}

bool IsTextCode(unsigned short code) {
    static const unsigned short kTexts[] = {Code('A', 'E'), Code('A', 'S'), Code('C', 'S'), Code('D', 'A'), Code('D', 'S'),
                                            Code('D', 'T'), Code('I', 'S'), Code('L', 'O'), Code('L', 'T'), Code('P', 'N'),
                                            Code('S', 'H'), Code('S', 'T'), Code('T', 'M'), Code('U', 'I'), Code('U', 'T')};
    for (unsigned short text : kTexts)
        if (code == text)
            return true;
    return false;
}

// The count numbers of type T at data, in the given byte order, each formatted and joined by ":".
template <class T, class Show>
void AppendNumbers(std::string& out, const unsigned char* data, unsigned int count, bool littleEndian, Show show) {
    for (unsigned int i = 0; i < count; ++i) {
        T value;
        std::memcpy(&value, data + i * sizeof(T), sizeof(T));
        if (littleEndian != TCEndian::NativeIsLittleEndian())
            value = TCEndian::SwitchEndian(value);
        if (i)
            out += ':';
        show(value);
    }
}

void AppendValue(std::string& out, VR& element, unsigned short code) {
    const unsigned char* data = element.GetData();
    unsigned int length = element.GetLength();
    if (!data || length == VR::UndefinedLength)
        return;
    if (IsTextCode(code)) {
        unsigned int shown = length < kTextLimit ? length : kTextLimit;
        const void* end = std::memchr(data, '\0', shown);
        if (end)
            shown = static_cast<unsigned int>(static_cast<const unsigned char*>(end) - data);
        AppendEscaped(out, data, shown);
        return;
    }
    bool little = element.GetEndian() == TCEndian::LittleEndian;
    if (code == Code('U', 'S') || code == Code('O', 'W')) {
        AppendNumbers<unsigned short>(out, data, length / 2, little,
                                      [&](unsigned short v) { Appendf(out, "%u", static_cast<unsigned>(v)); });
    } else if (code == Code('S', 'S')) {
        unsigned int used = length < kSSLimit ? length : kSSLimit;
        AppendNumbers<short>(out, data, used / 2, little, [&](short v) { Appendf(out, "%d", static_cast<int>(v)); });
    } else if (code == Code('U', 'L')) {
        AppendNumbers<unsigned int>(out, data, length / 4, little, [&](unsigned int v) { Appendf(out, "%u", v); });
    } else if (code == Code('S', 'L')) {
        AppendNumbers<int>(out, data, length / 4, little, [&](int v) { Appendf(out, "%d", v); });
    } else if (code == Code('F', 'L')) {
        AppendNumbers<float>(out, data, length / 4, little,
                             [&](float v) { Appendf(out, "%.0f", static_cast<double>(v)); });
    } else if (code == Code('F', 'D')) {
        AppendNumbers<double>(out, data, length / 8, little, [&](double v) { Appendf(out, "%.0f", v); });
    }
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

void AppendElement(VR& element, const InstanceSpecificDataDictionary& dictionary, bool topLevel, std::string& out);

void AppendSequence(SequenceVR& sequence, const RWCString& name, bool topLevel, std::string& out) {
    Appendf(out, "<S%04x_%04x card=\"%d\" name=\"", sequence.GetGroup(), sequence.GetElement(),
            static_cast<int>(sequence.Entries()));
    AppendEscaped(out, name);
    out += "\">";
    if (topLevel)
        out += kEndOfLine;
    if (RWTPtrOrderedVector<DICOMDataObject>* items = sequence.GetSequenceArray()) {
        for (std::size_t i = 0; i < items->entries(); ++i) {
            DICOMDataObject* item = (*items)(i);
            if (!item)
                continue;
            Appendf(out, "<card number=\"%d\">%s", static_cast<int>(i + 1), kEndOfLine);
            Cadtrans::AppendDataSet(*item, out);
            Appendf(out, "</card>%s", kEndOfLine);
        }
    }
    Appendf(out, "</S%04x_%04x>%s", sequence.GetGroup(), sequence.GetElement(), kEndOfLine);
}

void AppendElement(VR& element, const InstanceSpecificDataDictionary& dictionary, bool topLevel, std::string& out) {
    const MDDEntry* entry = dictionary.Find(MAttributeTag(element.GetGroup(), element.GetElement()));
    unsigned short code = element.GetTypeCode();
    if ((code == 0 || code == Code('U', 'N')) && entry)
        code = entry->GetTypeAsUshort();
    const RWCString name = entry && code != 0 ? entry->Description() : RWCString(kUnknownName);

    if (element.GetData()) {
        unsigned short shown = code;
        unsigned int length = element.GetLength();
        // An untyped element: nothing at the top level, a 16- or 32-bit number inside items and the meta header.
        if (code == 0)
            shown = topLevel ? 0 : length == 2 ? Code('U', 'S') : length == 4 ? Code('U', 'L') : 0;
        if (shown) {
            Appendf(out, "<E%04x_%04x len=\"%d\" name=\"", element.GetGroup(), element.GetElement(),
                    static_cast<int>(length));
            AppendEscaped(out, name);
            out += "\">";
            AppendValue(out, element, shown);
            Appendf(out, "</E%04x_%04x>", element.GetGroup(), element.GetElement());
        }
    }
    if (SequenceVR* sequence = element.GetAsSequenceVR())
        AppendSequence(*sequence, name, topLevel, out);
}

// Writes what has been made so far; false when the file refused it.
bool Flush(std::string& out, std::FILE* file) {
    bool written = out.empty() || std::fwrite(out.data(), 1, out.size(), file) == out.size();
    out.clear();
    return written;
}

bool Close(std::string& out, std::FILE* file) {
    bool written = Flush(out, file);
    return std::fclose(file) == 0 && written;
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
    // Read only as far as the SOP Class UID: a file cut short after it is still recognised, and its dump ends
    // where its data ends.
    DICOMDataObject object(TCEndian::LittleEndian);
    TCResultCode result = TCNoError;
    int systemError = 0;
    if (!object.LoadFromFile(path, result, systemError, 0x0008, 0x0017))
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
    std::string out = "<DICOM-IOD>";
    out += kEndOfLine;
    bool complete = false;
    try {
        if (const Part10Header* header = source->GetPart10Header()) {
            std::unique_ptr<DICOMDataObject> meta(header->AsDICOMDataObject(1));
            if (meta) {
                Appendf(out, "<meta-header>%s", kEndOfLine);
                AppendDataSet(*meta, out);
                Appendf(out, "</meta-header>%s", kEndOfLine);
            }
        }
        const TransferSyntaxType* type =
            TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(source->GetTransferSyntaxUID());
        if (type) {
            Appendf(out, "<data-set>%s", kEndOfLine);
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
                    AppendTopLevelElement(*element, dictionary, out);
                if (out.size() >= kFlushSize)
                    Flush(out, file);
            }
            reader.reset();
            Appendf(out, "</data-set>%s", kEndOfLine);
        }
        out += "</DICOM-IOD>";
        complete = true;
    } catch (...) {
        // Bad input ends the dump where it stands.
    }
    source->Close();
    bool written = Close(out, file);
    return complete && written;
}

bool Cadtrans::WriteObjectAsXML(DICOMDataObject& object, const RWCString& path) {
    if (path.isNull())
        return false;
    std::FILE* file = OpenOutput(path);
    if (!file)
        return false;
    std::string out;
    Appendf(out, "<DICOM-IOD>%s<meta-header>%s</meta-header>%s<data-set>%s", kEndOfLine, kEndOfLine, kEndOfLine,
            kEndOfLine);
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
                    AppendTopLevelElement(*sequence, dictionary, out);
            } else {
                AppendTopLevelElement(*element, dictionary, out);
            }
            if (out.size() >= kFlushSize)
                Flush(out, file);
        }
        Appendf(out, "</data-set>%s</DICOM-IOD>", kEndOfLine);
        complete = true;
    } catch (...) {
        // A failing walk ends the dump where it stands.
    }
    bool written = Close(out, file);
    return complete && written;
}

void Cadtrans::WriteDataSet(DICOMObject& object, std::FILE* file) {
    std::string out;
    AppendDataSet(object, out);
    Flush(out, file);
}

void Cadtrans::AppendDataSet(DICOMObject& object, std::string& out) {
    ObjectLock hold(object);
    const InstanceSpecificDataDictionary& dictionary = object.GetDataDictionary();
    DICOMObjectIterator walk(object, kWalkEncoding);
    for (VR* element = walk.First(); element; element = walk.Next())
        AppendElement(*element, dictionary, false, out);
}

void Cadtrans::AppendTopLevelElement(VR& element, const InstanceSpecificDataDictionary& dictionary,
                                     std::string& out) {
    AppendElement(element, dictionary, true, out);
}
