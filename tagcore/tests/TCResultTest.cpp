/*
 * Pins the number and the wording of each result code against a table written out by hand. One
 * test walks the table, using the row index as the expected number and the row text as the
 * expected description. The other asks for numbers on both sides of the table and expects one
 * common fallback text. A new, moved or reworded code therefore needs a matching change here.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "tagcore/foundation/TCResult.h"

namespace {

// One expected row. The number is not stored, because the position in the table stands for it:
// TCNoError is row 0, TCSystemCallFailed row 1 and TCEndOfFile row 2.
struct ResultText {
    // Kept as the enumerator and not as a number, so that the test can compare the enumerator's
    // value with the row index.
    TCResultCode code;
    // Must match to the last character. Some texts end with a full stop and others, such as the
    // DNS ones, do not, so the endings must not be evened out.
    const char* text;
};

// Every code in numeric order with its exact text (numbers cross the Java boundary, texts reach users).
const ResultText kTexts[] = {
        {TCNoError, "No error."},
        {TCSystemCallFailed, "Failed system call."},
        {TCEndOfFile, "End of file."},
        {TCInvalidFileHandle, "Invalid file handle."},
        {TCTransportNotConnected, "Transport not connected."},
        {TCConnectionRefused, "Host down, network down, or connection refused; try Again."},
        {TCInternalError, "Internal program error."},
        {TCInvalidArgument, "Invalid argument in function call."},
        {TCTimedOut, "Operation timed out."},
        {TCFileLockTimedOut, "Wait for locked file timed out."},
        {TCFlushExceedsBuffered, "Attempt to flush more bytes than buffered."},
        {TCAllocationFailed, "Memory allocation failed."},
        {TCUnsupportedOperation, "Operation unsupported."},
        {TCUnexpectedPDUType, "Unexpected PDU type received."},
        {TCUnexpectedDataSet, "DIMSE command includes dataset when none expected."},
        {TCInvalidPDU, "Invalid PDU received."},
        {TCPeerAborted, "Received AAbort request from peer."},
        {TCPeerReleased, "Received ARelease request from peer."},
        {TCRequestWaitTimedOut, "Read timed out while awaiting start of DICOM request."},
        {TCClosedByUs, "Transport connection closed by us."},
        {TCClosedByPeer, "Transport connection closed by peer or network."},
        {TCTransportTimedOut, "Transport operation timed out."},
        {TCPDUTypeMismatch, "PDU type received doesn't match type of PDU being read."},
        {TCItemTypeMismatch, "Item type received doesn't match type of item being read."},
        {TCPDULengthMismatch, "Length specified in PDU doesn't match bytes received."},
        {TCMaxLengthTooSmall, "Max length specified in PDU > 0 and < 8."},
        {TCInvalidItem, "Invalid item contained in PDU."},
        {TCItemLengthMismatch, "Length of item contained in PDU doesn't match bytes received."},
        {TCCallingTitleRejected, "Calling application title rejected by us."},
        {TCCalledTitleRejected, "Called application title rejected by us."},
        {TCNoContextChosen, "Program error - no presentation context has been chosen for use."},
        {TCContextNotAccepted, "Specified presentation context not found in accepted contexts."},
        {TCContextMismatch, "Presentation context in PDV does not match the one currently in use."},
        {TCApplicationContextRejected, "Application context rejected by us."},
        {TCAllContextsRejected, "All proposed presentation contexts were rejected."},
        {TCNoAbstractSyntaxes, "No abstract syntaxes were proposed."},
        {TCAssociationRejected, "Association rejected."},
        {TCParseFailed, "Unable to parse raw VR to DICOMObject."},
        {TCEncodeFailed, "Unable to parse DICOMObject to raw VR."},
        {TCCommandNotSupported, "Received DIMSE command not supported."},
        {TCSOPClassMismatch, "Object SOP class not equal to service SOP class."},
        {TCDataSetMissing, "Command requires dataset (e.g. CStore) but none sent."},
        {TCNoSOPClassUID, "Object does not contain required SOP class UID attribute."},
        {TCNoAffectedSOPClass, "Command does not contain affected SOP class attribute."},
        {TCRequiredElementMissing, "A required DICOM data element was not found."},
        {TCNoStatus, "Response does not contain required DICOM status code."},
        {TCNoSOPInstanceUID, "Object does not contain required SOP instance UID attribute."},
        {TCNoContextForAbstractSyntax, "Association contains no presentation context supporting specified abstract syntax."},
        {TCTransferSyntaxNotSupported, "Specified transfer syntax not supported."},
        {TCNoContextForSyntaxes, "Association contains no presentation context supporting required abstract syntax and transfer syntax."},
        {TCAddressNotFound, "Address not found while looking up by host name (DNS)"},
        {TCHostNameNotFound, "Host name not found while looking up by address (DNS)"},
        {TCLookupError, "Error while looking up host name or address (DNS)"},
        {TCSOPClassNotSupported, "GetUID() returned FALSE indicating SOP Class not supported."},
        {TCCancelled, "Operation-in-progress cancelled by user request."},
        {TCPDVNotFullyRead, "Previous PDV not fully read when attempting read new PDV"},
        {TCMessageNotFullyReadForPDV, "Previous DICOM message not fully read when attempting read new PDV"},
        {TCPDUNotFullyRead, "Previous PDU not fully read when attempting read new PDU"},
        {TCMessageNotFullyRead, "Previous DICOM message not fully read when attempting read new message"},
        {TCInvalidElementHeader, "Invalid data element header encountered"},
        {TCInvalidDelimiter, "Invalid sequence item or sequence end delimiter"},
        {TCInvalidEncoding, "Invalid data encoding (e.g. encapsulated pixels for non-lee syntax)"},
        {TCDecompressionFailed, "Data decompression failed"},
        {TCDecodingInterrupted, "Data decoding (decompression) interrupted"},
        {TCFileLockFailed, "Unable to lock file"},
        {TCFileUnlockFailed, "Error while unlocking file"},
        {TCFileOpenError, "I/O error while opening file"},
        {TCFileIOError, "I/O error while reading/writing file"},
        {TCChecksumMismatch, "Computed checksum did not match stored checksum"},
        {TCByteBufferError, "Internal error in ByteBuffer"},
        {TCEncapsulatedOverNative, "Can't send encapsulated pixel data using non-encapsulated syntax"},
        {TCNativeOverEncapsulated, "Can't send non-encapsulated pixel data using encapsulated syntax"},
        {TCErrorStatus, "DICOM status in response indicates that an error occurred"},
};

}  // namespace

// Needs the rows in numeric order without gaps. If a code were inserted in the middle of the
// enumeration and not here, the rows from that point on would fail the number check, which shows
// where the two lists part.
TEST(TCResult, DescribesEveryCodeWithItsFixedText) {
    // The loop covers only the rows that exist, so a row missing at the end would pass unnoticed
    // without this count. With 73 rows the valid numbers run from 0 to 72.
    ASSERT_EQ(std::size(kTexts), 73u);
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        // Adds the row index to the failure messages below, since both checks sit on the same
        // lines for all rows.
        SCOPED_TRACE(i);
        // Both sides are cast to int so that a failure prints two plain numbers, for example 5
        // against 4 for a row that is one place out.
        EXPECT_EQ(static_cast<int>(kTexts[i].code), static_cast<int>(i));
        // Looked up by the row's code and not by the index, so the text check stays tied to the
        // enumerator even when the number check has failed.
        EXPECT_EQ(TCResult::Describe(kTexts[i].code), kTexts[i].text);
    }
}

// Callers can hold a number that matches no code, so Describe must answer for these too, with a
// fixed text and not with the text of a neighbouring row.
TEST(TCResult, DescribesCodesOutsideTheTableAsUnknown) {
    // 73 is the first number after the last row and -1 the last one before row 0; these catch a
    // bounds test that is off by one. The others lie further out, and the negative ones also catch
    // a test of the upper bound alone. If codes are added, 73 becomes valid and this list must
    // move up.
    for (int code : {73, 74, 1000, -1, -73}) {
        // Names the number that failed, as the cast value in the check below would be hard to tell
        // apart between rounds.
        SCOPED_TRACE(code);
        EXPECT_EQ(TCResult::Describe(static_cast<TCResultCode>(code)), "Unknown result code.");
    }
}
