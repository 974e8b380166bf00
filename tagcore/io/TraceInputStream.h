#pragma once

#include <deque>
#include <iosfwd>

#include "tagcore/io/InputStream.h"

// A diagnostic decorator: forwards everything to a borrowed source, echoes each byte read to an optional
// stream and keeps the most recent bytes read as a history that printHistory writes out.
class TAGCORE_API TraceInputStream : public InputStream {
public:
    TraceInputStream(InputStream& source, int historyLength, std::ostream* echo);
    TraceInputStream(const TraceInputStream&) = default;
    TraceInputStream& operator=(const TraceInputStream&) = default;
    ~TraceInputStream() override;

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

    // Records one byte at the current position; it enters the history only when notInHistory is false.
    void recordByte(int value, bool notInHistory);
    void recordBytes(unsigned char* data, unsigned int offset, unsigned int count);
    void printHistory(std::ostream& os) const;

    unsigned int GetTracePosition() const { return itsPosition; }

private:
    static void PrintByte(std::ostream& os, unsigned int position, int value);
    void ClearHistory() { itsHistory.clear(); }

    InputStream* itsSource;
    std::deque<int> itsHistory; // oldest first
    int itsHistoryLength;
    unsigned int itsPosition = 0;
    std::ostream* itsEcho;
};
