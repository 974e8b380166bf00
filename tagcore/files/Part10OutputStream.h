#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/io/OutputStream.h"

class Part10Header;

// Writes a Part 10 file: opening writes the preamble (the header's, or 128 zero bytes), "DICM" and the
// header's group 0002 in explicit VR little endian; everything written afterwards is the data set, which
// must be encoded in the header's transfer syntax. Subclasses reach their target through WriteImpl.
class TAGCORE_API Part10OutputStream : public OutputStream {
public:
    ~Part10OutputStream() override;
    Part10OutputStream(const Part10OutputStream&) = delete;
    Part10OutputStream& operator=(const Part10OutputStream&) = delete;

    using OutputStream::Write;
    // Hands a non-empty block to WriteImpl and counts it.
    void Write(const unsigned char* data, unsigned int count) override;
    void Flush() override = 0;
    // Throws: the stream cannot seek.
    void Seek(unsigned int position) override;
    int CanSeek() const override;
    // The bytes written, meta information included.
    unsigned int GetStreamPosition() const override;
    // 1 once the meta information is written.
    int TakesFileDataSet() const override { return itsMetaWritten; }

    const Part10Header* GetPart10Header() const { return itsHeader; }
    // The header's transfer syntax UID, or an empty string without a header.
    const RWCString& GetTransferSyntaxUID() const;

    static const RWCString itsEmptyString;

protected:
    // The header is taken over (deleted with the stream) when owned is 1, else only referred to.
    Part10OutputStream(Part10Header* header, int owned);
    // Writes the meta information. Throws StreamIOException (result code 3 when the header lacks a UID).
    virtual void Open();
    virtual void WriteImpl(const unsigned char* data, unsigned int count) = 0;
    virtual void SeekImpl(unsigned int position);
    void SetPosition(unsigned int position) { itsPosition = position; }

private:
    unsigned int itsPosition;
    int itsOwnsHeader;
    int itsMetaWritten = 0;
    Part10Header* itsHeader;
};
