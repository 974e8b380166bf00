#pragma once

#include "tagcore/files/Part10OutputStream.h"

// Writes a Part 10 file into another output stream, which is borrowed: Close and the destructor close
// it, nothing deletes it. Cannot seek.
class TAGCORE_API Part10OutputStreamOutputStream : public Part10OutputStream {
public:
    // Takes the header over.
    explicit Part10OutputStreamOutputStream(Part10Header* header);
    // Refers to the caller's header, which must outlive the stream.
    explicit Part10OutputStreamOutputStream(const Part10Header& header);
    ~Part10OutputStreamOutputStream() override;

    // Writes the meta information to the target. A failure closes this stream (and the target) and
    // passes the StreamIOException on.
    void Open(OutputStream& target);
    using Part10OutputStream::Open;
    void Flush() override;
    void Close() override;

protected:
    void WriteImpl(const unsigned char* data, unsigned int count) override;

private:
    OutputStream* itsTarget;
};
