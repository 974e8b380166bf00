/*
 * Collects message bytes into a current PDV and passes full ones, each behind a 6-byte header, to
 * the PDU stream. Both Write methods fill the current PDV; FinishPDV moves it into the pending
 * slot after sending whatever was there, and WritePendingPDV builds the header and hands the
 * buffers over. Message type and context ID must be set before data is written, and FinishPDV with
 * last set must come at the end, or the held-back data is never sent.
 */
#include "tagcore/network/PDVOutputStream.h"

#include <algorithm>
#include <memory>

#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PDUOutputStream.h"

namespace {

// Data buffers never take more than this, however large the PDVs may be: a PDV is handed on as a list
// of buffers anyway.
const unsigned kLargestDataBuffer = 1u << 20;
// Used when neither the PDV nor the transport names a block size.
const unsigned kDefaultBlockSize = 4096;

// The 6 bytes are the 4-byte length, the context ID and the control byte, so 16378 bytes of user
// data leave 16372. The result is at least 1 because with 0 the loop in Write would make no
// progress.
unsigned MaxPDVDataSizeOf(const PDUOutputStream& pduStream) {
    const unsigned userData = pduStream.GetMaxUserDataSize();
    return userData > 6 ? userData - 6 : 1;
}

} // namespace

PDVOutputStream::PDVOutputStream(PDUOutputStream& pduStream)
    : itsPDVLength(0), itsPresentationContextID(0), itsMessageType(NoMessageType), itsLastFragmentWritten(0),
      itsMaxPDVDataSize(MaxPDVDataSizeOf(pduStream)), itsPDUStream(pduStream), itsPendingMessageType(NoMessageType),
      itsPendingLength(0), itsPendingPresentationContextID(0) {}

PDVOutputStream::~PDVOutputStream() {
    DeleteBuffers(itsBuffers);
    DeleteBuffers(itsPendingBuffers);
}

void PDVOutputStream::DeleteBuffers(std::vector<IOBuffer*>& buffers) {
    for (IOBuffer* buffer : buffers)
        delete buffer;
    buffers.clear();
}

RWCString PDVOutputStream::MessageTypeToString(MessageType type) {
    switch (type) {
    case Command: return "COMMAND";
    case DataSet: return "DATA";
    default: break;
    }
    return RWCString("Invalid Message Type (") + PDUCodec::Decimal(static_cast<int>(type)) + ")";
}

unsigned PDVOutputStream::GetMaxPDVSize() const { return itsPDUStream.GetMaxUserDataSize(); }

// Only the current PDV blocks a change: the pending one carries its own copy of type and ID, so
// both may change as soon as the current PDV is closed.
void PDVOutputStream::SetMessageType(MessageType type) {
    if (type != itsMessageType && itsPDVLength != 0)
        PDUCodec::Fail("PDVOutputStream::SetMessageType(): Invalid attempt to change message type for non-empty PDV",
                       TCInternalError);
    itsMessageType = type;
    itsPDUStream.SetPDUType(PDUOutputStream::PDataTF);
}

void PDVOutputStream::SetPresentationContextID(unsigned char id) {
    if (id != itsPresentationContextID && itsPDVLength != 0)
        PDUCodec::Fail("PDVOutputStream::SetPresentationContextID(): Invalid attempt to change presentation context "
                       "ID for non-empty PDV",
                       TCInternalError);
    itsPresentationContextID = id;
}

unsigned int PDVOutputStream::GetMaximumOutputBlockSize() const {
    return std::min(itsMaxPDVDataSize, itsPDUStream.GetMaximumOutputBlockSize());
}

// The result is at least 1, since a zero block size is replaced first and the maximum PDV data
// size is never 0. With 16372 data bytes per PDV and no block size named, buffers get 4096 bytes.
unsigned PDVOutputStream::NewBufferCapacity() const {
    unsigned capacity = GetMaximumOutputBlockSize();
    if (capacity == 0)
        capacity = kDefaultBlockSize;
    return std::min({capacity, itsMaxPDVDataSize, kLargestDataBuffer});
}

// With a maximum of 100 and 30 bytes collected, writing 250 bytes takes 70 and closes a PDV, takes
// 100 and closes another, then leaves 80 in the current one.
void PDVOutputStream::Write(const unsigned char* data, unsigned int count) {
    if (count != 0 && itsLastFragmentWritten)
        PDUCodec::Fail("PDVOutputStream::Write(): the message's last fragment has already been written",
                       TCInternalError);
    while (count > 0) {
        // The current PDV can be full on entry, because the IOBuffer overload may fill it exactly
        // without closing it.
        if (itsPDVLength >= itsMaxPDVDataSize)
            FinishPDV(0);
        unsigned chunk = std::min(count, itsMaxPDVDataSize - itsPDVLength);
        if (itsBuffers.empty() || itsBuffers.back()->GetAvailableFreeSpace() == 0) {
            // The smart pointer keeps ownership until push_back has succeeded, so a failing
            // allocation there does not leak the buffer.
            std::unique_ptr<IOBuffer> fresh(new IOBuffer(NewBufferCapacity()));
            itsBuffers.push_back(fresh.get());
            fresh.release();
        }
        IOBuffer* last = itsBuffers.back();
        chunk = std::min(chunk, last->GetAvailableFreeSpace());
        last->CopyIn(data, chunk);
        itsPDVLength += chunk;
        data += chunk;
        count -= chunk;
        if (itsPDVLength == itsMaxPDVDataSize)
            FinishPDV(0);
    }
}

