#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/network/DULStream.h"

namespace fuzz {

// A peer in memory: reads deliver the bytes given, writes are
// counted and dropped, or kept where itsCapture points.
class FuzzTransport : public DULStream {
public:
    FuzzTransport(const unsigned char* data, size_t size) : DULStream(0xFFFFFFFFu, 0xFFFFFFFFu), itsData(data), itsSize(size) {}
    FuzzTransport(std::vector<unsigned char> owned)
        : DULStream(0xFFFFFFFFu, 0xFFFFFFFFu), itsOwned(std::move(owned)), itsData(itsOwned.data()), itsSize(itsOwned.size()) {}

    size_t Read(unsigned char* buffer, size_t size) override {
        // As a transport must: fewer bytes than asked only at the end of the input.
        const size_t n = std::min(size, itsSize - itsPosition);
        if (n != 0)
            std::memcpy(buffer, itsData + itsPosition, n);
        itsPosition += n;
        return n;
    }
    void Write(IOBuffer* buffer) override {
        Write(buffer->GetCopyOutPointer(), buffer->GetBytesAvailable());
        delete buffer;
    }
    void Write(const unsigned char* data, size_t size) override {
        itsWritten += size;
        if (itsCapture && size != 0)
            itsCapture->insert(itsCapture->end(), data, data + size);
    }
    void Close() override { itsClosed = true; }
    // Adds to what reads deliver (a transport made over bytes of its own, as a peer that answers).
    void Append(const unsigned char* data, size_t size) {
        itsOwned.insert(itsOwned.end(), data, data + size);
        itsData = itsOwned.data();
        itsSize = itsOwned.size();
    }
    int InputConnected() override { return itsClosed ? 0 : 1; }
    int OutputConnected() override { return itsClosed ? 0 : 1; }

    size_t itsWritten = 0;
    // Where written bytes are kept, when set (the caller's).
    std::vector<unsigned char>* itsCapture = nullptr;

private:
    std::vector<unsigned char> itsOwned;
    const unsigned char* itsData;
    size_t itsSize;
    size_t itsPosition = 0;
    bool itsClosed = false;
};

} // namespace fuzz
