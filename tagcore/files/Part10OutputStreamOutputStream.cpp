/*
 * Forwards the bytes of a Part 10 file to a target stream that Open attaches and Close detaches.
 * The target pointer doubles as the open flag: while it is null, Flush and Close do nothing.
 */
#include "tagcore/files/Part10OutputStreamOutputStream.h"

#include "tagcore/foundation/StreamIOException.h"

Part10OutputStreamOutputStream::Part10OutputStreamOutputStream(Part10Header* header)
    : Part10OutputStream(header, 1), itsTarget(nullptr) {}

Part10OutputStreamOutputStream::Part10OutputStreamOutputStream(const Part10Header& header)
    : Part10OutputStream(const_cast<Part10Header*>(&header), 0), itsTarget(nullptr) {}

Part10OutputStreamOutputStream::~Part10OutputStreamOutputStream() {
    try {
        Close();
    } catch (...) {
    }
}

void Part10OutputStreamOutputStream::Open(OutputStream& target) {
    itsTarget = &target;
    try {
        Part10OutputStream::Open();
    } catch (const StreamIOException&) {
        // An error while closing is dropped so that the caller gets the original
        // StreamIOException.
        try {
            Close();
        } catch (...) {
        }
        throw;
    }
}

void Part10OutputStreamOutputStream::Flush() {
    if (itsTarget)
        itsTarget->Flush();
}

void Part10OutputStreamOutputStream::Close() {
    if (!itsTarget)
        return;
    OutputStream* target = itsTarget;
    // Cleared before the call, so that if the target's Close throws, the destructor does not close
    // it a second time.
    itsTarget = nullptr;
    target->Close();
}

void Part10OutputStreamOutputStream::WriteImpl(const unsigned char* data, unsigned int count) {
    if (itsTarget)
        itsTarget->Write(data, count);
}