void PDVOutputStream::Write(IOBuffer* buffer) {
    if (!buffer)
        return;
    // Owned from here on, so the buffer is deleted on each failure and also when it is empty.
    std::unique_ptr<IOBuffer> owned(buffer);
    const unsigned count = owned->GetBytesAvailable();
    if (count > itsMaxPDVDataSize)
        PDUCodec::Fail("PDVOutputStream::Write(): IOBuffer contains more bytes than PDV user data size",
                       TCInvalidArgument);
    if (count == 0)
        return;
    if (itsLastFragmentWritten)
        PDUCodec::Fail("PDVOutputStream::Write(): the message's last fragment has already been written",
                       TCInternalError);
    // Closing resets the current length to 0, so a block within the maximum then fits. With a
    // maximum of 100 and 70 collected, a 40-byte block closes the PDV at 70 and starts the next.
    if (count > GetAvailableFreeSpace())
        FinishPDV(0);
    itsBuffers.push_back(owned.get());
    owned.release();
    itsPDVLength += count;
}

void PDVOutputStream::FinishPDV(int last) {
    if (itsLastFragmentWritten)
        return;
    itsLastFragmentWritten = last ? 1 : 0;
    if (itsPDVLength != 0) {
        // The current PDV has data, so the pending one cannot be the last fragment. It must go out
        // before the slot is refilled, which also leaves its buffer list empty for the swap.
        if (itsPendingLength != 0)
            WritePendingPDV(0);
        itsPendingMessageType = itsMessageType;
        itsPendingPresentationContextID = itsPresentationContextID;
        itsPendingLength = itsPDVLength;
        itsPendingBuffers.swap(itsBuffers);
        itsPDVLength = 0;
        if (last)
            WritePendingPDV(1);
    } else if (last && itsPendingLength != 0) {
        // Reached when the data ended exactly on a PDV boundary: the pending PDV gets the
        // last-fragment bit, and no empty PDV has to follow.
        WritePendingPDV(1);
    }
}

void PDVOutputStream::WritePendingPDV(int last) {
    itsPDUStream.SetPDUType(PDUOutputStream::PDataTF);
    // Small PDVs share a PDU while they fit with their headers; otherwise the PDU is sent first.
    // The sum is widened so that adding 6 cannot wrap.
    if (itsPDUStream.GetAvailableFreeSpace() < static_cast<unsigned long long>(itsPendingLength) + 6)
        itsPDUStream.FinishPDU();

    // The data leaves this stream before anything is written, so that a failing transport can never
    // make it be sent twice or deleted twice.
    std::vector<std::unique_ptr<IOBuffer>> data;
    // Reserving up front means emplace_back cannot reallocate and throw while both lists own the
    // same buffers.
    data.reserve(itsPendingBuffers.size());
    for (IOBuffer* buffer : itsPendingBuffers)
        data.emplace_back(buffer);
    itsPendingBuffers.clear();
    const unsigned length = itsPendingLength;
    itsPendingLength = 0;

    const unsigned itemLength = length + 2;
    // The item length counts the ID and control byte but not itself: 100 data bytes give 102 and
    // occupy 106 in the PDU. The control byte is 3 for a command's last fragment, 1 for an earlier
    // one, 2 and 0 likewise for a data set.
    const unsigned char control =
        static_cast<unsigned char>((itsPendingMessageType == Command ? 1 : 0) | (last ? 2 : 0));
    if (gTCTracer.Trace(TCTrace::TCTracePDataTF))
        gTCTracer << startinfoentry << "PDVOutputStream::WritePendingPDV(): sending PDV\n"
                  << "\tPDV Length:              " << itemLength
                  << "\n\tPresentation Context ID: " << static_cast<unsigned>(itsPendingPresentationContextID)
                  << "\n\tMessage Type:            " << MessageTypeToString(itsPendingMessageType)
                  << "\n\tEnd of Message:          " << (last ? "Yes" : "No") << endentry;

    std::unique_ptr<IOBuffer> header(new IOBuffer(6));
    const unsigned char bytes[6] = {static_cast<unsigned char>(itemLength >> 24),
                                    static_cast<unsigned char>(itemLength >> 16),
                                    static_cast<unsigned char>(itemLength >> 8),
                                    static_cast<unsigned char>(itemLength),
                                    itsPendingPresentationContextID,
                                    control};
    header->CopyIn(bytes, sizeof bytes);
    itsPDUStream.Write(header.release());
    // Each buffer is released only at its own Write, so if one fails, those not yet handed over
    // are still deleted here.
    for (auto& buffer : data)
        itsPDUStream.Write(buffer.release());
}

void PDVOutputStream::FinishPDU() { itsPDUStream.FinishPDU(); }

void PDVOutputStream::FlushOutput() { itsPDUStream.FlushOutput(); }
