#include "modulon/framework/ContainerIO.h"

#include "modulon/framework/ContainerUtils.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/MDDEntry.h"
#include "tagcore/encoding/ExplicitOutputTransferSyntax.h"
#include "tagcore/foundation/BadAllocException.h"
#include "tagcore/foundation/ByteReversal.h"
#include "tagcore/foundation/TCRuntimeException.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/foundation/VRTypingError.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <type_traits>
#include <vector>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

constexpr unsigned short Code(const char* vr) { return static_cast<unsigned short>((vr[0] << 8) | vr[1]); }

// How a reader of binary numbers of type N takes an element of the given value representation: its bytes
// (the number's own representations of that width - US, SS, OW, OB and AT words; UL, SL and OL longs; FL
// and OF floats - and UN or untyped elements), its text (IS and DS, converted), or not at all.
enum class Taken { Bytes, Text, Refused };

template <class N> Taken TakenAs(unsigned short type) {
    if (type == 0 || type == Code("UN"))
        return Taken::Bytes;
    if (type == Code("IS") || type == Code("DS"))
        return Taken::Text;
    static const char* const floats[] = {"FL", "OF", nullptr};
    static const char* const words[] = {"US", "SS", "OW", "OB", "AT", nullptr};
    static const char* const longs[] = {"UL", "SL", "OL", nullptr};
    const char* const* own = std::is_floating_point_v<N> ? floats : sizeof(N) == 2 ? words : longs;
    for (; *own; ++own)
        if (type == Code(*own))
            return Taken::Bytes;
    return Taken::Refused;
}

template <class N> const char* TypeName() {
    if constexpr (std::is_floating_point_v<N>)
        return "FLOAT32";
    else if constexpr (sizeof(N) == 2)
        return std::is_signed_v<N> ? "INT16" : "UINT16";
    else
        return std::is_signed_v<N> ? "INT32" : "UINT32";
}

// The numbers of an IS or DS text as values of N: false when the text holds none or a number N cannot
// hold (a fraction or an out-of-range number for an integer type).
template <class N> bool NumbersFromText(const char* text, unsigned length, std::vector<N>& out) {
    double* values = nullptr;
    unsigned count = 0;
    if (!ContainerUtils::parseDSToArray(text, length, values, count) || count == 0) {
        delete[] values;
        return false;
    }
    std::unique_ptr<double[]> owned(values);
    for (unsigned i = 0; i < count; ++i) {
        const double v = values[i];
        if constexpr (!std::is_floating_point_v<N>) {
            if (v != static_cast<double>(static_cast<long long>(v)) ||
                v < static_cast<double>(std::numeric_limits<N>::min()) ||
                v > static_cast<double>(std::numeric_limits<N>::max()))
                return false;
        }
        out.push_back(static_cast<N>(v));
    }
    return true;
}

// The element of a binary-number reader of type N, checked: null when it holds no value the reader can
// use, among them a value whose representation holds neither the number's bytes nor a number text (left
// out, and the refusal logged). text is set when the value is an IS or DS text.
template <class N>
const VR* CheckedNumbers(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, bool& text) {
    const VR* found = dataSet.GetVR(group, element);
    if (!found)
        return nullptr;
    const Taken taken = TakenAs<N>(found->GetTypeCode());
    if (taken == Taken::Refused) {
        const VRTypingError refusal("ContainerIO: reading binary numbers", group, element, TypeName<N>(),
                                    found->GetTypeCode());
        startentry(gTCErrorLog);
        gTCErrorLog << refusal.ToString().data();
        endentry(gTCErrorLog);
        return nullptr;
    }
    text = taken == Taken::Text;
    return found;
}

// One number of exactly sizeof(N) value bytes, in the byte order the element records for them (a data
// set loaded from a big-endian file may hold big-endian elements in an object of the other order), or the
// single number of an IS or DS text.
template <class N>
bool readNumber(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, N& value) {
    bool text = false;
    if (!CheckedNumbers<N>(dataSet, group, element, text))
        return false;
    unsigned length = 0;
    const char* bytes = ContainerIO::rawValue(dataSet, group, element, length);
    if (text) {
        std::vector<N> numbers;
        if (!bytes || !NumbersFromText(bytes, length, numbers) || numbers.size() != 1)
            return false;
        value = numbers[0];
        return true;
    }
    if (!bytes || length != sizeof(N))
        return false;
    N read;
    std::memcpy(&read, bytes, sizeof(N));
    value = dataSet.GetVR(group, element)->GetEndian() == TCEndian::itsNativeEndian ? read : TCEndian::SwitchEndian(read);
    return true;
}

