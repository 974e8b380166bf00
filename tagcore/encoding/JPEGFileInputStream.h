#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/io/InputStream.h"

class ByteBuffer;

// Walks the markers and marker segments of a JPEG codestream without decoding it, to find where the
// codestream starts (SOI) and ends (EOI). Reads its source byte by byte where no segment length tells
// how far to go, so it never takes more from the source than the structure needs.
class TAGCORE_API JPEGFileInputStream : public InputStream {
public:
    static constexpr int M_SOI = 0xD8;
    static constexpr int M_EOI = 0xD9;

    // Borrows the source; delivers at most limit bytes in total (0xFFFFFFFF: no limit).
    JPEGFileInputStream(InputStream& source, unsigned int limit = 0xFFFFFFFFu);
    // Owns the source and deletes it with itself.
    JPEGFileInputStream(InputStream* source, unsigned int limit = 0xFFFFFFFFu);
    JPEGFileInputStream(const JPEGFileInputStream&) = delete;
    JPEGFileInputStream& operator=(const JPEGFileInputStream&) = delete;
    ~JPEGFileInputStream() override;

    unsigned int Read(unsigned char* buffer, unsigned int count) override;
    unsigned int Skip(unsigned int count) override;
    void Seek(unsigned int position) override;
    int CanSeek() const override;
    int Length() const override;
    unsigned int GetStreamPosition() const override;
    unsigned int GetPushbackLimit() const override;
    unsigned int GetPreferredInputBlockSize() const override;
    void SetPreferredInputBlockSize(unsigned int size) override;
    void Close() override;

    // The bytes come out again before anything else, in the order pushed back.
    using InputStream::Pushback;
    void Pushback(unsigned char* data, unsigned int count);

    // The next byte (0 to 255), or -1 at the end.
    int readByte();
    // The next two bytes as a big-endian number, or -1.
    int readLength();
    // Finds the next marker; returns the bytes consumed (everything passed over, the marker and, for a
    // segment marker, its length field) or -1 at the end. length is -1 for a marker without segment.
    long long readMarker(int& marker, int& length);

    // marker is M_SOI or M_EOI. For SOI: the stream is left standing at the SOI, the result is the count
    // of bytes before it. For EOI: the bytes consumed through the EOI. -1 when the stream ends first.
    long long seekToCodestreamPosition(int marker);
    long long seekToStartOfCodestream() { return seekToCodestreamPosition(M_SOI); }
    long long seekToEndOfCodestream() { return seekToCodestreamPosition(M_EOI); }

    // Prints every marker to standard output; returns the bytes read.
    long long dumpJPEGMarkers();

    static RWCString getMarkerName(int marker);
    static RWCString getMarkerDescription(int marker);
    static bool isMarkerHasParameters(int marker);
    static bool isReservedMarker(int marker);

private:
    unsigned int TakePushedBack(unsigned char* buffer, unsigned int count);
    unsigned int PushedBackBytes() const;

    InputStream* itsSource;
    InputStream* itsOwnedSource;
    ByteBuffer* itsPushbackBuffer = nullptr;
    unsigned int itsLimit;
    unsigned int itsPosition = 0;
};
