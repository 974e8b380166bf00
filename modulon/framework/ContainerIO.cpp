#include "modulon/framework/ContainerIO.h"

#include "modulon/framework/ContainerUtils.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/MDDEntry.h"
#include "tagcore/foundation/BadAllocException.h"
#include "tagcore/foundation/TCRuntimeException.h"
#include "tagcore/foundation/VRTypingError.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace {

// One number of exactly sizeof(N) value bytes, in the byte order the element records for them (a data
// set loaded from a big-endian file may hold big-endian elements in an object of the other order).
template <class N>
bool readNumber(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, N& value) {
    unsigned length = 0;
    const char* bytes = ContainerIO::rawValue(dataSet, group, element, length);
    if (!bytes || length != sizeof(N))
        return false;
    N read;
    std::memcpy(&read, bytes, sizeof(N));
    value = dataSet.GetVR(group, element)->GetEndian() == TCEndian::itsNativeEndian ? read : TCEndian::SwitchEndian(read);
    return true;
}

// The 16-bit words of a value whose bytes are in the given byte order, in host order.
void WordsFrom(const unsigned char* bytes, unsigned count, TCEndian::EndianType order, unsigned short* words) {
    std::memcpy(words, bytes, static_cast<size_t>(count) * 2);
    if (order != TCEndian::itsNativeEndian)
        for (unsigned i = 0; i < count; ++i)
            words[i] = TCEndian::SwitchEndian(words[i]);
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

// An element of 16-bit words, built in the data set's byte order and recorded so, typed by the data set's
// dictionary without a check (UN for a tag it does not know). The words go straight into the element's
// own value, swapped on the way for a big-endian data set: one copy, however large the data.
std::unique_ptr<VR> WordsElement(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                                 const unsigned short* values, unsigned count) {
    const TCEndian::EndianType order = dataSet.GetEndian();
    std::unique_ptr<VR> made(new VR(group, element, order, VR::itsDefaultMemoryAllocater));
    dataSet.GetDataDictionary().TypeVR(*made);
    if (values && count != 0) {
        const size_t bytes = static_cast<size_t>(count) * 2;
        if (bytes >= VR::UndefinedLength)
            throw BadAllocException(VR::UndefinedLength);
        unsigned char* out = made->AllocateData(static_cast<unsigned>(bytes));
        made->SetLength(static_cast<unsigned>(bytes));
        if (order == TCEndian::itsNativeEndian) {
            std::memcpy(out, values, bytes);
        } else {
            for (unsigned i = 0; i < count; ++i) {
                const unsigned short word = TCEndian::SwitchEndian(values[i]);
                std::memcpy(out + 2 * static_cast<size_t>(i), &word, 2);
            }
        }
    }
    return made;
}

// The value representation an ambiguous attribute is written as: its code when it names one of the kind's
// two (first, second), or UN. Otherwise the element cannot be written: TCRuntimeException naming the
// attribute, its two representations and its code member.
unsigned short TypeFromCode(const RWCString& code, const char* name, unsigned short first, unsigned short second) {
    const unsigned short type = code.length() == 2 ? MDDEntry::TypeStringToUShort(code) : 0;
    if (type != 0 && (type == first || type == second || type == MVRFactoryBase::kUN))
        return type;
    std::string message = "Unable to create VR for element ";
    message += name;
    message += " due to ambiguous type (";
    message += MDDEntry::UShortToTypeString(first).std();
    message += "_OR_";
    message += MDDEntry::UShortToTypeString(second).std();
    message += code.isNull() ? ") and unset member its" : ") and invalid member its";
    message += name;
    message += "ElementActualDataTypeCode";
    if (!code.isNull()) {
        message += ' ';
        message += ContainerUtils::escapeString(code, true).std();
    }
    throw TCRuntimeException(message.c_str());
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
    unsigned length = 0;
    const char* text = numberText(dataSet, group, element, length);
    return text && ContainerUtils::parseIS(text, length, value);
}

void ContainerIO::readIS(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, int& value,
                         ContainerBit present) {
    if (!dataSet.GetVR(group, element))
        return;
    value = 0;
    if (readIS(dataSet, group, element, value))
        present.set();
}

bool ContainerIO::readDS(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                         double& value) {
    unsigned length = 0;
    const char* text = numberText(dataSet, group, element, length);
    return text && ContainerUtils::parseDS(text, length, value);
}

void ContainerIO::readDS(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, double& value,
                         ContainerBit present) {
    if (!dataSet.GetVR(group, element))
        return;
    value = 0;
    if (readDS(dataSet, group, element, value))
        present.set();
}

bool ContainerIO::readISArray(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                              int*& values, unsigned& count) {
    values = nullptr;
    count = 0;
    unsigned length = 0;
    const char* text = numberText(dataSet, group, element, length);
    return text && ContainerUtils::parseISToArray(text, length, values, count);
}

bool ContainerIO::readDSArray(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                              double*& values, unsigned& count) {
    values = nullptr;
    count = 0;
    unsigned length = 0;
    const char* text = numberText(dataSet, group, element, length);
    return text && ContainerUtils::parseDSToArray(text, length, values, count);
}

void ContainerIO::readDSArray(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                              ContainerArray<double>& values, ContainerBit present) {
    if (!dataSet.GetVR(group, element))
        return;
    double* read = nullptr;
    unsigned count = 0;
    const bool parsed = readDSArray(dataSet, group, element, read, count);
    values.adopt(read, count);
    if (parsed)
        present.set();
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
    unsigned length = 0;
    const char* bytes = rawValue(dataSet, group, element, length);
    if (!bytes || length == 0 || length % 2 != 0)
        return;
    const unsigned count = length / 2;
    unsigned short* words = new unsigned short[count];
    WordsFrom(reinterpret_cast<const unsigned char*>(bytes), count, dataSet.GetVR(group, element)->GetEndian(), words);
    values.adopt(words, count);
    present.set();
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
    if (!dataSet.GetVR(group, element))
        return;
    int* read = nullptr;
    unsigned count = 0;
    const bool parsed = readISArray(dataSet, group, element, read, count);
    values.adopt(read, count);
    if (parsed)
        present.set();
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
    unsigned short* words = new unsigned short[count];
    words[count - 1] = 0;
    std::memcpy(words, bytes, length);
    if (dataSet.GetVR(group, element)->GetEndian() != TCEndian::itsNativeEndian)
        for (unsigned i = 0; i < count; ++i)
            words[i] = TCEndian::SwitchEndian(words[i]);
    data.take(words, length);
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
        for (unsigned i = 0; i + 1 < length; i += 2)
            std::swap(copy[i], copy[i + 1]);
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
    dataSet.ReplaceVR(WordsElement(dataSet, group, element, values.data(), values.length()).release());
}

void ContainerIO::writeBytes(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                             unsigned short element, const ContainerArray<unsigned char>& values, bool present,
                             bool always) {
    WritePresent(dataSet, group, element, present, always, [&] {
        put(dataSet,
            factory.InternalGetVR(group, element, values.data(), values.data() ? values.length() : 0, '\0', nullptr));
    });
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
        const unsigned short type = TypeFromCode(code, name, MVRFactoryBase::kUS, MVRFactoryBase::kSS);
        std::unique_ptr<VR> made = WordsElement(dataSet, group, element, values.data(), values.length());
        made->SetTypeCode(type);
        dataSet.ReplaceVR(made.release());
    });
}