// The 2- or 4-byte values (words, floats, signed longs) of a value whose bytes are in the given byte
// order, in host order.
template <class T>
void ValuesFrom(const unsigned char* bytes, unsigned count, TCEndian::EndianType order, T* values) {
    std::memcpy(values, bytes, static_cast<size_t>(count) * sizeof(T));
    if (order != TCEndian::itsNativeEndian)
        ReverseNumbers(reinterpret_cast<unsigned char*>(values), count, sizeof(T));
}

// A new block of `count` 16-bit words holding the value's `length` bytes (at most 2 * count), in host order;
// a byte the value does not fill is 0.
unsigned short* WordsFrom(const char* bytes, unsigned length, unsigned count, TCEndian::EndianType order) {
    unsigned short* words = new unsigned short[count];
    words[count - 1] = 0;
    std::memcpy(words, bytes, length);
    if (order != TCEndian::itsNativeEndian)
        ReverseNumbers(reinterpret_cast<unsigned char*>(words), count, 2);
    return words;
}

// Every value of sizeof(T) bytes of the element into the array, setting the flag. A value whose length
// is 0 or not a whole number of values, of undefined length, or whose bytes are not in memory is absent,
// and nothing is allocated for it.
template <class T>
void ReadValues(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                ContainerArray<T>& values, ContainerBit present) {
    bool text = false;
    if (!CheckedNumbers<T>(dataSet, group, element, text))
        return;
    unsigned length = 0;
    const char* bytes = ContainerIO::rawValue(dataSet, group, element, length);
    if (text) {
        std::vector<T> numbers;
        if (!bytes || !NumbersFromText(bytes, length, numbers))
            return;
        values.adopt(ContainerUtils::copyArray(numbers.data(), static_cast<unsigned>(numbers.size())),
                     static_cast<unsigned>(numbers.size()));
        present.set();
        return;
    }
    if (!bytes || length == 0 || length % sizeof(T) != 0)
        return;
    const unsigned count = static_cast<unsigned>(length / sizeof(T));
    T* read = new T[count];
    ValuesFrom(reinterpret_cast<const unsigned char*>(bytes), count, dataSet.GetVR(group, element)->GetEndian(), read);
    values.adopt(read, count);
    present.set();
}

// A copy of the value's bytes, with their count in length; null when the value is empty, of undefined
// length or not in memory (nothing is allocated for it then).
unsigned char* ByteCopy(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, unsigned& length) {
    const char* bytes = ContainerIO::rawValue(dataSet, group, element, length);
    if (!bytes || length == 0)
        return nullptr;
    return ContainerUtils::copyArray(reinterpret_cast<const unsigned char*>(bytes), length);
}

// The element's value representation as two letters; empty for an untyped element.
RWCString TypeCodeOf(const VR& element) {
    const unsigned short type = element.GetTypeCode();
    return type ? MDDEntry::UShortToTypeString(type) : RWCString();
}

// An element of 2- or 4-byte values (words, floats, signed longs), built in the data set's byte order and
// recorded so, typed by the data set's dictionary without a check (UN for a tag it does not know). The
// values go straight into the element's own value, swapped on the way for a big-endian data set: one
// copy, however large the data.
template <class T>
void FillValues(VR& made, const T* values, unsigned count, TCEndian::EndianType order) {
    if (!values || count == 0)
        return;
    const size_t bytes = static_cast<size_t>(count) * sizeof(T);
    if (bytes >= VR::UndefinedLength)
        throw BadAllocException(VR::UndefinedLength);
    unsigned char* out = made.AllocateData(static_cast<unsigned>(bytes));
    made.SetLength(static_cast<unsigned>(bytes));
    std::memcpy(out, values, bytes);
    if (order != TCEndian::itsNativeEndian)
        ReverseNumbers(out, count, sizeof(T));
}

