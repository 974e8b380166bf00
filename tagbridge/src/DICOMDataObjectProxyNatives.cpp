// Creation natives of the object proxies and the pixel range of com.quorin.dicomproxy.DICOMDataObjectProxy.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "com_quorin_dicomproxy_DICOMClusterProxy.h"
#include "com_quorin_dicomproxy_DICOMCommandObjectProxy.h"
#include "com_quorin_dicomproxy_DICOMDataObjectProxy.h"
#include "tagbridge/src/BridgeSupport.h"
#include "tagbridge/src/ClusterObject.h"
#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/element/VR.h"

using namespace tagbridge;

namespace {

// Makes the object for an endian code (0: little endian); "Invalid endian type" and 0 for any other code.
template <class T>
jlong CreateObject(JNIEnv* env, jint code) {
    // endian has no value until EndianFromCode accepts the code, so nothing may use it before this
    // test. A refused code returns handle 0 with a Java exception raised.
    TCEndian::EndianType endian;
    if (!EndianFromCode(code, TCEndian::LittleEndian, endian)) {
        throwDICOMProxyException(env, RWCString("Invalid endian type"));
        return 0;
    }
    return Guarded<jlong>(env, 0, "Unknown exception while creating a DICOM object", [&]() -> jlong {
        std::unique_ptr<T> object(new T(endian));
        // One template serves both object types, so the registry kind is chosen from GetType at
        // run time. The unique_ptr keeps ownership until HandOut has returned: if HandOut throws,
        // the object is freed and no handle reaches Java.
        object->HandOut(object->GetType() == DICOMObject::CommandSet ? HandleRegistry::CommandObject
                                                                     : HandleRegistry::DataObject);
        return ToHandle(object.release());
    });
}

// Moves both ends inward over spaces only; tabs and NUL bytes stay. " CT " gives "CT", and an
// all-blank text ends with first equal to last and gives an empty string, which NumberText reports
// as no number.
RWCString Stripped(const RWCString& text) {
    size_t first = 0;
    size_t last = text.length();
    while (first < last && text.data()[first] == ' ')
        ++first;
    while (last > first && text.data()[last - 1] == ' ')
        --last;
    return RWCString(text.data() + first, last - first);
}

// A number read as a text value; false when absent or blank.
bool NumberText(const DICOMDataObject& object, unsigned short group, unsigned short element, RWCString& text) {
    RWCString value;
    if (!object.GetString(group, element, value))
        return false;
    text = Stripped(value);
    return !text.isNull();
}

// The result of GetUINT16 is ignored: value starts at 0, so a lookup that writes nothing reads as
// 0. MinMax relies on this to refuse an image without rows, columns or bit depths.
unsigned short U16(const DICOMDataObject& object, unsigned short group, unsigned short element) {
    unsigned short value = 0;
    object.GetUINT16(group, element, value);
    return value;
}

// The value truncated toward zero and kept to its low 16 bits.
short Truncate16(double value) {
    // Converting a double outside the 32-bit range to an integer is undefined in C++, so the value
    // is limited first. The negated test also catches NaN, which becomes 0. Examples: -2.9 gives
    // -2, and 40000.7 gives 40000, whose low 16 bits read as -25536.
    double whole = std::trunc(value);
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0))
        whole = whole < 0 ? -2147483648.0 : (whole > 0 ? 2147483647.0 : 0.0);
    return static_cast<short>(static_cast<std::int32_t>(whole));
}

// Holds stored pixel values, before slope and intercept. The wide type takes both signed (-32768)
// and unsigned (65535) extremes without conversion.
struct PixelRange {
    long long minimum;
    long long maximum;
};

