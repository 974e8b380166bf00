#pragma once

// Transports in memory and byte helpers for the PDU tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/network/DULStream.h"

namespace pdu_test {

using Bytes = std::vector<unsigned char>;

// A transport over bytes in memory. Input is held in its own heap block of exactly its size, so that
// a read past its end is caught by the address sanitizer. Every buffer written is kept as one chunk.
class MemoryTransport : public DULStream {
public:
    explicit MemoryTransport(const Bytes& input = {}, unsigned maximumOutputBlockSize = 0xFFFFFFFFu)
        : DULStream(0xFFFFFFFFu, maximumOutputBlockSize), itsInput(input) {}

    size_t Read(unsigned char* buffer, size_t size) override {
        const size_t n = std::min(size, itsInput.size() - itsPosition);
        if (n != 0)
            std::memcpy(buffer, itsInput.data() + itsPosition, n);
        itsPosition += n;
        return n;
    }
    void Write(IOBuffer* buffer) override {
        Bytes chunk;
        if (buffer->GetBytesAvailable() != 0)
            chunk.assign(buffer->GetCopyOutPointer(),
                         buffer->GetCopyOutPointer() + buffer->GetBytesAvailable());
        itsChunks.push_back(chunk);
        delete buffer;
    }
    void Write(const unsigned char* data, size_t size) override { itsChunks.emplace_back(data, data + size); }
    // A gathered write arrives as one chunk, as it leaves a socket in one send.
    void WriteGather(IOBuffer* const* buffers, size_t count) override {
        Bytes chunk;
        for (size_t i = 0; i < count; ++i) {
            if (buffers[i]->GetBytesAvailable() != 0)
                chunk.insert(chunk.end(), buffers[i]->GetCopyOutPointer(),
                             buffers[i]->GetCopyOutPointer() + buffers[i]->GetBytesAvailable());
            delete buffers[i];
        }
        itsChunks.push_back(chunk);
    }
    void Close() override { itsClosed = true; }
    void FlushOutput() override { ++itsFlushes; }

    Bytes Output() const {
        Bytes all;
        for (const Bytes& chunk : itsChunks)
            all.insert(all.end(), chunk.begin(), chunk.end());
        return all;
    }

