/*
 * Supplies the byte builders, stream doubles and exception capture shared by the encapsulation
 * tests. Multi-byte values are laid out little-endian, and item streams are built by chained calls
 * on one growing vector. The stream doubles keep their bytes in memory, while thrown exceptions
 * become plain values that a test can compare.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/InputStream.h"
#include "tagcore/io/OutputStream.h"

namespace enctest {

using Bytes = std::vector<unsigned char>;

// Stores the low byte first and drops bits above the lower 16.
inline void Put16(Bytes& b, unsigned int v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
inline void Put32(Bytes& b, unsigned int v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// The caller must make sure that four bytes exist from this position, as there is no bounds check.
// The top byte is made unsigned before the shift, since 0x80 or more would overflow a signed int.
inline unsigned int Get32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<unsigned int>(b[at + 3]) << 24);
}

// Builds the item stream of encapsulated pixel data (what follows the element header).
struct ItemBuilder {
    Bytes bytes;
    // Writes an 8-byte header; an item of 4 bytes begins FE FF 00 E0 04 00 00 00.
    ItemBuilder& Tag(unsigned int group, unsigned int element, unsigned int length) {
        Put16(bytes, group);
        Put16(bytes, element);
        Put32(bytes, length);
        return *this;
    }
    ItemBuilder& Item(const Bytes& data) {
        Tag(0xFFFE, 0xE000, static_cast<unsigned int>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    // An empty list still produces an item, with length 0.
    ItemBuilder& Table(const std::vector<unsigned int>& offsets) {
        Bytes data;
        for (unsigned int o : offsets)
            Put32(data, o);
        return Item(data);
    }
    ItemBuilder& Delimiter(unsigned int length = 0) { return Tag(0xFFFE, 0xE0DD, length); }
};

// Values wrap after 0xFF: Filled(3, 0xFF) gives FF 00 01.
inline Bytes Filled(size_t n, unsigned char first) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(first + i);
    return b;
}

// Collects what is written; remembers the size of every IOBuffer handed over.
class VectorOutputStream : public OutputStream {
public:
    explicit VectorOutputStream(unsigned int maxBlock = 0xFFFFFFFFu) : itsMaxBlock(maxBlock) {}
    void Write(IOBuffer* buffer) override {
        // Recorded before the base class handles the buffer, which may change the available count.
        // Raw writes add to bytes but not to blocks.
        blocks.push_back(buffer->GetBytesAvailable());
        OutputStream::Write(buffer);
    }
    void Write(const unsigned char* data, unsigned int count) override { bytes.insert(bytes.end(), data, data + count); }
    void Flush() override {}
    // Merely reports the limit; the writes above do not enforce it.
    unsigned int GetMaximumOutputBlockSize() const override { return itsMaxBlock; }
    Bytes bytes;
    std::vector<unsigned int> blocks;

private:
    unsigned int itsMaxBlock;
};

// A source that cannot seek and cannot tell its size, as a network stream.
class UnsizedStream : public InputStream {
public:
    explicit UnsizedStream(Bytes data) : itsData(std::move(data)) {}
    // Returns fewer bytes than asked near the end and 0 once drained: 10 bytes read in eights give
    // 8, 2, 0.
    unsigned int Read(unsigned char* buffer, unsigned int count) override {
        size_t left = itsData.size() - itsPos;
        unsigned int n = count < left ? count : static_cast<unsigned int>(left);
        if (n)
            std::memcpy(buffer, itsData.data() + itsPos, n);
        itsPos += n;
        return n;
    }
    unsigned int GetStreamPosition() const override { return static_cast<unsigned int>(itsPos); }
    void Close() override {}

private:
    Bytes itsData;
    size_t itsPos = 0;
};

// What f threw: the exception's type, message and result code (-1 when it carries none).
struct Failure {
    std::string type;
    std::string message;
    int code = -1;
};
// Handlers are tried in order, so the one that can read a result code stands before the general
// one. Exceptions of other types pass through. If nothing is thrown, the test is marked as failed
// but continues with an empty Failure.
template <class F> Failure Catch(F f) {
    try {
        f();
    } catch (const StreamIOException& e) {
        return {e.GetType(), e.GetMessageA().data(), static_cast<int>(e.GetResultCode())};
    } catch (const ExceptionBase& e) {
        return {e.GetType(), e.GetMessageA().data(), -1};
    }
    ADD_FAILURE() << "no exception thrown";
    return {};
}

} // namespace enctest
