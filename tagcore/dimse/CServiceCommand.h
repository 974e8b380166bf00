#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/TagcoreApi.h"

class AETitle;
class DICOMCommandObject;
class DICOMDataObject;
class DICOMObject;
class PDU_Service;
class UID;

// What the C-service messages share: the elements of a command set made as the dictionary types them
// and pushed in tag order, the response header, the reading helpers and the DIMSE trace entries.
//
// A command set is always little endian; UI values are padded with NUL, AE values are the 16 blank-padded
// characters of an AETitle, the Error Comment is padded with a blank. No group length is written.
class TAGCORE_API CServiceCommand {
public:
    // Command Field values.
    enum : unsigned short {
        CStoreRQField = 0x0001,
        CFindRQField = 0x0020,
        CMoveRQField = 0x0021,
        CEchoRQField = 0x0030,
        CStoreRSPField = 0x8001,
        CFindRSPField = 0x8020,
        CMoveRSPField = 0x8021,
        CEchoRSPField = 0x8030,
    };
    // Data Set Type values.
    enum : unsigned short { NoDataSet = 0x0101, DataSetPresent = 0x0102 };

    static void PutUID(DICOMCommandObject& command, unsigned short element, const RWCString& uid);
    static void PutUS(DICOMCommandObject& command, unsigned short element, unsigned short value);
    static void PutAE(DICOMCommandObject& command, unsigned short element, const AETitle& title);
    static void PutText(DICOMCommandObject& command, unsigned short element, const RWCString& text);
    static void PutTags(DICOMCommandObject& command, unsigned short element,
                        const RWTValOrderedVector<MAttributeTag>& tags);

    // Empties the command and makes it little endian.
    static void Clear(DICOMCommandObject& command);

    // The first four elements of a request: (0000,0002) the SOP class, (0000,0100), (0000,0110) a new
    // message ID and, when priority is set, (0000,0700) 0.
    static void PutRequestHeader(DICOMCommandObject& command, const RWCString& sopClass, unsigned short field,
                                 int priority);
    // The elements every response carries: (0000,0002) the request's when present and not empty, else the
    // service's; (0000,0100); (0000,0120) the request's message ID, 0 when it has none; (0000,0800);
    // (0000,0900).
    static void PutResponseHeader(DICOMCommandObject& command, const DICOMCommandObject& request,
                                  const RWCString& serviceUID, unsigned short field, unsigned short dataSetType,
                                  unsigned short status);
    // (0000,0902) when the comment is not empty; (0000,0901) when the list is not empty.
    static void PutErrorDetail(DICOMCommandObject& command, const RWCString& comment,
                               const RWTValOrderedVector<MAttributeTag>& offending);

    // The Affected SOP Class UID of a command when present and not empty; 0 otherwise.
    static int AffectedSOPClass(const DICOMObject& command, RWCString& uid);
    // 1 with the Command Field when present.
    static int CommandField(const DICOMObject& command, unsigned short& field);
    static int HasCommandField(const DICOMObject& command, unsigned short field);
    // A data set follows when (0000,0800) is present and not 0x0101.
    static int HasDataSet(const DICOMObject& command);

    // 1 when UID values are equal in length (at most 64 characters) and in every character.
    static int SameUID(const RWCString& a, const RWCString& b);
    // Whether a received request names the service's SOP class in (0000,0002) (an absent one counts as
    // empty); otherwise 0 with the association's result code TCSOPClassMismatch.
    static int RequestIsForService(const DICOMCommandObject& request, const RWCString& serviceClass,
                                   PDU_Service& association);
    // The place (1 for the first) of the UID in a list of count UIDs, 0 when it is none of them.
    static int PlaceOfUID(const RWCString& uid, const char* const* list, int count);
    // The UID as text (without padding).
    static RWCString Text(const UID& uid);

    // Under the DIMSE trace flag, one entry with the prefix and the text, and with the objects flag also
    // ":" and the elements of the object.
    static void Trace(const char* prefix, const char* text, const DICOMObject* object = nullptr);
    // Both lines of a request with its data set in one entry.
    static void Trace(const char* prefix, const char* commandText, const DICOMObject& command,
                      const char* dataSetText, const DICOMObject& dataSet);

    // ---- the steps the messages share, internal to the library; prefix ("CFindRQ::Read(): ") and the
    // texts name the message in the trace ----

    // The status and comment a query or retrieve provider answers with when its query hook failed: the
    // hook's own, unless it gave no status or a pending one (0xFF00, 0xFF01: a response that promises more
    // to come), which becomes 0xC001 with the comment "Query error." when the hook gave none.
    TAGCORE_LOCAL static void FailedQueryStatus(unsigned short& status, RWCString& comment);

    // A received command, traced with commandText: 1 when it has the Command Field and, when dataSetRequired,
    // announces a data set; otherwise 0 with the association's result code TCCommandNotSupported or
    // TCDataSetMissing.
    TAGCORE_LOCAL static int Accepts(const DICOMCommandObject& command, unsigned short field,
                                     PDU_Service& association, const char* prefix, const char* commandText,
                                     int dataSetRequired);
    // The data set a received command announces, emptied first, read and traced with dataSetText; 1 when
    // the command announces none.
    TAGCORE_LOCAL static int ReadDataSet(const DICOMCommandObject& command, PDU_Service& association,
                                         DICOMDataObject& dataSet, const char* prefix,
                                         const char* dataSetText);
    // A request command and the identifier after it, sent on the context accepted for the SOP class and
    // traced as one entry. built is the result of building the command: when it failed, nothing is sent
    // and it becomes the association's result code (0).
    TAGCORE_LOCAL static int WriteRequest(PDU_Service& association, DICOMCommandObject& command,
                                          TCResultCode built, const UID& sopClass,
                                          DICOMDataObject& identifier, const char* prefix,
                                          const char* commandText, const char* dataSetText);
};
