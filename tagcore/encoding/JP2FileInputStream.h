#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/io/InputStream.h"

// Walks the boxes of a JP2 file and the markers of a JPEG 2000 codestream without decoding it, to find
// where the codestream starts and ends. Segment and box contents are skipped by their lengths; packet
// data is scanned byte by byte only where no tile-part length says how long it is.
// Results are signed byte counts; -1 means not found or that the stream ended.
class TAGCORE_API JP2FileInputStream : public InputStream {
public:
    static constexpr int SOC = 0xFF4F, SIZ = 0xFF51, COD = 0xFF52, COC = 0xFF53, TLM = 0xFF55, PLM = 0xFF57,
                         PLT = 0xFF58, QCD = 0xFF5C, QCC = 0xFF5D, RGN = 0xFF5E, POC = 0xFF5F, PPM = 0xFF60,
                         PPT = 0xFF61, CRG = 0xFF63, COM = 0xFF64, SOT = 0xFF90, SOP = 0xFF91, EPH = 0xFF92,
                         SOD = 0xFF93, EOC = 0xFFD9;
    static constexpr int BOX_JP = 0x6A502020, BOX_FTYP = 0x66747970, BOX_JP2H = 0x6A703268, BOX_JP2C = 0x6A703263,
                         BOX_JP2I = 0x6A703269, BOX_XML = 0x786D6C20, BOX_UUID = 0x75756964, BOX_UINF = 0x75696E66;

    // Borrows the source. length: the bytes from the source's current position to its end, used for a box
    // or tile-part that says it runs to the end (0 when no such box is expected).
    JP2FileInputStream(InputStream& source, long long length);
    // Owns the source; closes and deletes it with itself.
    JP2FileInputStream(InputStream* source, long long length);
    JP2FileInputStream(const JP2FileInputStream&) = delete;
    JP2FileInputStream& operator=(const JP2FileInputStream&) = delete;
    ~JP2FileInputStream() override;

    unsigned int Read(unsigned char* buffer, unsigned int count) override;
    unsigned int Skip(unsigned int count) override;
    void Seek(unsigned int position) override;
    int CanSeek() const override;
    int Length() const override;
    unsigned int GetStreamPosition() const override;
    void Pushback(const unsigned char* data, unsigned int count) override;
    unsigned int GetPushbackLimit() const override;
    unsigned int GetPreferredInputBlockSize() const override;
    void SetPreferredInputBlockSize(unsigned int size) override;
    void Close() override;
    long long GetRemainingLength() const override;

    int readByte();
    int read2ByteUnsignedInteger();
    long long readBoxLength();
    long long readExtendedBoxLength();
    // 0xFFFFFFFF when fewer than 4 bytes arrive.
    unsigned int readBoxType();
    // Returns the header size (8 or 16) or -1; length 0 means the box runs to the end of the stream.
    long long readBoxHeader(int& type, long long& length);
    long long readTileLength();
    long long readSOTBody(int& tileIndex, long long& tileLength, int& tilePartIndex, int& tilePartCount);
    // length receives the parameter bytes after the length field, 0 for a marker without one.
    long long readMarkerHeader(int& marker, int& length, bool inCodestream);
    long long findNextSotOrEocMarkerInCodestream(int& marker);
    long long skipData(long long count);

    // Leaves the stream at the first byte of the contiguous codestream box's content; returns the bytes
    // before it and sets length to the content's length.
    long long seekToStartOfCodestream(long long& length);
    // From an SOC: the bytes through the EOC. maxLength 0: no limit.
    long long seekToEndOfCodestream(long long offset, long long maxLength);
    // From just after an SOT segment: the bytes through the SOD of that tile-part.
    long long positionToStartOfData(long long offset, long long maxLength, bool trace);

    long long dumpJP2Boxes();
    long long dumpJP2CodestreamBox(long long offset, long long maxLength);

    static RWCString getBoxName(int type);
    static RWCString getBoxDescription(int type);
    static RWCString getMarkerName(int marker);
    static RWCString getMarkerDescription(int marker);
    static bool isMarkerHasParameters(int marker);

private:
    // Reads up to count bytes, repeating short reads; returns the bytes delivered.
    unsigned int ReadFully(unsigned char* buffer, unsigned int count);
    long long ReadBigEndian(unsigned int size, bool& complete);
    // Walks the codestream; with dump, prints each marker as it goes.
    long long WalkCodestream(long long offset, long long maxLength, bool dump);

    InputStream* itsSource;
    InputStream* itsOwnedSource;
    long long itsStreamLength;
};
