// Asks an archive for its studies (C-FIND) and has it send the first one to a storage peer (C-MOVE), over
// one association, printing every event the requester is told of.
//
//   query_retrieve DATA_FOLDER HOST PORT CALLED_AE DESTINATION_AE
//     DATA_FOLDER     the folder of the shipped dictionaries (data/ of the source tree)
//     CALLED_AE       the archive's application entity title; ours (the calling title) is "EXAMPLEQR"
//     DESTINATION_AE  the storage peer the archive sends the study to; the archive must know its address
//                     (dcmqrscp: a line of its HostTable)
//
// The exit status is 0 when the archive answered the query and moved the study with status Success.
#include <cstdio>
#include <string>
#include <vector>

#include "tagcore/datamodel/DICOMCommandObject.h" // a command set: the responses
#include "tagcore/datamodel/DICOMDataObject.h"    // the identifiers: query keys and matches
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/dimse/StudyRootQuery.h"    // C-FIND, study root information model
#include "tagcore/dimse/StudyRootRetrieve.h" // C-MOVE, study root information model
#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"
#include "tagcore/foundation/ExceptionBase.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tagcore/toolkit/TCKInitializer.h"

namespace {

const char kStudyRootFind[] = "1.2.840.10008.5.1.4.1.2.2.1";
const char kStudyRootMove[] = "1.2.840.10008.5.1.4.1.2.2.2";
const char kImplicitLittleEndian[] = "1.2.840.10008.1.2";
const char kExplicitLittleEndian[] = "1.2.840.10008.1.2.1";

std::string Text(const DICOMObject& object, unsigned short group, unsigned short element) {
    RWCString value;
    return object.GetString(group, element, value) ? std::string(value.data(), value.length())
                                                   : std::string();
}

// Puts a key into an identifier: typed by the data dictionary, padded to an even length (UIDs with a zero
// byte, text with a space). An empty value asks the archive to answer that attribute (universal match).
void Key(DICOMDataObject& identifier, unsigned short group, unsigned short element, const std::string& value,
         char pad = ' ') {
    MVRFactory<VR> factory(identifier);
    identifier.ReplaceVR(factory.GetVR(group, element, RWCString(value.c_str()), pad));
}

// The status of a response (0000,0900) with the counts of a C-MOVE response that carries them: remaining,
// completed, failed and warning sub-operations (0000,1020 to 0000,1023).
std::string Status(const DICOMCommandObject& response) {
    unsigned short status = 0;
    if (!response.GetUINT16(0x0000, 0x0900, status))
        return "no status";
    char text[160];
    int length = std::snprintf(text, sizeof text, "status %04X", status);
    const char* names[] = {"remaining", "completed", "failed", "warning"};
    for (unsigned short k = 0; k < 4; ++k) {
        unsigned short count = 0;
        if (response.GetUINT16(0x0000, static_cast<unsigned short>(0x1020 + k), count))
            length += std::snprintf(text + length, sizeof text - length, ", %s %u", names[k], count);
    }
    const std::string comment = Text(response, 0x0000, 0x0902);
    return std::string(text) + (comment.empty() ? "" : ", \"" + comment + "\"");
}

// The requester of C-FIND. The query service class serves both sides of an association, so a requester
// supplies the provider's hook DoQuery too: only the provider's Read calls it.
class StudyQuery : public StudyRootQuery {
public:
    // Study Instance UIDs of the matches, in the order the archive sent them.
    std::vector<std::string> studies;