// Works in two passes: the first finds the range of the stored values, the second, for 16-bit CT
// only, rewrites outlying pixels in place and widens that range. Every refusal comes before the
// second pass, so a false answer leaves the pixel data unchanged. The caller must hold the
// object's lock, because the pixels may be written.
bool MinMax(DICOMDataObject& object, PixelRange& range) {
    unsigned short representation = U16(object, 0x0028, 0x0103);
    unsigned short columns = U16(object, 0x0028, 0x0011);
    unsigned short rows = U16(object, 0x0028, 0x0010);
    unsigned short bitsStored = U16(object, 0x0028, 0x0101);
    unsigned short bitsAllocated = U16(object, 0x0028, 0x0100);
    if (columns < 1 || rows < 1 || bitsStored < 1 || bitsAllocated < 1 || bitsStored > bitsAllocated)
        return false;
    if (bitsAllocated != 8 && bitsAllocated != 16)
        return false;
    bool isSigned = representation == 1;
    // Counted in 64 bits because 65535 rows of 65535 columns, multiplied by 16 bits, no longer fit
    // in 32.
    std::uint64_t count = static_cast<std::uint64_t>(rows) * columns;

    // The padding value's first 16-bit word, in the element's byte order.
    long long padding = 0;
    if (VR* paddingElement = object.GetVR(0x0028, 0x0120)) {
        if (paddingElement->GetData() && paddingElement->GetLength() != VR::UndefinedLength &&
            paddingElement->GetLength() >= 2) {
            std::uint16_t word;
            std::memcpy(&word, paddingElement->GetData(), 2);
            // Example: the little-endian bytes 30 F8 make the word F830 (hexadecimal), which is
            // 63536 for unsigned pixels and -2000 for signed ones. It must be widened the same way
            // as the pixels, or the comparison in the first pass would miss.
            if (paddingElement->GetDataEndian() != TCEndian::itsNativeEndian)
                word = static_cast<std::uint16_t>((word >> 8) | (word << 8));
            padding = isSigned ? static_cast<long long>(static_cast<std::int16_t>(word)) : static_cast<long long>(word);
        }
    }

    // Native pixel data held in memory, long enough for one frame.
    VR* pixels = object.GetVR(0x7FE0, 0x0010);
    if (!pixels || !pixels->GetData() || pixels->GetLength() == VR::UndefinedLength || pixels->GetAsSequenceVR())
        return false;
    // A 512 by 512 image at 16 bits needs 524288 bytes. Longer data is accepted, and only the
    // first count values are looked at.
    if (pixels->GetLength() < bitsAllocated * count / 8)
        return false;

    RWCString modality;
    bool haveModality = object.GetString(0x0008, 0x0060, modality) != 0;
    RWCString text;
    // A missing or blank frame count passes as a single frame.
    if (NumberText(object, 0x0028, 0x0008, text) && std::atoi(text.data()) > 1)
        return false;
    float slope = 1.0f;
    if (NumberText(object, 0x0028, 0x1053, text))
        slope = static_cast<float>(std::strtod(text.data(), nullptr));
    // Only a negative slope is refused. A slope of 0 passes, and the CT step, which divides by it,
    // is skipped.
    if (slope < 0)
        return false;
    double intercept = 0.0;
    if (NumberText(object, 0x0028, 0x1052, text))
        intercept = std::strtod(text.data(), nullptr);

    RWCString photometric;
    if (!object.GetString(0x0028, 0x0004, photometric))
        return false;
    photometric = Stripped(photometric);
    if (photometric != "MONOCHROME1" && photometric != "MONOCHROME2")
        return false;
    unsigned short samples = U16(object, 0x0028, 0x0002);
    if (samples < 1 || samples > 3)
        return false;

    unsigned char* data = pixels->GetData();
    bool swap = pixels->GetDataEndian() != TCEndian::itsNativeEndian;
    // memcpy is used because the pixel buffer need not be aligned for 16-bit access. Swapping
    // happens on each read, so the buffer itself stays in its own byte order.
    auto word = [&](std::uint64_t i) {
        std::uint16_t v;
        std::memcpy(&v, data + i * 2, 2);
        return swap ? static_cast<std::uint16_t>((v >> 8) | (v << 8)) : v;
    };
    long long minimum;
    long long maximum;
    if (bitsAllocated == 16) {
        // The limits start inverted, the minimum at the type's highest value and the maximum at
        // its lowest, so the first value counted replaces both unless it already equals one.
        minimum = isSigned ? 32767 : 65535;
        maximum = isSigned ? -32768 : 0;
    } else {
        minimum = isSigned ? 127 : 255;
        maximum = isSigned ? -128 : 0;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        long long value;
        if (bitsAllocated == 16)
            value = isSigned ? static_cast<long long>(static_cast<std::int16_t>(word(i))) : word(i);
        else
            value = isSigned ? static_cast<long long>(static_cast<std::int8_t>(data[i])) : data[i];
        // A padding of 0 stands for no padding, so pixels of value 0 are counted.
        if (padding != 0 && value == padding)
            continue;
        if (value < minimum)
            minimum = value;
        if (value > maximum)
            maximum = value;
    }
    // A flat image has no usable range. The test stands before the CT pass, so such an image is
    // refused with its pixels untouched.
    if (minimum == maximum)
        return false;

    // CT: stored values outside -1024 to 3072 Hounsfield units are clamped in the pixel data. Every value
    // after this pass, read as signed, widens the range of the first pass, padding values included.
    if (bitsAllocated == 16 && haveModality && Stripped(modality) == "CT" && slope != 0) {
        float base = static_cast<float>(intercept);
        for (std::uint64_t i = 0; i < count; ++i) {
            std::int16_t stored = static_cast<std::int16_t>(word(i));
            float hounsfield = base + slope * static_cast<float>(stored);
            bool clamped = true;
            // Example with slope 1 and intercept -1024: a stored -2000 is -3024 units and becomes
            // (-1024 + 1024) / 1 = 0; a stored 5000 is 3976 units and becomes (3072 + 1024) / 1 =
            // 4096.
            if (hounsfield < -1024.0f)
                stored = Truncate16((-1024.0 - intercept) / slope);
            else if (hounsfield > 3072.0f)
                stored = Truncate16((3072.0 - intercept) / slope);
            else
                clamped = false;
            if (clamped) {
                // The new value goes back in the element's byte order, since the element still
                // reports that order to later readers.
                std::uint16_t raw = static_cast<std::uint16_t>(stored);
                if (swap)
                    raw = static_cast<std::uint16_t>((raw >> 8) | (raw << 8));
                std::memcpy(data + i * 2, &raw, 2);
            }
            if (stored < minimum)
                minimum = stored;
            if (stored > maximum)
                maximum = stored;
        }
    }
    range.minimum = minimum;
    range.maximum = maximum;
    return true;
}

} // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_quorin_dicomproxy_DICOMDataObjectProxy_nativeCreateInstance(JNIEnv* env, jclass, jint endian) {
    return CreateObject<DICOMDataObject>(env, endian);
}

