#pragma once

// A print provider of ours on 127.0.0.1 for the print message tests: one association, accepted by the
// plain acceptor on a thread, on which a script of the test runs; the requester side proposes the Basic
// Grayscale Print Management meta SOP class, and both sides use its context for every print SOP class.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/AbstractPrintJob.h"
#include "tagcore/dimse/AbstractPrintManagementMeta.h"
#include "tagcore/dimse/AbstractPrinter.h"
#include "tagcore/dimse/BasicGrayscalePrintManagementMeta.h"
#include "tagcore/dimse/ErrorDescription.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/SocketDULStream.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tagcore/tests/NetworkTestSupport.h"

namespace print_test {

inline const char* const kGrayscaleMeta = "1.2.840.10008.5.1.1.9";
inline const char* const kSession = "1.2.840.10008.5.1.1.1";
inline const char* const kFilmBox = "1.2.840.10008.5.1.1.2";
inline const char* const kGrayImageBox = "1.2.840.10008.5.1.1.4";
inline const char* const kAnnotationBox = "1.2.840.10008.5.1.1.15";
inline const char* const kPrintJob = "1.2.840.10008.5.1.1.14";
inline const char* const kPrinter = "1.2.840.10008.5.1.1.16";
inline const char* const kPrinterInstance = "1.2.840.10008.5.1.1.17";
inline const char* const kPresentationLUT = "1.2.840.10008.5.1.1.23";
inline const char* const kPrintOverlayBox = "1.2.840.10008.5.1.1.24.1";

// Every print SOP class goes on the meta class's context.
inline void AliasPrintClasses(PDU_Service& association) {
    for (const char* sopClass : {kSession, kFilmBox, kGrayImageBox, kAnnotationBox, kPrintJob, kPrinter,
                                 kPresentationLUT, kPrintOverlayBox})
        association.AddAbstractSyntaxAlias(UID(RWCString(kGrayscaleMeta)), UID(RWCString(sopClass)));
}

// Requests our requester's association with a printer listening on the port of 127.0.0.1; 1 when
// established.
inline int ConnectPrintRequester(PDU_Service& requester, const std::string& port) {
    requester.SetLocalAddress("PRINTSCU");
    requester.SetRemoteAddress("PRINTSCP");
    requester.SetARRTimer(5);
    requester.AddPresentationContextProposal(kGrayscaleMeta, "1.2.840.10008.1.2.1");
    SocketDULStream* stream = new SocketDULStream();
    stream->Open("127.0.0.1", port.c_str());
    stream->SetTimeout(10);
    if (!requester.RequestAssociation(stream))
        return 0;
    AliasPrintClasses(requester);
    return 1;
}

class PrintLoopback {
public:
    explicit PrintLoopback(std::function<void(PDU_Service&)> script)
        : itsConnection([script](int fd) {
              PDU_Service acceptor(SocketDULStreamFactory::GetInstance());
              SocketDULStream* stream = new SocketDULStream();
              stream->GetSocket().ManageConnection(fd);
              stream->SetTimeout(10);
              if (acceptor.WaitForAssociationRequest(stream)) {
                  AliasPrintClasses(acceptor);
                  script(acceptor);
                  // Until the requester releases (or the connection ends).
                  for (;;) {
                      DICOMCommandObject command(TCEndian::LittleEndian);
                      if (!acceptor.ReadCommand(command))
                          break;
                  }
              }
              acceptor.Close();
          }) {}

    // Requests the association; 1 when established.
    int Connect(PDU_Service& requester) { return ConnectPrintRequester(requester, itsConnection.PortText()); }
    int Port() const { return itsConnection.Port(); }
    void Join() { itsConnection.Join(); }

private:
    network_test::OneConnection itsConnection;
};

// What the error handler saw, copied while the report's objects live.
struct Report {
    std::string className, method, message;
    int errorType, operation;
    unsigned short status;
    bool hasCommand, hasData;
    std::string responseInstance; // (0000,1000) of the response command, when one came
};

// A grayscale meta object that records its reports, events and prints; HandleError answers `carryOn`; new
// instance UIDs are "1.2.826.0.1.3680043.9.7.<n>" under the given prefix.
class RecordingMeta : public BasicGrayscalePrintManagementMeta {
public:
    explicit RecordingMeta(const char* uidPrefix = "1.2.826.0.1.3680043.9.7.1") : itsPrefix(uidPrefix) {}
    int carryOn = 0;
    int printedBoxes = 0;
    unsigned made = 0;
    std::vector<Report> reports;
    struct Event {
        const DICOMDataObject* target;
        std::string instance;
        unsigned short type;
        void* userArg;
    };
    std::vector<Event> printerEvents, jobEvents;

    int HandleError(const ErrorDescription& error) override {
        Report report{error.GetClass(),
                      error.GetMethod(),
                      error.GetMessage(),
                      error.GetErrorType(),
                      error.GetOperation(),
                      error.GetDICOMStatus(),
                      error.GetResponseCommand() != nullptr,
                      error.GetResponseDataset() != nullptr,
                      ""};
        RWCString instance;
        if (error.GetResponseCommand() && error.GetResponseCommand()->GetString(0x0000, 0x1000, instance))
            report.responseInstance = instance.data();
        reports.push_back(report);
        return carryOn;
    }
    int PrinterEvent(AbstractPrinter* printer, const UID& instance, unsigned short type,
                     void* userArg) override {
        printerEvents.push_back({static_cast<const DICOMDataObject*>(printer),
                                 static_cast<const char*>(instance), type, userArg});
        return 1;
    }
    int GetNewSOPInstanceUID(const UID&, UID& newInstance) override {
        newInstance.Set(RWCString((itsPrefix + "." + std::to_string(++made)).c_str()));
        return 1;
    }
    int ActionPrintFilmBox(AbstractFilmBox*, DICOMDataObject&) override {
        ++printedBoxes;
        return 1;
    }
    int PrintJobEvent(AbstractPrintJob* job, const UID& instance, unsigned short type,
                      void* userArg) override {
        jobEvents.push_back(
            {static_cast<const DICOMDataObject*>(job), static_cast<const char*>(instance), type, userArg});
        return 1;
    }

private:
    std::string itsPrefix;
};

} // namespace print_test