    // Called by Write at each step: 1 before the request is sent; 8 a match (pending, 0xFF00), 6 a match
    // whose optional keys were not all supported (pending, 0xFF01); 7 the final response (success);
    // 2, 3, 4, 5 the failures (request not sent, no readable response, no status, a failure status);
    // 9 the end of every exchange. The two objects are emptied after a pending response: copy what you keep.
    void CFindClientProgressCallback(PDU_Service&, DICOMCommandObject& response, DICOMDataObject& identifier,
                                     int event) override {
        if (event == 8 || event == 6) {
            studies.push_back(Text(identifier, 0x0020, 0x000D));
            std::printf("C-FIND event %d, match: study %s, patient \"%s\" (%s), date %s\n", event,
                        studies.back().c_str(), Text(identifier, 0x0010, 0x0010).c_str(),
                        Text(identifier, 0x0010, 0x0020).c_str(), Text(identifier, 0x0008, 0x0020).c_str());
        } else if (event == 1 || event == 9) {
            std::printf("C-FIND event %d%s\n", event, event == 1 ? ", request" : ", end");
        } else {
            std::printf("C-FIND event %d, %s\n", event, Status(response).c_str());
        }
    }
    int DoQuery(DICOMDataObject&, int, const RWCString&, MatchList&, unsigned short&, RWCString&,
                RWTValOrderedVector<MAttributeTag>&) override {
        return 0;
    }
};

// The requester of C-MOVE. The retrieve service class also serves both sides: besides its own callback a
// requester supplies the provider's four hooks (find, open, decompress, resolve the destination), which only
// the provider's Read calls.
class StudyMove : public StudyRootRetrieve {
public:
    // Called by Write: 1 before the request; 8 a pending response (0xFF00) with the sub-operation counts;
    // 7 the final response with status 0x0000; 2, 3, 4, 5 the failures (5: any other status, 0xFF01
    // included, e.g. 0xA801 for a destination the archive does not know); 9 the end.
    void CMoveClientProgressCallback(PDU_Service&, DICOMCommandObject& response, DICOMDataObject&,
                                     int event) override {
        if (event == 1 || event == 9)
            std::printf("C-MOVE event %d%s\n", event, event == 1 ? ", request" : ", end");
        else
            std::printf("C-MOVE event %d, %s\n", event, Status(response).c_str());
    }
    int DoQuery(DICOMDataObject&, int, const RWCString&, MatchList&, unsigned short&, RWCString&,
                RWTValOrderedVector<MAttributeTag>&) override {
        return 0;
    }
    int DoRetrieveHeader(const DICOMDataObject&, DICOMDataObject&, InputTransferSyntax*&,
                         const TransferSyntaxType*&, unsigned int&) override {
        return TCInternalError;
    }
    void DoStreamingDecompression(DICOMDataObject&, const TransferSyntaxType&,
                                  PixelDataFragmentInputStreamVR* compressed, VR*&) override {
        delete compressed; // the hook owns the element it is given
    }
    int DoResolveMoveDestination(const RWCString&, RWCString&, RWCString&, RWCString&) override { return 0; }
};

// What went wrong: a failure status is told by the events above; a failed connection, association or
// transfer by the association's result code (with the system's error number when that is the cause).
void Report(const char* what, PDU_Service& association) {
    if (association.GetResultCode() == TCNoError)
        std::fprintf(stderr, "%s\n", what);
    else
        std::fprintf(stderr, "%s: %s (system error %d)\n", what,
                     TCResult::Describe(association.GetResultCode()).data(),
                     association.GetSystemErrorCode());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: query_retrieve DATA_FOLDER HOST PORT CALLED_AE DESTINATION_AE\n");
        return 2;
    }
    try {
        // 1. The data dictionary types the keys of the identifiers.
        if (!TCKInitializer::SetDataDictionary(RWCString((std::string(argv[1]) + "/datadict.txt").c_str()))) {
            std::fprintf(stderr, "cannot load the data dictionary of %s\n", argv[1]);
            return 1;
        }

        // 2. One association for both services: the FIND and the MOVE SOP class of the study root model,
        //    each proposed with the two uncompressed little-endian syntaxes.
        SocketDULStreamFactory connections;
        PDU_Service association(connections);
        association.SetLocalAddress("EXAMPLEQR");
        association.SetRemoteAddress(argv[4]);
        for (const char* sopClass : {kStudyRootFind, kStudyRootMove}) {
            association.AddPresentationContextProposal(sopClass, kExplicitLittleEndian);
            association.AddPresentationContextProposal(sopClass, kImplicitLittleEndian);
        }
        if (!association.RequestAssociation(connections.GetConnectedDULStream(argv[2], argv[3]))) {
            Report("the association was not established", association);
            return 1;
        }

        // 3. C-FIND at the study level: the level, a key with a value to match (here none: every study) and
        //    empty keys for what the archive should answer. Write returns 1 when the final status was 0x0000.
        StudyQuery query;
        DICOMDataObject keys;
        Key(keys, 0x0008, 0x0052, "STUDY");
        Key(keys, 0x0008, 0x0020, "");
        Key(keys, 0x0010, 0x0010, "");
        Key(keys, 0x0010, 0x0020, "");
        Key(keys, 0x0020, 0x000D, "", '\0');
        if (!query.Write(association, keys)) {
            Report("C-FIND failed", association);
            association.Close();
            return 1;
        }
        if (query.studies.empty()) {
            std::fprintf(stderr, "the archive holds no study\n");
            association.Close();
            return 1;
        }

        // 4. C-MOVE of the first study: the archive opens an association of its own to the destination and
        //    sends each image with C-STORE; the pending responses count the images, the final one sums up.
        std::printf("C-MOVE of study %s to %s\n", query.studies.front().c_str(), argv[5]);
        StudyMove move;
        DICOMDataObject study;
        Key(study, 0x0008, 0x0052, "STUDY");
        Key(study, 0x0020, 0x000D, query.studies.front(), '\0');
        const int moved = move.Write(association, study, AETitle(argv[5]));
        if (!moved)
            Report("C-MOVE failed", association);

        // 5. Release the association.
        association.Close();
        return moved ? 0 : 1;
    } catch (const ExceptionBase& failure) {
        std::fprintf(stderr, "failed: %s\n", failure.why());
        return 1;
    }
}