template <class T>
std::unique_ptr<VR> ValuesElement(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                                  const T* values, unsigned count) {
    const TCEndian::EndianType order = dataSet.GetEndian();
    std::unique_ptr<VR> made(new VR(group, element, order, VR::itsDefaultMemoryAllocater));
    dataSet.GetDataDictionary().TypeVR(*made);
    FillValues(*made, values, count, order);
    return made;
}

// The tag of the private element the creator's block of the data set holds for the element byte; false
// when the creator holds no block in the group or the block lacks the element.
bool FindPrivate(const DICOMDataObject& dataSet, const ContainerIO::PrivateTag& tag, unsigned short& element) {
    const VR* found = dataSet.GetVR(RWCString(tag.creator), tag.elementByte, tag.group);
    if (!found)
        return false;
    element = found->GetElement();
    return true;
}

// Places a private element the factory made in the creator's block; an element the data set refuses (no
// free block is left in the group) is an error of the save, not a value silently lost.
void PlacePrivate(DICOMDataObject& dataSet, const ContainerIO::PrivateTag& tag, VR* element) {
    if (dataSet.ReplaceVR(RWCString(tag.creator), element))
        return;
    char where[160];
    std::snprintf(where, sizeof where,
                  "Unable to save private attribute (%04X,xx%02X) of creator \"%s\": the data set has no free "
                  "private block for the creator in group %04X",
                  tag.group, tag.elementByte, tag.creator, tag.group);
    throw TCRuntimeException(where);
}

// The value representation an ambiguous attribute is written as: its code when it names one of the kind's
// representations (`types`, as the message lists them), or UN. Otherwise the element cannot be written:
// TCRuntimeException naming the attribute, its representations and its code member.
unsigned short TypeFromCode(const RWCString& code, const char* name, std::initializer_list<unsigned short> types) {
    const unsigned short type = code.length() == 2 ? MDDEntry::TypeStringToUShort(code) : 0;
    if (type != 0 && (type == MVRFactoryBase::kUN || std::find(types.begin(), types.end(), type) != types.end()))
        return type;
    std::string message = "Unable to create VR for element ";
    message += name;
    message += " due to ambiguous type (";
    for (const unsigned short* t = types.begin(); t != types.end(); ++t) {
        if (t != types.begin())
            message += "_OR_";
        message += MDDEntry::UShortToTypeString(*t).std();
    }
    message += code.isNull() ? ") and unset member its" : ") and invalid member its";
    message += name;
    message += "ElementActualDataTypeCode";
    if (!code.isNull()) {
        message += ' ';
        message += ContainerUtils::escapeString(code, true).std();
    }
    throw TCRuntimeException(message.c_str());
}

// A number text element parsed by `parse` (first value or every value): false when the element is missing,
// is not a text, or does not parse.
template <class... Out>
bool ParseText(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
               int (*parse)(const char*, unsigned, Out&...), Out&... out) {
    unsigned length = 0;
    const char* text = ContainerIO::numberText(dataSet, group, element, length);
    return text && parse(text, length, out...);
}

// The first value of a number text element into `value`, setting the flag; no element leaves both alone.
template <class N>
void ReadFirst(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, N& value,
               ContainerBit present, int (*parse)(const char*, unsigned, N&)) {
    if (!dataSet.GetVR(group, element))
        return;
    value = 0;
    if (ParseText(dataSet, group, element, parse, value))
        present.set();
}

// Every value of a number text element into the array, setting the flag; no element leaves both alone.
template <class N>
void ReadAll(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, ContainerArray<N>& values,
             ContainerBit present, int (*parse)(const char*, unsigned, N*&, unsigned&)) {
    if (!dataSet.GetVR(group, element))
        return;
    N* read = nullptr;
    unsigned count = 0;
    const bool parsed = ParseText(dataSet, group, element, parse, read, count);
    values.adopt(read, count);
    if (parsed)
        present.set();
}

// The writers' rule for an attribute: present, the element `make` builds; absent, an element without
// value when it is written always, else nothing.
template <class Make>
void WritePresent(DICOMDataObject& dataSet, unsigned short group, unsigned short element, bool present, bool always,
                  Make make) {
    if (present)
        make();
    else if (always)
        ContainerIO::writeEmpty(dataSet, group, element);
}

