/*
 * Presents a message that is spread over several PDVs as one continuous run of bytes. Start opens
 * the first PDV and remembers its presentation context; Read and Skip share Consume, which opens
 * further PDVs as needed until the count is met or the message ends. A message has to be used up,
 * by reading or by Flush, before the next Start.
 */
#include "tagcore/network/DICOMMessageInputStream.h"

#include <algorithm>

#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PDUInputStream.h"

DICOMMessageInputStream::DICOMMessageInputStream(PDUInputStream& pduStream)
    : PDVInputStream(pduStream), itsMessageLength(0), itsCurrentPresentationContextID(0) {}

DICOMMessageInputStream::~DICOMMessageInputStream() {
    try {
        Flush();
    } catch (...) {
        // The stream is being destroyed, typically while a failure is handled: nothing to report to.
    }
}

int DICOMMessageInputStream::Start() {
    // Unread bytes in the current PDV or a PDV still to come both mean that the message is
    // unfinished.
    if (HasMoreData() || !IsEndOfMessage())
        PDUCodec::Fail("PDVInputStream::Start(): Previous message not finished when attempting to start reading next "
                       "message",
                       TCMessageNotFullyRead);
    itsMessageLength = 0;
    const int opened = PDVInputStream::Start();
    itsCurrentPresentationContextID = opened ? GetPresentationContextID() : 0;
    return opened;
}

// Delivers (or, with a null buffer, drops) up to count bytes of the message.
unsigned int DICOMMessageInputStream::Consume(unsigned char* buffer, unsigned int count) {
    unsigned int total = 0;
    while (total < count) {
        if (!HasMoreData()) {
            if (IsEndOfMessage())
                break;
            if (!PDVInputStream::Start())
                break;
            // Each PDV opened here must carry the context ID that Start stored; Flush drops data
            // without this check.
            if (GetPresentationContextID() != itsCurrentPresentationContextID)
                PDUCodec::Fail("PDU_Service::GetInputTransferSyntax(): Presentation context specified in data "
                               "message does not match current presentation context in use for command",
                               TCContextMismatch);
            continue;
        }
        // Limited to the current PDV: with 100 bytes wanted and 60 left in it, this takes 60, and
        // the next PDV supplies the other 40.
        const unsigned want = std::min(count - total, PDVInputStream::GetRemainingLength());
        const unsigned got = buffer ? PDVInputStream::Read(buffer + total, want)
                                    : PDVInputStream::Skip(want);
        if (got == 0)
            PDUCodec::Fail("DICOMMessageInputStream::Read(): unable to read all data in PDV", TCEndOfFile);
        total += got;
    }
    // Counts skipped bytes as well as delivered ones.
    itsMessageLength += total;
    return total;
}

unsigned int DICOMMessageInputStream::Read(unsigned char* buffer, unsigned int count) {
    if (count == 0 || !buffer)
        return 0;
    return Consume(buffer, count);
}

unsigned int DICOMMessageInputStream::Skip(unsigned int count) { return count == 0 ? 0 : Consume(nullptr, count); }

void DICOMMessageInputStream::Flush() {
    for (;;) {
        if (HasMoreData()) {
            itsMessageLength += PDVInputStream::Skip(PDVInputStream::GetRemainingLength());
        } else if (!IsEndOfMessage()) {
            if (!PDVInputStream::Start())
                break;
        } else {
            break;
        }
    }
}

void DICOMMessageInputStream::Close() { PDVInputStream::Close(); }

unsigned int DICOMMessageInputStream::GetPreferredInputBlockSize() const {
    return PDVInputStream::GetPreferredInputBlockSize();
}

long long DICOMMessageInputStream::GetRemainingLength() const {
    // The remainder is known only once the last PDV is open; until then -1 stands for an unknown
    // length.
    if (IsEndOfMessage())
        return PDVInputStream::GetRemainingLength();
    return -1;
}
