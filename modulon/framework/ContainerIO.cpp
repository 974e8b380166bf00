#include "modulon/framework/ContainerIO.h"

#include "modulon/framework/ContainerUtils.h"
#include "tagcore/datamodel/DICOMDataObject.h"

#include <memory>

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

void ContainerIO::writeText(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                            unsigned short element, const RWCString& value) {
    put(dataSet, factory.GetVR(group, element, value, ' '));
}

void ContainerIO::writeText(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                            unsigned short element, const RWCString& value, bool present, bool always) {
    if (present)
        writeText(dataSet, factory, group, element, value);
    else if (always)
        writeEmpty(dataSet, group, element);
}

void ContainerIO::writeTexts(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                             unsigned short element, const RWTValOrderedVector<RWCString>& values, bool present,
                             bool always) {
    if (present)
        put(dataSet, factory.InternalGetVR(group, element, values, ' ', nullptr));
    else if (always)
        writeEmpty(dataSet, group, element);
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

void ContainerIO::writeDS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                          unsigned short element, const double* values, unsigned count) {
    writeText(dataSet, factory, group, element, ContainerUtils::doubleArrayToDS(values, count));
}

void ContainerIO::writeDS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                          unsigned short element, double value, bool present, bool always) {
    if (present)
        writeDS(dataSet, factory, group, element, &value, 1);
    else if (always)
        writeEmpty(dataSet, group, element);
}

void ContainerIO::writeDS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                          unsigned short element, const ContainerArray<double>& values, bool present, bool always) {
    if (present)
        writeDS(dataSet, factory, group, element, values.data(), values.length());
    else if (always)
        writeEmpty(dataSet, group, element);
}

void ContainerIO::put(DICOMDataObject& dataSet, VR* element) {
    if (element)
        dataSet.ReplaceVR(element);
}