// Bytes (a ContainerArray or a ContainerDataArray of unsigned char) as the dictionary types them: OB, OF, OW
// or UN; absent as WritePresent says.
template <class Bytes>
void WriteBytesOf(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                  unsigned short element, const Bytes& bytes, bool present, bool always) {
    WritePresent(dataSet, group, element, present, always, [&] {
        ContainerIO::put(dataSet, factory.InternalGetVR(group, element, bytes.data(),
                                                        bytes.data() ? bytes.length() : 0, '\0', nullptr));
    });
}

}  // namespace

const char* ContainerIO::rawValue(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                                  unsigned& length) {
    length = 0;
    const VR* found = dataSet.GetVR(group, element);
    if (!found)
        return nullptr;
    unsigned n = found->GetLength();
    if (n == 0)
        return "";
    if (!found->GetData() || n == VR::UndefinedLength)
        return nullptr;
    length = n;
    return reinterpret_cast<const char*>(found->GetData());
}

bool ContainerIO::readText(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                           RWCString& value) {
    return dataSet.GetString(group, element, value) != 0;
}

void ContainerIO::readText(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                           RWCString& value, ContainerBit present) {
    if (dataSet.GetString(group, element, value))
        present.set();
}

void ContainerIO::readTexts(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                            RWTValOrderedVector<RWCString>& values, ContainerBit present) {
    RWCString text;
    if (!dataSet.GetString(group, element, text))
        return;
    splitTexts(text, values);
    present.set();
}

void ContainerIO::assignTexts(RWTValOrderedVector<RWCString>& target, const RWTValOrderedVector<RWCString>& source) {
    if (&target == &source)
        return;
    target = source;
    target.resize(source.capacity());
}

void ContainerIO::splitTexts(const RWCString& text, RWTValOrderedVector<RWCString>& values) {
    if (text.isNull())
        return;
    const char* data = text.data();
    const size_t length = text.length();
    size_t separators = 0;
    for (size_t i = 0; i < length; ++i)
        separators += data[i] == '\\';
    values.resize(values.entries() + separators + 1);
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i) {
        if (i == length || data[i] == '\\') {
            values.append(RWCString(data + start, i - start));
            start = i + 1;
        }
    }
}

const char* ContainerIO::numberText(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                                    unsigned& length) {
    const char* text = rawValue(dataSet, group, element, length);
    if (!text)
        return nullptr;
    const unsigned short type = dataSet.GetVR(group, element)->GetTypeCode();
    if (type != 0 && !MVRFactoryBase::AcceptsString(type)) {
        length = 0;
        return nullptr;
    }
    return text;
}

bool ContainerIO::readIS(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, int& value) {
    return ParseText(dataSet, group, element, ContainerUtils::parseIS, value);
}

void ContainerIO::readIS(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, int& value,
                         ContainerBit present) {
    ReadFirst(dataSet, group, element, value, present, ContainerUtils::parseIS);
}

bool ContainerIO::readDS(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                         double& value) {
    return ParseText(dataSet, group, element, ContainerUtils::parseDS, value);
}

void ContainerIO::readDS(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, double& value,
                         ContainerBit present) {
    ReadFirst(dataSet, group, element, value, present, ContainerUtils::parseDS);
}

bool ContainerIO::readISArray(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                              int*& values, unsigned& count) {
    values = nullptr;
    count = 0;
    return ParseText(dataSet, group, element, ContainerUtils::parseISToArray, values, count);
}

bool ContainerIO::readDSArray(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                              double*& values, unsigned& count) {
    values = nullptr;
    count = 0;
    return ParseText(dataSet, group, element, ContainerUtils::parseDSToArray, values, count);
}

void ContainerIO::readDSArray(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                              ContainerArray<double>& values, ContainerBit present) {
    ReadAll(dataSet, group, element, values, present, ContainerUtils::parseDSToArray);
}

void ContainerIO::readUS(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                         unsigned short& value, ContainerBit present) {
    if (readNumber(dataSet, group, element, value))
        present.set();
}

