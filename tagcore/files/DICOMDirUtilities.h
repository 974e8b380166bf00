#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWInteger.h"
#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMDataObject;
class DICOMDataObjectInputStreamVR;
class InputStream;
class OutputStream;
class OutputTransferSyntax;
class Part10InputStream;
class SequenceVR;

// The byte offsets of the records of a DICOMDIR, counted from the file's first byte (the preamble's) to
// each record's item tag in the Directory Record Sequence (0004,1220). Both operations append one new
// RWInteger per record, in sequence order, to the caller's list, which they never clear.
class TAGCORE_API DICOMDirUtilities {
public:
    // Reads a DICOMDIR from an opened Part 10 stream into the object (little endian), with the offset of
    // every record as read. Closes the stream. 1, or 0 with the result code and system error set.
    static int LoadFromStream(DICOMDataObject& object, Part10InputStream& stream, TCResultCode& result,
                              int& systemError, RWTPtrOrderedVector<RWInteger>& offsets);
    // Encodes the object exactly as SaveToFile writes it in explicit VR little endian with the given SOP
    // instance UID, without writing anything, and lists where each record lands. 1, or 0 with the result
    // code and system error set.
    static int CalculateDirectoryRecordOffsets(DICOMDataObject& object, const RWCString& sopInstanceUID,
                                               TCResultCode& result, int& systemError,
                                               RWTPtrOrderedVector<RWInteger>& offsets);

    DICOMDirUtilities& operator=(const DICOMDirUtilities&) { return *this; }

private:
    static SequenceVR* GetDirectoryRecordSequenceVR(DICOMDataObjectInputStreamVR& sequence, InputStream& stream,
                                                    RWTPtrOrderedVector<RWInteger>& offsets);
    static void SaveDirectoryRecordSequenceVR(SequenceVR& sequence, OutputTransferSyntax& writer,
                                              OutputStream& stream, RWTPtrOrderedVector<RWInteger>& offsets);
};
