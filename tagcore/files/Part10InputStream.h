#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/io/InputStream.h"

class Part10Header;

// Reads a Part 10 file: Open reads the preamble, "DICM" and the file meta information (group 0002, in
// explicit or implicit VR little endian) into a Part10Header, and from then on the stream delivers the
// bytes of the data set, whose transfer syntax GetTransferSyntaxUID names. A source without meta
// information (a bare data set) is read from its first byte and its transfer syntax guessed.
//
// Positions count from the first byte of the source (the first byte of the preamble). Up to 256 bytes can
// be pushed back. Subclasses reach their source through ReadImpl and SeekImpl.
class TAGCORE_API Part10InputStream : public InputStream {
public:
    ~Part10InputStream() override;
    // A stream over a source is never copied.
    Part10InputStream(const Part10InputStream&) = delete;
    Part10InputStream& operator=(const Part10InputStream&) = delete;

    unsigned int Read(unsigned char* buffer, unsigned int count) override;
    unsigned int Skip(unsigned int count) override;
    void Seek(unsigned int position) override;
    int CanSeek() const override = 0;
    int Length() const override;
    unsigned int GetStreamPosition() const override;
    void Pushback(const unsigned char* data, unsigned int count) override;
    unsigned int GetPushbackLimit() const override;
    void Close() override = 0;
    // The source's size minus the position when the size is known.
    long long GetRemainingLength() const override;

    // The source's size; 0 when unknown.
    virtual unsigned int GetFileSize() const = 0;

    // The meta information read, or null when the source had none.
    const Part10Header* GetPart10Header() const { return itsHeader; }
    const RWCString& GetTransferSyntaxUID() const { return itsTransferSyntaxUID; }
    // The offset of the data set's first byte (0 without meta information).
    int GetHeaderSize() const { return itsHeaderSize; }
    // Called by a loader once the data set is read, with whether it found any element but group lengths:
    // a source without meta information that held none is no data set (eight zero bytes read as group
    // lengths, say), which throws StreamIOException with result 37. A Part 10 file may hold an empty one.
    void RequireDataSet(bool elementFound) const;

    static const unsigned int PushbackCapacity = 256;
    static const unsigned int HeaderBufferSize = 144;
    // The preamble and "DICM".
    static const unsigned int PrefixSize = 132;

protected:
    Part10InputStream();
    // Reads the meta information; see the class comment. Throws StreamIOException.
    virtual void Open(int versionOptional, int lenient);
    // Up to count bytes of the source; 0 at its end.
    virtual unsigned int ReadImpl(unsigned char* buffer, unsigned int count) = 0;
    virtual void SeekImpl(unsigned int position) = 0;
    // Forgets the header and the pushed back bytes (when the source is closed).
    void ResetState();

private:
    void ReadMetaInformation(int versionOptional, int lenient);
    void GuessTransferSyntax();

    unsigned char itsHeaderBuffer[HeaderBufferSize];
    unsigned char itsPushbackBuffer[PushbackCapacity];
    unsigned int itsPushbackCount;
    int itsHeaderSize;
    int itsRawCount;
    Part10Header* itsHeader;
    RWCString itsTransferSyntaxUID;
    unsigned int itsPosition;
};