void ContainerIO::readUL(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                         unsigned int& value, ContainerBit present) {
    if (readNumber(dataSet, group, element, value))
        present.set();
}

void ContainerIO::readTypedUS(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                              unsigned short& value, RWCString& code, ContainerBit present) {
    if (!readNumber(dataSet, group, element, value))
        return;
    present.set();
    code = TypeCodeOf(*dataSet.GetVR(group, element));
}

void ContainerIO::readWords(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                            ContainerArray<unsigned short>& values, ContainerBit present) {
    ReadValues(dataSet, group, element, values, present);
}

void ContainerIO::readBytes(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                            ContainerArray<unsigned char>& values, ContainerBit present) {
    unsigned length = 0;
    if (unsigned char* copy = ByteCopy(dataSet, group, element, length)) {
        values.adopt(copy, length);
        present.set();
    }
}

void ContainerIO::readISArray(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                              ContainerArray<int>& values, ContainerBit present) {
    ReadAll(dataSet, group, element, values, present, ContainerUtils::parseISToArray);
}

void ContainerIO::readTypedWords(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                                 ContainerArray<unsigned short>& values, RWCString& code, ContainerBit present) {
    const VR* found = dataSet.GetVR(group, element);
    if (!found)
        return;
    code = TypeCodeOf(*found);
    readWords(dataSet, group, element, values, present);
}

void ContainerIO::readWordData(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                               ContainerDataArray<unsigned short>& data, ContainerBit present) {
    unsigned length = 0;
    const char* bytes = rawValue(dataSet, group, element, length);
    if (!bytes || length == 0)
        return;
    // Every byte is kept: an odd count fills the low-address byte of one more word, whose other byte is 0.
    const unsigned count = ContainerDataArray<unsigned short>::ValuesFor(length);
    data.take(WordsFrom(bytes, length, count, dataSet.GetVR(group, element)->GetEndian()), length);
    present.set();
}

void ContainerIO::readByteData(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                               ContainerDataArray<unsigned char>& data, ContainerBit present) {
    unsigned length = 0;
    if (unsigned char* copy = ByteCopy(dataSet, group, element, length)) {
        data.take(copy, length);
        present.set();
    }
}

void ContainerIO::readPixelData(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                                ContainerDataArray<unsigned char>& data, RWCString& code, ContainerBit present) {
    VR* found = dataSet.GetVR(group, element);
    if (!found)
        return;
    code = TypeCodeOf(*found);
    // Encapsulated pixel data has no value bytes of its own, only fragments: absent.
    if (found->GetAsEncapsulatedPixelVR())
        return;
    unsigned length = 0;
    unsigned char* copy = ByteCopy(dataSet, group, element, length);
    if (!copy)
        return;
    // 16-bit pixel data in the machine's byte order, as a caller reads the pixels.
    if (found->GetDataPrimitiveSize() == 2 && found->GetEndian() != TCEndian::itsNativeEndian)
        ReverseNumbers(copy, length / 2, 2);
    data.take(copy, length);
    present.set();
}

void ContainerIO::readTitle(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                            AETitle& value, ContainerBit present) {
    RWCString text;
    if (!dataSet.GetString(group, element, text))
        return;
    value.Set(text);
    present.set();
}

void ContainerIO::writeText(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                            unsigned short element, const RWCString& value) {
    put(dataSet, factory.GetVR(group, element, value, ' '));
}

void ContainerIO::writeText(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                            unsigned short element, const RWCString& value, bool present, bool always) {
    WritePresent(dataSet, group, element, present, always, [&] { writeText(dataSet, factory, group, element, value); });
}

void ContainerIO::writeTexts(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                             unsigned short element, const RWTValOrderedVector<RWCString>& values, bool present,
                             bool always) {
    WritePresent(dataSet, group, element, present, always,
                 [&] { put(dataSet, factory.InternalGetVR(group, element, values, ' ', nullptr)); });
}

void ContainerIO::writeEmpty(DICOMDataObject& dataSet, unsigned short group, unsigned short element) {
    std::unique_ptr<VR> empty(new VR(group, element, dataSet.GetEndian(), VR::itsDefaultMemoryAllocater));
    dataSet.GetDataDictionary().TypeVR(*empty);
    dataSet.ReplaceVR(empty.release());
}

