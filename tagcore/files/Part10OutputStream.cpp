/*
 * Puts the fixed start of a Part 10 file in front of the data set that the caller writes next.
 * Open turns the header into a data object, then sends preamble, marker and encoded group through
 * Write, which forwards to the subclass's WriteImpl and keeps the running position. A subclass
 * must therefore have its target ready before it calls Open.
 */
#include "tagcore/files/Part10OutputStream.h"

#include <memory>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/encoding/LittleEndianExplicitOutputTransferSyntax.h"
#include "tagcore/files/Part10Header.h"
#include "tagcore/foundation/StreamIOException.h"

Part10OutputStream::Part10OutputStream(Part10Header* header, int owned)
    : itsPosition(0), itsOwnsHeader(owned), itsHeader(header) {}

Part10OutputStream::~Part10OutputStream() {
    if (itsOwnsHeader)
        delete itsHeader;
}

void Part10OutputStream::Write(const unsigned char* data, unsigned int count) {
    if (count == 0)
        return;
    // The position moves only after WriteImpl returns, so a block whose write throws is not
    // counted.
    WriteImpl(data, count);
    itsPosition += count;
}

void Part10OutputStream::Seek(unsigned int) {
    throw StreamIOException("Part10OutputStream does not support Seek(size_t)", TCUnsupportedOperation, 0);
}

int Part10OutputStream::CanSeek() const { return 0; }

unsigned int Part10OutputStream::GetStreamPosition() const { return itsPosition; }

const RWCString& Part10OutputStream::GetTransferSyntaxUID() const {
    return itsHeader ? itsHeader->GetTransferSyntaxUID() : itsEmptyString;
}

void Part10OutputStream::SeekImpl(unsigned int) {
    throw StreamIOException("OutputStream does not support Seek(size_t)", TCUnsupportedOperation, 0);
}

void Part10OutputStream::Open() {
    // A missing header and a header that yields no object both end in the null case below, before
    // any byte is written.
    std::unique_ptr<DICOMDataObject> meta(itsHeader ? itsHeader->AsDICOMDataObject(0) : nullptr);
    if (!meta) {
        // The result code names what is missing.
        TCResultCode code = TCRequiredElementMissing;
        if (itsHeader && itsHeader->GetSOPClassUID().isNull())
            code = TCNoSOPClassUID;
        else if (itsHeader && itsHeader->GetSOPInstanceUID().isNull())
            code = TCNoSOPInstanceUID;
        throw StreamIOException("Invalid Part 10 header, missing either SOP Class UID, SOP Instance UID, Transfer "
                                "Syntax UID, or Implementation Class UID",
                                code, 0);
    }
    unsigned char preamble[128] = {};
    // 128 bytes are read from the header's preamble whatever its real length, so a non-null one
    // must hold at least that many.
    Write(itsHeader->GetPreamble() ? itsHeader->GetPreamble() : preamble, 128);
    Write(reinterpret_cast<const unsigned char*>("DICM"), 4);
    LittleEndianExplicitOutputTransferSyntax writer(*this);
    writer.SetDataDictionary(new InstanceSpecificDataDictionary(meta->GetDataDictionary()));
    writer.SaveDICOMObject(*meta);
    // Set last, so TakesFileDataSet stays 0 if a first Open throws on the way.
    itsMetaWritten = 1;
}
