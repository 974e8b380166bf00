/*
 * Answers reads with 0 bytes and refuses positions by throwing; CanSeek returns 0 so that callers
 * can find out beforehand.
 */
#include "tagcore/io/NullInputStream.h"

#include "tagcore/foundation/StreamIOException.h"

NullInputStream::~NullInputStream() = default;

unsigned int NullInputStream::Read(unsigned char*, unsigned int) { return 0; }

void NullInputStream::Seek(unsigned int) {
    throw StreamIOException("NullInputStream does not support Seek(size_t)", TCUnsupportedOperation, 0);
}

int NullInputStream::CanSeek() const { return 0; }

unsigned int NullInputStream::GetStreamPosition() const {
    throw StreamIOException("NullInputStream does not support GetStreamPosition()", TCUnsupportedOperation, 0);
}

// The largest unsigned value, so the source sets no practical limit on block size.
unsigned int NullInputStream::GetPreferredInputBlockSize() const { return 0xFFFFFFFFu; }

// Ignored; the getter keeps returning its fixed value.
void NullInputStream::SetPreferredInputBlockSize(unsigned int) {}

void NullInputStream::Close() {}

long long NullInputStream::GetRemainingLength() const { return 0; }