    Bytes itsInput;
    size_t itsPosition = 0;
    std::vector<Bytes> itsChunks;
    int itsFlushes = 0;
    bool itsClosed = false;
};

// Blocking I/O on one connected socket, for peers scripted with the PDU classes: reads wait as long as
// the socket lets them (a time-out of its own is the script's choice), writes send everything.
class FdTransport : public DULStream {
public:
    explicit FdTransport(int fd) : itsFd(fd) {}
    ~FdTransport() override { Close(); }
    size_t Read(unsigned char* buffer, size_t size) override {
        size_t got = 0;
        while (got < size) {
            const ssize_t n = recv(itsFd, buffer + got, size - got, 0);
            if (n == 0)
                break;
            if (n < 0)
                throw StreamIOException("scripted peer: read failed", TCTransportTimedOut, 0);
            got += static_cast<size_t>(n);
        }
        return got;
    }
    void Write(IOBuffer* buffer) override {
        Write(buffer->GetCopyOutPointer(), buffer->GetBytesAvailable());
        delete buffer;
    }
    void Write(const unsigned char* data, size_t size) override { SendAll(data, size); }
    void Close() override {
        if (itsFd >= 0)
            close(itsFd);
        itsFd = -1;
    }

protected:
    void SendAll(const unsigned char* data, size_t size) {
        while (size > 0) {
            const ssize_t n = send(itsFd, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                throw StreamIOException("scripted peer: write failed", TCClosedByPeer, 0);
            data += n;
            size -= static_cast<size_t>(n);
        }
    }

private:
    int itsFd;
};

inline void Append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

inline void AppendText(Bytes& to, const std::string& text) {
    to.insert(to.end(), text.begin(), text.end());
}

inline void Append16(Bytes& to, unsigned value) {
    to.push_back(static_cast<unsigned char>(value >> 8));
    to.push_back(static_cast<unsigned char>(value));
}

inline void Append32(Bytes& to, unsigned value) {
    Append16(to, value >> 16);
    Append16(to, value & 0xFFFF);
}

// An item: type, reserved 0, 2-byte length of the body, body.
inline Bytes Item(unsigned char type, const Bytes& body) {
    Bytes item{type, 0};
    Append16(item, static_cast<unsigned>(body.size()));
    Append(item, body);
    return item;
}

inline Bytes UIDItem(unsigned char type, const std::string& uid) {
    Bytes body;
    AppendText(body, uid);
    return Item(type, body);
}

// A PDU: type, reserved 0, 4-byte length of the body, body.
inline Bytes PDU(unsigned char type, const Bytes& body) {
    Bytes pdu{type, 0};
    Append32(pdu, static_cast<unsigned>(body.size()));
    Append(pdu, body);
    return pdu;
}

// A P-DATA-TF holding one PDV: the context ID, the control byte (bit 0: command, bit 1: last fragment) and
// the fragment.
inline Bytes PData(unsigned char id, unsigned char control, const Bytes& data) {
    Bytes body;
    Append32(body, static_cast<unsigned>(data.size() + 2));
    body.push_back(id);
    body.push_back(control);
    Append(body, data);
    return PDU(4, body);
}

// The 68 fixed body bytes of an A-ASSOCIATE-RQ or -AC.
inline Bytes AssociateFixedPart(const std::string& called, const std::string& calling) {
    Bytes body{0, 1, 0, 0};
    std::string title = called;
    title.resize(16, ' ');
    AppendText(body, title);
    title = calling;
    title.resize(16, ' ');
    AppendText(body, title);
    body.resize(body.size() + 32, 0);
    return body;
}

// ---- Data sets as messages carry them (little endian) ----

// An element: tag, then in explicit VR the two letters and the length (the 4-byte form after two reserved
// bytes for OB, OW, SQ, UN and UT), in implicit VR a 4-byte length; then the value.
inline void AppendElement(Bytes& to, unsigned group, unsigned element, const char* vr, const Bytes& value,
                          bool explicitVR, unsigned length) {
    for (unsigned v : {group & 0xFF, group >> 8, element & 0xFF, element >> 8})
        to.push_back(static_cast<unsigned char>(v));
    auto le32 = [&](unsigned n) {
        for (int i = 0; i < 4; ++i)
            to.push_back(static_cast<unsigned char>(n >> (8 * i)));
    };
    const std::string letters = vr ? vr : "";
    if (!explicitVR || group == 0xFFFE) {
        le32(length);
    } else if (letters == "OB" || letters == "OW" || letters == "SQ" || letters == "UN" || letters == "UT") {
        to.insert(to.end(), {static_cast<unsigned char>(letters[0]), static_cast<unsigned char>(letters[1]), 0, 0});
        le32(length);
    } else {
        to.insert(to.end(), {static_cast<unsigned char>(letters[0]), static_cast<unsigned char>(letters[1]),
                             static_cast<unsigned char>(length & 0xFF), static_cast<unsigned char>(length >> 8)});
    }
    to.insert(to.end(), value.begin(), value.end());
}

// Text padded to an even length with a 0 byte.
inline Bytes EvenText(const std::string& text) {
    Bytes bytes(text.begin(), text.end());
    if (bytes.size() % 2)
        bytes.push_back(0);
    return bytes;
}

// Explicit VR little-endian data sets of an image's SOP class and instance followed by content that cannot
// be read whole: with cut set, a sequence and an item of undefined length whose data end inside the item;
// otherwise sequences nested levels deep (each closed again), then a Patient's Name.
inline Bytes UnreadableDataSet(const std::string& sopClass, bool cut, int levels = 0) {
    const unsigned undefined = 0xFFFFFFFFu;
    Bytes data;
    const Bytes sopClassValue = EvenText(sopClass);
    AppendElement(data, 0x0008, 0x0016, "UI", sopClassValue, true, static_cast<unsigned>(sopClassValue.size()));
    AppendElement(data, 0x0008, 0x0018, "UI", EvenText("1.2.3.4"), true, 8);
    if (cut) {
        AppendElement(data, 0x0040, 0x0275, "SQ", {}, true, undefined);
        AppendElement(data, 0xFFFE, 0xE000, nullptr, {}, true, undefined);
        AppendElement(data, 0x0040, 0x0007, "LO", EvenText("STEP"), true, 4);
        return data;
    }
    for (int level = 0; level < levels; ++level) {
        AppendElement(data, 0x0040, 0x0275, "SQ", {}, true, undefined);
        AppendElement(data, 0xFFFE, 0xE000, nullptr, {}, true, undefined);
    }
    for (int level = 0; level < levels; ++level) {
        AppendElement(data, 0xFFFE, 0xE00D, nullptr, {}, true, 0);
        AppendElement(data, 0xFFFE, 0xE0DD, nullptr, {}, true, 0);
    }
    AppendElement(data, 0x0010, 0x0010, "PN", EvenText("DEEP^NEST"), true, 10);
    return data;
}

// Runs the statement, expects a StreamIOException and hands back its result code and message.
template <class Statement> std::pair<int, std::string> Failure(Statement statement) {
    try {
        statement();
    } catch (const StreamIOException& e) {
        return {static_cast<int>(e.GetResultCode()), e.why()};
    }
    return {-1, "no exception"};
}

} // namespace pdu_test
