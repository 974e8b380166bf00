/*
 * Advances a position by the length of each write and drops the data.
 */
#include "tagcore/io/NullOutputStream.h"

#include <memory>

#include "tagcore/foundation/IOBuffer.h"

NullOutputStream::~NullOutputStream() = default;

void NullOutputStream::Write(IOBuffer* buffer) {
    // Takes ownership, so the buffer is deleted here; null counts as nothing.
    std::unique_ptr<IOBuffer> owned(buffer);
    if (owned)
        itsPosition += owned->GetBytesAvailable();
}

void NullOutputStream::Write(const unsigned char*, unsigned int count) { itsPosition += count; }

void NullOutputStream::Flush() {}

// Moves the count itself, so seeking to 0 starts a new measurement.
void NullOutputStream::Seek(unsigned int position) { itsPosition = position; }

int NullOutputStream::CanSeek() const { return 1; }

unsigned int NullOutputStream::GetStreamPosition() const { return itsPosition; }