void ContainerIO::writeIS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                          unsigned short element, const int* values, unsigned count) {
    writeText(dataSet, factory, group, element, ContainerUtils::INT32ArrayToIS(values, count));
}

void ContainerIO::writeIS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                          unsigned short element, int value, bool present, bool always) {
    WritePresent(dataSet, group, element, present, always, [&] { writeIS(dataSet, factory, group, element, &value, 1); });
}

void ContainerIO::writeDS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                          unsigned short element, const double* values, unsigned count) {
    writeText(dataSet, factory, group, element, ContainerUtils::doubleArrayToDS(values, count));
}

void ContainerIO::writeDS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                          unsigned short element, double value, bool present, bool always) {
    WritePresent(dataSet, group, element, present, always, [&] { writeDS(dataSet, factory, group, element, &value, 1); });
}

void ContainerIO::writeDS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                          unsigned short element, const ContainerArray<double>& values, bool present, bool always) {
    WritePresent(dataSet, group, element, present, always,
                 [&] { writeDS(dataSet, factory, group, element, values.data(), values.length()); });
}

void ContainerIO::writeUS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                          unsigned short element, unsigned short value, bool present, bool always) {
    WritePresent(dataSet, group, element, present, always,
                 [&] { put(dataSet, factory.InternalGetVR(group, element, value, nullptr)); });
}

void ContainerIO::writeUL(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                          unsigned short element, unsigned int value, bool present, bool always) {
    WritePresent(dataSet, group, element, present, always,
                 [&] { put(dataSet, factory.InternalGetVR(group, element, value, nullptr)); });
}

void ContainerIO::writeTypedUS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                               unsigned short element, unsigned short value, const RWCString& code, bool present,
                               bool always) {
    const unsigned short kUS = MVRFactoryBase::kUS;
    const unsigned short kSS = MVRFactoryBase::kSS;
    const unsigned short typed = MDDEntry::TypeStringToUShort(code);
    if (!present || (typed != kUS && typed != kSS)) {
        writeUS(dataSet, factory, group, element, value, present, always);
        return;
    }
    // The untyped 16-bit form, then the dictionary's type checked here: a signed value stays signed
    // where the dictionary names only one of the two (US or SS).
    const MVRFactory<VR> untyped(factory.GetEndian(), VR::itsDefaultMemoryAllocater, VR::itsDefaultMemoryAllocater, 0);
    std::unique_ptr<VR> made(untyped.InternalGetVR(group, element, value, nullptr));
    if (factory.IsTyping() && factory.GetDataDictionary().TypeVR(*made)) {
        const unsigned short dictionary = made->GetTypeCode();
        if (dictionary != kUS && dictionary != kSS && dictionary != MVRFactoryBase::kUN)
            throw VRTypingError("MVRFactory<VRType>::InternalGetVR(UINT16, UINT16, UINT16)", group, element, "UINT16",
                                dictionary);
    }
    made->SetTypeCode(typed);
    dataSet.ReplaceVR(made.release());
}

void ContainerIO::writeWords(DICOMDataObject& dataSet, const MVRFactory<VR>& /*factory*/, unsigned short group,
                             unsigned short element, const ContainerArray<unsigned short>& values, bool present,
                             bool always) {
    WritePresent(dataSet, group, element, present, always, [&] { writeWords(dataSet, group, element, values); });
}

void ContainerIO::writeWords(DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                             const ContainerArray<unsigned short>& values) {
    dataSet.ReplaceVR(ValuesElement(dataSet, group, element, values.data(), values.length()).release());
}

void ContainerIO::writeBytes(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                             unsigned short element, const ContainerArray<unsigned char>& values, bool present,
                             bool always) {
    WriteBytesOf(dataSet, factory, group, element, values, present, always);
}

void ContainerIO::writeIS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                          unsigned short element, const ContainerArray<int>& values, bool present, bool always) {
    WritePresent(dataSet, group, element, present, always,
                 [&] { writeIS(dataSet, factory, group, element, values.data(), values.length()); });
}

