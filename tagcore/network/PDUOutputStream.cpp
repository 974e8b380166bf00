/*
 * Collects body bytes in a list of buffers and sends them as PDUs behind a 6-byte header. Both
 * Write forms append to itsBuffers and raise itsPDULength, FinishPDU hands the buffers to the
 * transport, and DiscardPDU deletes them. Buffers in the list belong to this stream until then.
 * itsPDULength equals the bytes held and stays within itsMaxUserDataSize. The PDU type has to be
 * set before the first body byte is written.
 */
#include "tagcore/network/PDUOutputStream.h"

#include <algorithm>
#include <memory>

#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/DULStream.h"
#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PDUInputStream.h"

unsigned PDUOutputStream::itsDefaultMaxPDUSendLength = 32768;

namespace {

// New body buffers never take more than this, whatever the transport offers: a body is sent as a list
// of buffers anyway.
const unsigned kLargestBodyBuffer = 1u << 20;

// The 6 header bytes count towards the send length: 32768 leaves 32762 for the body, and a length
// below 14 gives 8, the same as 14.
unsigned UserDataSizeFor(unsigned sendLength) {
    return sendLength < 14 ? 8 : sendLength - 6;
}

} // namespace

PDUOutputStream::PDUOutputStream(DULStream& transport, unsigned maxSendLength)
    : itsPDUType(0), itsReserved(0), itsPDULength(0), itsTransport(transport), itsBlockSize(4096),
      itsMaxUserDataSize(UserDataSizeFor(maxSendLength)) {}

PDUOutputStream::~PDUOutputStream() {
    for (IOBuffer* buffer : itsBuffers)
        delete buffer;
}

RWCString PDUOutputStream::PDUTypeToString(PDUType type) {
    return PDUInputStream::PDUTypeToString(static_cast<PDUInputStream::PDUType>(type));
}

// Setting the type already in force is accepted even with bytes buffered.
void PDUOutputStream::SetPDUType(PDUType type) {
    if (type == itsPDUType)
        return;
    if (itsPDULength != 0)
        PDUCodec::Fail("PDUOutputStream::SetPDUType(): Invalid attempt to change PDU type for non-empty PDU",
                       TCInternalError);
    itsPDUType = static_cast<unsigned char>(type);
}

// A transport that names no block size gets buffers of itsBlockSize, cut to the body limit. With
// 4096 and a body limit of 32762, a full body takes eight buffers.
unsigned PDUOutputStream::NewBufferCapacity() const {
    unsigned capacity = itsTransport.GetMaximumOutputBlockSize();
    if (capacity == 0)
        capacity = itsBlockSize;
    return std::min({capacity, itsMaxUserDataSize, kLargestBodyBuffer});
}

// A pass copies the smallest of three amounts: the bytes still to write, the room in the PDU and
// the room in the last buffer. With a body limit of 8, an empty PDU and 20 bytes to write, two
// PDUs of 8 bytes are sent and 4 bytes stay buffered.
void PDUOutputStream::Write(const unsigned char* data, size_t count) {
    while (count > 0) {
        if (itsPDULength >= itsMaxUserDataSize)
            FinishPDU();
        size_t chunk = std::min<size_t>(count, itsMaxUserDataSize - itsPDULength);
        if (itsBuffers.empty() || itsBuffers.back()->GetAvailableFreeSpace() == 0) {
            // Growing the list may throw, so the new buffer keeps its owner until push_back has
            // succeeded.
            std::unique_ptr<IOBuffer> fresh(new IOBuffer(NewBufferCapacity()));
            itsBuffers.push_back(fresh.get());
            fresh.release();
        }
        IOBuffer* last = itsBuffers.back();
        chunk = std::min<size_t>(chunk, last->GetAvailableFreeSpace());
        last->CopyIn(data, static_cast<unsigned>(chunk));
        itsPDULength += static_cast<unsigned>(chunk);
        data += chunk;
        count -= chunk;
        if (itsPDULength == itsMaxUserDataSize)
            FinishPDU();
    }
}

