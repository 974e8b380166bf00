/*
 * Wraps another input stream so that the bytes passing through it can be watched. Data read from
 * the source goes through recordBytes to recordByte, which echoes it, advances a position counter
 * and adds it to a bounded history. The history has no positions of its own: printHistory works
 * them out by counting back from the counter. Calls that move the stream without reading therefore
 * adjust the counter and drop the history together.
 */
#include "tagcore/io/TraceInputStream.h"

#include <ostream>

TraceInputStream::TraceInputStream(InputStream& source, int historyLength, std::ostream* echo)
    : itsSource(&source), itsHistoryLength(historyLength), itsEcho(echo) {}

TraceInputStream::~TraceInputStream() = default;

// Position 16 with value 255 prints as "16 (0x10): 0xff (255)". The base is set back to decimal at
// the end so that later output to the same stream is not in hex.
void TraceInputStream::PrintByte(std::ostream& os, unsigned int position, int value) {
    os << std::dec << position << " (0x" << std::hex << position << "): 0x" << value << std::dec << " (" << value
       << ")";
}

void TraceInputStream::recordByte(int value, bool notInHistory) {
    if (itsEcho)
        PrintByte(*itsEcho, itsPosition, value);
    ++itsPosition;
    if (notInHistory)
        return;
    // Holds up to the history length plus one entries; the oldest makes room for the newest.
    if (itsHistoryLength < 0 || static_cast<long long>(itsHistory.size()) > itsHistoryLength) {
        // With a length of 2 the history settles at three entries. A negative length keeps just
        // the newest byte.
        if (!itsHistory.empty())
            itsHistory.pop_front();
    }
    itsHistory.push_back(value);
}

void TraceInputStream::recordBytes(unsigned char* data, unsigned int offset, unsigned int count) {
    for (unsigned int i = 0; i < count; ++i)
        recordByte(data[offset + i], false);
}

void TraceInputStream::printHistory(std::ostream& os) const {
    // With the counter at 10 and three entries, the oldest byte was at position 7.
    unsigned int position = itsPosition - static_cast<unsigned int>(itsHistory.size());
    for (int value : itsHistory)
        PrintByte(os, position++, value);
}

unsigned int TraceInputStream::Read(unsigned char* buffer, unsigned int count) {
    unsigned int n = itsSource->Read(buffer, count);
    // Only the n bytes actually delivered are recorded, which may be fewer than count.
    recordBytes(buffer, 0, n);
    return n;
}

unsigned int TraceInputStream::Skip(unsigned int count) {
    unsigned int n = itsSource->Skip(count);
    itsPosition += n;
    // The skipped bytes were never seen, so older entries would no longer adjoin the counter and
    // would print with wrong positions.
    ClearHistory();
    return n;
}

void TraceInputStream::Seek(unsigned int position) {
    ClearHistory();
    itsPosition = position;
    itsSource->Seek(position);
}

int TraceInputStream::CanSeek() const { return itsSource->CanSeek(); }

int TraceInputStream::Length() const { return itsSource->Length(); }

unsigned int TraceInputStream::GetStreamPosition() const { return itsSource->GetStreamPosition(); }

void TraceInputStream::Pushback(const unsigned char* data, unsigned int count) {
    // Pushed-back bytes will be read again, so the counter steps back and they are echoed a second
    // time at their old positions.
    itsPosition -= count;
    ClearHistory();
    itsSource->Pushback(data, count);
}

unsigned int TraceInputStream::GetPushbackLimit() const { return itsSource->GetPushbackLimit(); }

unsigned int TraceInputStream::GetPreferredInputBlockSize() const { return itsSource->GetPreferredInputBlockSize(); }

void TraceInputStream::SetPreferredInputBlockSize(unsigned int size) { itsSource->SetPreferredInputBlockSize(size); }

void TraceInputStream::Close() { itsSource->Close(); }

long long TraceInputStream::GetRemainingLength() const { return itsSource->GetRemainingLength(); }