JNIEXPORT jlong JNICALL Java_com_quorin_dicomproxy_DICOMCommandObjectProxy_nativeCreateInstance(JNIEnv* env, jclass,
                                                                                                jint endian) {
    return CreateObject<DICOMCommandObject>(env, endian);
}

JNIEXPORT jlong JNICALL Java_com_quorin_dicomproxy_DICOMClusterProxy_nativeCreateInstance(JNIEnv* env, jclass) {
    return Guarded<jlong>(env, 0, "Unknown exception while creating a DICOM cluster",
                          [&]() -> jlong {
        std::unique_ptr<DICOMObject> object(new ClusterObject());
        // Registered as a DataObject because nativeLoadFromFileEx looks its cluster handle up
        // under that kind; under another kind the lookup would not match.
        object->HandOut(HandleRegistry::DataObject);
        return ToHandle(object.release());
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_dicomproxy_DICOMDataObjectProxy_nativeGetMinPixelAndMaxPixel(JNIEnv* env, jclass,
                                                                                                        jlong handle,
                                                                                                        jlongArray out) {
    return Guarded<jboolean>(env, JNI_FALSE, "Unknown exception in nativeGetMinPixelAndMaxPixel", [&]() -> jboolean {
        HeldObject<DICOMDataObject> object = Required<DICOMDataObject>(env, handle, "DICOMDataObject");
        if (!object || !out || env->GetArrayLength(out) < 2)
            return JNI_FALSE;
        PixelRange range{};
        {
            // The lock covers the whole scan, which may also rewrite pixels. The local struct
            // releases it on the early return and on an exception as well, and the Java array is
            // filled only after the release.
            object->Lock();
            struct Unlock {
                DICOMDataObject& o;
                ~Unlock() { o.Unlock(); }
            } unlock{*object};
            if (!MinMax(*object, range))
                return JNI_FALSE;
        }
        jlong values[2] = {static_cast<jlong>(range.minimum), static_cast<jlong>(range.maximum)};
        env->SetLongArrayRegion(out, 0, 2, values);
        return JNI_TRUE;
    });
}

} // extern "C"