void PDUOutputStream::Write(IOBuffer* buffer) {
    if (!buffer)
        return;
    std::unique_ptr<IOBuffer> owned(buffer);
    const unsigned count = owned->GetBytesAvailable();
    if (count > itsMaxUserDataSize)
        PDUCodec::Fail("PDUOutputStream::Write(): IOBuffer contains more bytes than PDU user data size",
                       TCInvalidArgument);
    if (count == 0)
        return;
    // The PDU built so far goes out first, because the block may not be split and must not push
    // the body over its limit.
    if (count > GetAvailableFreeSpace())
        FinishPDU();
    if (gTCTracer.Trace(TCTrace::TCTracePDataTF))
        gTCTracer << startinfoentry << "PDUOutputStream::Write(IOBuffer*): " << count << " bytes appended to "
                  << PDUTypeToString(static_cast<PDUType>(GetPDUType())) << endentry;
    itsBuffers.push_back(owned.get());
    owned.release();
    // A body that this block fills exactly is not sent here, unlike in the byte form; it waits for
    // the next write or for FinishPDU.
    itsPDULength += count;
}

void PDUOutputStream::DULWrite(unsigned char value) {
    Write(&value, 1);
}

void PDUOutputStream::DULWrite(unsigned short value) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value)};
    Write(bytes, sizeof bytes);
}

void PDUOutputStream::DULWrite(unsigned int value) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
        static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    Write(bytes, sizeof bytes);
}

void PDUOutputStream::FinishPDU() {
    if (itsPDULength == 0)
        return;
    // The body leaves this stream before anything is sent, so a failing transport leaves an empty PDU.
    std::vector<std::unique_ptr<IOBuffer>> body;
    // With the room reserved, emplace_back does not reallocate and throw half-way, when some
    // buffers would belong to both lists.
    body.reserve(itsBuffers.size());
    for (IOBuffer* buffer : itsBuffers)
        body.emplace_back(buffer);
    itsBuffers.clear();
    const unsigned length = itsPDULength;
    itsPDULength = 0;

    if (gTCTracer.Trace(TCTrace::TCTracePDataTF))
        gTCTracer << startinfoentry << "PDUOutputStream::FinishPDU(): sending PDU header\n"
                  << "\tPDU Type:                 " << PDUTypeToString(static_cast<PDUType>(GetPDUType()))
                  << "\n\tReserved:                 " << static_cast<unsigned>(itsReserved)
                  << "\n\tPDU Length:               " << length
                  << "\n\tMaximum User Data Length: " << itsMaxUserDataSize << endentry;

    // The header is a buffer of its own ahead of the body buffers, and all of them leave in one gathered
    // transport write without being copied together: a header sent on its own would wait on the peer's
    // delayed acknowledgement before the body could follow (small-segment coalescing), once per PDU.
    std::vector<IOBuffer*> pieces;
    // Reserved before the first release, so that no push_back can throw while a buffer has no
    // owner.
    pieces.reserve(body.size() + 1);
    IOBuffer* header = new IOBuffer(6);
    // The length written is that of the body alone; the 6 header bytes are not counted.
    const unsigned char bytes[6] = {itsPDUType,
                                    itsReserved,
                                    static_cast<unsigned char>(length >> 24),
                                    static_cast<unsigned char>(length >> 16),
                                    static_cast<unsigned char>(length >> 8),
                                    static_cast<unsigned char>(length)};
    header->CopyIn(bytes, sizeof bytes);
    pieces.push_back(header);
    for (auto& buffer : body)
        pieces.push_back(buffer.release());
    // Nothing here deletes the pieces after the call: they have been released and go over to the
    // transport.
    itsTransport.WriteGather(pieces.data(), pieces.size());
}

void PDUOutputStream::DiscardPDU() {
    for (IOBuffer* buffer : itsBuffers)
        delete buffer;
    itsBuffers.clear();
    itsPDULength = 0;
}

void PDUOutputStream::FlushOutput() {
    itsTransport.FlushOutput();
}

unsigned PDUOutputStream::GetMaximumOutputBlockSize() const {
    const unsigned transportBlock = itsTransport.GetMaximumOutputBlockSize();
    // A transport without a block size of its own leaves the PDU's size as the limit.
    return transportBlock == 0 ? itsMaxUserDataSize : std::min(itsMaxUserDataSize, transportBlock);
}

// A buffered body larger than the new limit is sent under the old one first; otherwise the
// subtraction in GetAvailableFreeSpace would wrap below zero.
void PDUOutputStream::SetMaxPDUSendLength(unsigned length) {
    const unsigned size = UserDataSizeFor(length);
    if (size < itsPDULength)
        FinishPDU();
    itsMaxUserDataSize = size;
}

unsigned PDUOutputStream::GetDefaultMaxPDUSendLength() {
    return itsDefaultMaxPDUSendLength;
}

void PDUOutputStream::SetDefaultMaxPDUSendLength(unsigned length) {
    itsDefaultMaxPDUSendLength = length < 14 ? 14 : length;
}
