// Verifies a storage peer with C-ECHO and sends it a DICOM file with C-STORE, over one association.
//
//   echo_store DATA_FOLDER HOST PORT CALLED_AE FILE.dcm
//     DATA_FOLDER  the folder of the shipped dictionaries (data/ of the source tree)
//     CALLED_AE    the peer's application entity title; ours (the calling title) is "EXAMPLESCU"
//
// The exit status is 0 when the peer answered the echo and stored the file with status Success. A compressed
// file (JPEG, JPEG-LS, JPEG 2000, RLE) goes in its own transfer syntax, as it is: to a peer that accepts that
// syntax (dcmtk's storescp +xa); one that takes only uncompressed syntaxes refuses it before anything of it
// is sent.
#include <cstdio>
#include <string>

#include "tagcore/datamodel/DICOMCommandObject.h" // a command set: the C-STORE response
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dimse/RunTimeClassStorage.h" // C-STORE of an SOP class named at run time
#include "tagcore/dimse/Verification.h"        // C-ECHO
#include "tagcore/files/Part10FileInputStream.h" // the file's transfer syntax
#include "tagcore/foundation/ExceptionBase.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/network/PDU_Service.h"            // one association
#include "tagcore/network/SocketDULStreamFactory.h" // TCP connections for associations
#include "tagcore/toolkit/TCKInitializer.h"

namespace {

const char kVerification[] = "1.2.840.10008.1.1";
const char kImplicitLittleEndian[] = "1.2.840.10008.1.2";
const char kExplicitLittleEndian[] = "1.2.840.10008.1.2.1";

// What went wrong on the association: the result code's text, and the system's error number when the
// cause is one (a refused connection: ECONNREFUSED).
void Report(const char* what, PDU_Service& association) {
    std::fprintf(stderr, "%s: %s (system error %d)\n", what,
                 TCResult::Describe(association.GetResultCode()).data(), association.GetSystemErrorCode());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: echo_store DATA_FOLDER HOST PORT CALLED_AE FILE.dcm\n");
        return 2;
    }
    const char* host = argv[2];
    const char* port = argv[3];
    try {
        if (!TCKInitializer::SetDataDictionary(RWCString((std::string(argv[1]) + "/datadict.txt").c_str()))) {
            std::fprintf(stderr, "cannot load the data dictionary of %s\n", argv[1]);
            return 1;
        }

        // 1. The file to send, and its SOP class: the association must propose it.
        DICOMDataObject dataSet;
        TCResultCode result = TCNoError;
        int systemError = 0;
        if (!dataSet.LoadFromFile(RWCString(argv[5]), result, systemError)) {
            std::fprintf(stderr, "cannot load %s: %s\n", argv[5], TCResult::Describe(result).data());
            return 1;
        }
        RWCString sopClass;
        if (!dataSet.GetString(0x0008, 0x0016, sopClass)) {
            std::fprintf(stderr, "%s has no SOP Class UID\n", argv[5]);
            return 1;
        }

        // 2. The association: our title, the peer's, and the presentation contexts we propose (an abstract
        //    syntax, the SOP class, with a transfer syntax each): the file's own transfer syntax first, then
        //    the two uncompressed ones. An uncompressed object is sent in whichever of them the peer
        //    accepts; compressed pixel data only in its own syntax (it is carried, never decoded).
        RWCString fileSyntax;
        {
            Part10FileInputStream file(RWCString(argv[5]), 1, 1);
            fileSyntax = file.GetTransferSyntaxUID();
            file.Close();
        }
        SocketDULStreamFactory connections;
        PDU_Service association(connections);
        association.SetLocalAddress("EXAMPLESCU");
        association.SetRemoteAddress(argv[4]);
        association.AddPresentationContextProposal(kVerification, kImplicitLittleEndian);
        if (fileSyntax != kExplicitLittleEndian && fileSyntax != kImplicitLittleEndian)
            association.AddPresentationContextProposal(sopClass, fileSyntax);
        association.AddPresentationContextProposal(sopClass, kExplicitLittleEndian);
        association.AddPresentationContextProposal(sopClass, kImplicitLittleEndian);

        // 3. Connect and ask. The factory answers null when the connection fails; the association then
        //    reports why (a refused connection, a host that is not found).
        if (!association.RequestAssociation(connections.GetConnectedDULStream(host, port))) {
            Report("the association was not established", association);
            return 1;
        }

        // 4. C-ECHO: 1 when the peer answered.
        Verification echo;
        if (!echo.Write(association)) {
            Report("C-ECHO failed", association);
            association.Close();
            return 1;
        }
        std::printf("C-ECHO answered by %s:%s\n", host, port);

        // 5. C-STORE on the best context accepted for the file's SOP class and transfer syntax: its own, else
        //    an uncompressed one. Pixel data the context cannot carry (compressed pixel data where the peer
        //    accepted only uncompressed syntaxes) is refused before anything is sent ("Can't send
        //    encapsulated pixel data using non-encapsulated syntax"), and the association stays usable.
        //    Write answers 1 for the status Success and the warnings; the response command holds the status
        //    itself (0000,0900).
        RunTimeClassStorage storage(sopClass);
        DICOMCommandObject response;
        const int stored = storage.Write(association, dataSet, response,
                                         association.GetBestPresentationContextID(sopClass, fileSyntax, true));
        unsigned short status = 0xFFFF;
        if (!stored || !response.GetUINT16(0x0000, 0x0900, status) || status != 0x0000) {
            if (!stored)
                Report("C-STORE failed", association);
            else
                std::fprintf(stderr, "C-STORE answered with status %04X\n", status);
            association.Close();
            return 1;
        }
        std::printf("C-STORE of %s: status 0000 (Success)\n", argv[5]);

        // 6. Release the association (an A-RELEASE the peer answers) and drop the connection.
        association.Close();
        return 0;
    } catch (const ExceptionBase& failure) {
        // A transport that fails in the middle of a message raises StreamIOException (an ExceptionBase).
        std::fprintf(stderr, "failed: %s\n", failure.why());
        return 1;
    }
}
