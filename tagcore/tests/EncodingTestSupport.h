/*
 * Gives encoding tests the pieces to build element bytes by hand, run them through a reader or
 * writer chosen by UID, and inspect the outcome. Wire assembles input in either byte order;
 * ReaderOver and ReadAll turn such bytes into elements or a whole data set; WriteObject and
 * WriteElement go the other way and return what a VectorOutputStream collected. StreamFailure
 * reduces an expected exception to its result code.
 */
#pragma once

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/MemoryInputStream.h"
#include "tagcore/io/OutputStream.h"

// A growing in-memory sink.
class VectorOutputStream : public OutputStream {
public:
    void Write(const unsigned char* data, unsigned int count) override { bytes.insert(bytes.end(), data, data + count); }
    void Flush() override {}
    // The position is simply the number of bytes collected so far, since nothing is ever removed
    // or overwritten by the stream itself.
    unsigned int GetStreamPosition() const override { return static_cast<unsigned int>(bytes.size()); }
    std::vector<unsigned char> bytes;
};

// Element bytes put together field by field.
class Wire {
public:
    explicit Wire(bool big = false) : itsBig(big) {}
    // Keeps the low 16 bits of v. Shifting instead of copying memory makes the result independent
    // of the host's byte order.
    Wire& U16(unsigned v) {
        unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        if (itsBig)
            std::swap(b[0], b[1]);
        data.insert(data.end(), b, b + 2);
        return *this;
    }
    // Orders the halves here and leaves the bytes within them to U16: 0x00010002 gives 00 01 00 02
    // in big endian and 02 00 01 00 in little endian.
    Wire& U32(unsigned v) {
        if (itsBig)
            return U16(v >> 16).U16(v & 0xFFFF);
        return U16(v & 0xFFFF).U16(v >> 16);
    }
    // Group and element are two separate 16-bit numbers, so their order stays the same in both
    // byte orders; only the bytes inside each are swapped.
    Wire& Tag(unsigned group, unsigned element) { return U16(group).U16(element); }
    // Adds neither terminator nor padding, and strlen stops at the first null, so a value that
    // needs a null pad byte must get it from Raw or Fill.
    Wire& Text(const char* text) {
        data.insert(data.end(), text, text + std::strlen(text));
        return *this;
    }
    Wire& Raw(std::initializer_list<unsigned char> raw) {
        data.insert(data.end(), raw.begin(), raw.end());
        return *this;
    }
    Wire& Fill(size_t count, unsigned char value) {
        data.insert(data.end(), count, value);
        return *this;
    }
    // Explicit VR headers, short and long form.
    Wire& Short(unsigned group, unsigned element, const char* vr, unsigned length) {
        // An 8-byte header whose length field has 16 bits. The length is written as given and not
        // checked against the value that follows, so a test can also declare a wrong one.
        return Tag(group, element).Text(vr).U16(length);
    }
    Wire& Long(unsigned group, unsigned element, const char* vr, unsigned length) {
        // A 12-byte header: two reserved zero bytes come before the 32-bit length.
        return Tag(group, element).Text(vr).U16(0).U32(length);
    }
    // An implicit VR header, or an item or delimiter header.
    Wire& Header(unsigned group, unsigned element, unsigned length) { return Tag(group, element).U32(length); }

    std::vector<unsigned char> data;

private:
    bool itsBig;
};

inline const TransferSyntaxType& SyntaxType(const char* uid) {
    const TransferSyntaxType* type = TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(RWCString(uid));
    if (!type)
        throw std::runtime_error(std::string("no transfer syntax type for ") + uid);
    return *type;
}
// The standard DICOM UIDs for implicit little endian, explicit little endian and explicit big
// endian.
inline const char* const kLEI = "1.2.840.10008.1.2";
inline const char* const kLEE = "1.2.840.10008.1.2.1";
inline const char* const kBEE = "1.2.840.10008.1.2.2";

// A reader over the bytes, which must outlive it.
struct ReaderOver {
    ReaderOver(const std::vector<unsigned char>& bytes, const char* uid)
        : stream(bytes.data(), static_cast<unsigned int>(bytes.size())),
          reader(SyntaxType(uid).CreateInputTransferSyntax(stream)) {}
    // Must stay declared before reader, which is constructed from it and has to be destroyed
    // first.
    MemoryInputStream stream;
    std::unique_ptr<InputTransferSyntax> reader;
};

// Every element of the bytes pushed into a data set (stream-buffered elements read into memory).
inline std::unique_ptr<DICOMDataObject> ReadAll(const std::vector<unsigned char>& bytes, const char* uid) {
    // This stream ends with the function while the data set lives on, so the elements pushed must
    // not depend on it any longer.
    ReaderOver over(bytes, uid);
    auto object = std::make_unique<DICOMDataObject>(SyntaxType(uid).GetEndian());
    // A null element ends the loop. A refused one records a failure without stopping, so the
    // elements after it are still read.
    while (VR* element = over.reader->NextVR())
        if (!object->PushReading(element))
            ADD_FAILURE() << "element refused";
    return object;
}

inline std::vector<unsigned char> WriteObject(DICOMObject& object, const char* uid) {
    VectorOutputStream out;
    std::unique_ptr<OutputTransferSyntax> writer(SyntaxType(uid).CreateOutputTransferSyntax(out));
    writer->SaveDICOMObject(object);
    return out.bytes;
}

inline std::vector<unsigned char> WriteElement(VR& element, const char* uid) {
    VectorOutputStream out;
    std::unique_ptr<OutputTransferSyntax> writer(SyntaxType(uid).CreateOutputTransferSyntax(out));
    writer->SaveVR(element);
    return out.bytes;
}

// Runs the action and returns the result code of the StreamIOException it throws (-1 when none is thrown),
// with its message.
inline int StreamFailure(const std::function<void()>& action, std::string* message = nullptr) {
    // Only StreamIOException is caught; any other exception reaches the test framework. When
    // nothing is thrown, the message string is left untouched.
    try {
        action();
    } catch (const StreamIOException& e) {
        if (message)
            *message = e.Why();
        return e.GetResultCode();
    }
    return -1;
}