void ContainerIO::writeTypedWords(DICOMDataObject& dataSet, const MVRFactory<VR>& /*factory*/, unsigned short group,
                                  unsigned short element, const ContainerArray<unsigned short>& values,
                                  const RWCString& code, const char* name, bool present, bool always) {
    WritePresent(dataSet, group, element, present, always, [&] {
        const unsigned short type = TypeFromCode(code, name, {MVRFactoryBase::kUS, MVRFactoryBase::kSS});
        std::unique_ptr<VR> made = ValuesElement(dataSet, group, element, values.data(), values.length());
        made->SetTypeCode(type);
        dataSet.ReplaceVR(made.release());
    });
}

void ContainerIO::writeWordData(DICOMDataObject& dataSet, const MVRFactory<VR>& /*factory*/, unsigned short group,
                                unsigned short element, const ContainerDataArray<unsigned short>& data, bool present,
                                bool always) {
    WritePresent(dataSet, group, element, present, always, [&] {
        dataSet.ReplaceVR(ValuesElement(dataSet, group, element, data.data(), data.values()).release());
    });
}

void ContainerIO::writeByteData(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                                unsigned short element, const ContainerDataArray<unsigned char>& data, bool present,
                                bool always) {
    WriteBytesOf(dataSet, factory, group, element, data, present, always);
}

void ContainerIO::writePixelData(DICOMDataObject& dataSet, const MVRFactory<VR>& /*factory*/, unsigned short group,
                                 unsigned short element, const ContainerDataArray<unsigned char>& data,
                                 const RWCString& code, const char* name, bool present, bool always) {
    WritePresent(dataSet, group, element, present, always, [&] {
        const unsigned short type = TypeFromCode(code, name, {MVRFactoryBase::kOW, MVRFactoryBase::kOB});
        // Built in the machine's byte order, then turned into the data set's: SwapDataEndian swaps OW in
        // 16-bit units and leaves OB and UN bytes as they are.
        std::unique_ptr<VR> made(new VR(group, element, TCEndian::itsNativeEndian, VR::itsDefaultMemoryAllocater));
        made->SetTypeCode(type);
        if (data.data() && data.length() != 0)
            made->SetData(data.data(), data.length(), '\0');
        if (dataSet.GetEndian() != TCEndian::itsNativeEndian)
            made->SwapDataEndian();
        dataSet.ReplaceVR(made.release());
    });
}

void ContainerIO::writeTitle(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                             unsigned short element, const AETitle& value, bool present, bool always) {
    WritePresent(dataSet, group, element, present, always, [&] {
        writeText(dataSet, factory, group, element, RWCString(static_cast<const char*>(value), value.length()));
    });
}

// ---- Floats, signed longs and lookup tables ----

void ContainerIO::readFL(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, float& value,
                         ContainerBit present) {
    if (readNumber(dataSet, group, element, value))
        present.set();
}

void ContainerIO::writeFL(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                          unsigned short element, float value, bool present, bool always) {
    WritePresent(dataSet, group, element, present, always,
                 [&] { put(dataSet, factory.InternalGetVR(group, element, value, nullptr)); });
}

void ContainerIO::readFloats(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                             ContainerArray<float>& values, ContainerBit present) {
    ReadValues(dataSet, group, element, values, present);
}

void ContainerIO::readSignedLongs(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                                  ContainerArray<int>& values, ContainerBit present) {
    ReadValues(dataSet, group, element, values, present);
}

void ContainerIO::writeFloats(DICOMDataObject& dataSet, const MVRFactory<VR>& /*factory*/, unsigned short group,
                              unsigned short element, const ContainerArray<float>& values, bool present, bool always) {
    WritePresent(dataSet, group, element, present, always, [&] {
        dataSet.ReplaceVR(ValuesElement(dataSet, group, element, values.data(), values.length()).release());
    });
}

void ContainerIO::writeSignedLongs(DICOMDataObject& dataSet, const MVRFactory<VR>& /*factory*/, unsigned short group,
                                   unsigned short element, const ContainerArray<int>& values, bool present,
                                   bool always) {
    WritePresent(dataSet, group, element, present, always, [&] {
        dataSet.ReplaceVR(ValuesElement(dataSet, group, element, values.data(), values.length()).release());
    });
}