void ContainerIO::writeWordData(DICOMDataObject& dataSet, const MVRFactory<VR>& /*factory*/, unsigned short group,
                                unsigned short element, const ContainerDataArray<unsigned short>& data, bool present,
                                bool always) {
    WritePresent(dataSet, group, element, present, always, [&] {
        dataSet.ReplaceVR(WordsElement(dataSet, group, element, data.data(), data.values()).release());
    });
}

void ContainerIO::writeByteData(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                                unsigned short element, const ContainerDataArray<unsigned char>& data, bool present,
                                bool always) {
    WritePresent(dataSet, group, element, present, always, [&] {
        put(dataSet, factory.InternalGetVR(group, element, data.data(), data.data() ? data.length() : 0, '\0', nullptr));
    });
}

void ContainerIO::writePixelData(DICOMDataObject& dataSet, const MVRFactory<VR>& /*factory*/, unsigned short group,
                                 unsigned short element, const ContainerDataArray<unsigned char>& data,
                                 const RWCString& code, const char* name, bool present, bool always) {
    WritePresent(dataSet, group, element, present, always, [&] {
        const unsigned short type = TypeFromCode(code, name, MVRFactoryBase::kOW, MVRFactoryBase::kOB);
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

void ContainerIO::put(DICOMDataObject& dataSet, VR* element) {
    if (element)
        dataSet.ReplaceVR(element);
}
