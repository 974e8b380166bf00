#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWInteger.h"
#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMDataObject;
class DICOMDataObjectInputStreamVR;
class DICOMObject;
class InputStream;
class Part10Header;
class Part10InputStream;
class SequenceVR;
class TransferSyntaxType;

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
    // Makes the record links of a directory (the root's first and last record, each record's next and
    // lower-level record) name the records where they land when the object is written after the header in
    // the syntax, element by element in tag order (as every writer of a Part 10 file writes it). Where the
    // records stood for the links as they stand is found by matching every link to a record's place in one
    // of the usual encodings of a directory (explicit or implicit VR, undefined or defined lengths), which
    // also places records no link names; failing that, when every record is named by one distinct offset,
    // the n-th smallest offset is the n-th record's. 1 when the links name the new places (or there are
    // none); 0, with the links left as they stand, when they cannot be matched to the records. Throws
    // StreamIOException when the object cannot be encoded.
    static int RelinkDirectoryRecords(DICOMObject& object, const Part10Header& header, const TransferSyntaxType& type);
    // True when the object holds a Directory Record Sequence (0004,1220).
    static bool HoldsDirectoryRecords(const DICOMObject& object);

    DICOMDirUtilities& operator=(const DICOMDirUtilities&) { return *this; }

private:
    static SequenceVR* GetDirectoryRecordSequenceVR(DICOMDataObjectInputStreamVR& sequence, InputStream& stream,
                                                    RWTPtrOrderedVector<RWInteger>& offsets);
    // Where each record lands when the object is written after the header in the syntax (appended).
    static void RecordOffsets(DICOMObject& object, const Part10Header& header, const TransferSyntaxType& type,
                              RWTPtrOrderedVector<RWInteger>& offsets);
};