void ContainerIO::writeLUTData(DICOMDataObject& dataSet, const MVRFactory<VR>& /*factory*/, unsigned short group,
                               unsigned short element, const ContainerArray<unsigned short>& values,
                               const RWCString& code, const char* name, bool present, bool always) {
    WritePresent(dataSet, group, element, present, always, [&] {
        unsigned short type = TypeFromCode(code, name, {MVRFactoryBase::kOW, MVRFactoryBase::kUS, MVRFactoryBase::kSS});
        const std::uint64_t bytes = 2 * static_cast<std::uint64_t>(values.data() ? values.length() : 0);
        if ((type == MVRFactoryBase::kUS || type == MVRFactoryBase::kSS) &&
            bytes > ExplicitOutputTransferSyntax::MaximumShortFormLength)
            type = MVRFactoryBase::kOW;
        std::unique_ptr<VR> made = ValuesElement(dataSet, group, element, values.data(), values.length());
        made->SetTypeCode(type);
        dataSet.ReplaceVR(made.release());
    });
}

void ContainerIO::put(DICOMDataObject& dataSet, VR* element) {
    if (element)
        dataSet.ReplaceVR(element);
}

// ---- Signed 16-bit values of the presentation states: a TID offset, an overlay origin ----

void ContainerIO::readSS(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, short& value,
                         ContainerBit present) {
    if (readNumber(dataSet, group, element, value))
        present.set();
}

void ContainerIO::writeSS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                          unsigned short element, short value, bool present, bool always) {
    WritePresent(dataSet, group, element, present, always,
                 [&] { put(dataSet, factory.InternalGetVR(group, element, value, nullptr)); });
}

void ContainerIO::readWords(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                            ContainerArray<short>& values, ContainerBit present) {
    ReadValues(dataSet, group, element, values, present);
}

void ContainerIO::writeWords(DICOMDataObject& dataSet, const MVRFactory<VR>& /*factory*/, unsigned short group,
                             unsigned short element, const ContainerArray<short>& values, bool present, bool always) {
    WritePresent(dataSet, group, element, present, always, [&] {
        dataSet.ReplaceVR(ValuesElement(dataSet, group, element, values.data(), values.length()).release());
    });
}

// ---- Private attributes ----

void ContainerIO::readText(const DICOMDataObject& dataSet, const PrivateTag& tag, RWCString& value,
                           ContainerBit present) {
    unsigned short element = 0;
    if (FindPrivate(dataSet, tag, element))
        readText(dataSet, tag.group, element, value, present);
}

void ContainerIO::readUS(const DICOMDataObject& dataSet, const PrivateTag& tag, unsigned short& value,
                         ContainerBit present) {
    unsigned short element = 0;
    if (FindPrivate(dataSet, tag, element))
        readUS(dataSet, tag.group, element, value, present);
}

void ContainerIO::readFloats(const DICOMDataObject& dataSet, const PrivateTag& tag, ContainerArray<float>& values,
                             ContainerBit present) {
    unsigned short element = 0;
    if (FindPrivate(dataSet, tag, element))
        readFloats(dataSet, tag.group, element, values, present);
}

void ContainerIO::writeText(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, const PrivateTag& tag,
                            const RWCString& value, bool present, bool /*always*/) {
    if (present)
        PlacePrivate(dataSet, tag,
                     factory.GetPrivateVR(RWCString(tag.creator), tag.elementByte, value.data(), value.length(), ' '));
}

void ContainerIO::writeUS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, const PrivateTag& tag,
                          unsigned short value, bool present, bool /*always*/) {
    if (present)
        PlacePrivate(dataSet, tag, factory.GetPrivateVR(RWCString(tag.creator), tag.elementByte, value));
}

void ContainerIO::writeFloats(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, const PrivateTag& tag,
                              const ContainerArray<float>& values, bool present, bool /*always*/) {
    if (!present)
        return;
    std::unique_ptr<VR> made(factory.GetPrivateVR(RWCString(tag.creator), tag.elementByte));
    FillValues(*made, values.data(), values.length(), factory.GetEndian());
    PlacePrivate(dataSet, tag, made.release());
}
