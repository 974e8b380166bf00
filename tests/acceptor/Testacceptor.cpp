// Testacceptor: a storage and verification acceptor made of the toolkit's own classes, for tests against
// independent DICOM tools and for the Java bridge's tests.
//
//   Testacceptor --out DIR [--accept FILE] [--port N] [--status HEX] [--timeout S] [--arr S]
//                [--count N] [--data DIR] [--trace]
//
// It listens on 127.0.0.1 (port N, or a free port when N is 0 or not given) and prints one line
// "port N" on standard output once it listens. Every connection is served on a thread of its own
// (at most 32 at a time): the association is answered by a CheckedPDU_Service reading the acceptance
// file FILE (without --accept, by the plain acceptor: explicit and implicit VR little endian, every
// title), C-ECHO is answered by Verification and C-STORE by a storage provider that writes each
// instance as a Part 10 file "<SOP Instance UID>.dcm" into DIR, in the transfer syntax it arrived in; a data
// set that cannot be read whole is answered with 0xC000 (cannot understand) and not stored.
// --status answers every C-STORE with that status instead (e.g. 0xA700) and stores nothing.
// --timeout is the socket time-out in seconds (default 30), --arr the association release timer
// (default 10). --data names the folder of the dictionary files (default: the source tree's data/).
// --count ends the program after N connections; otherwise SIGTERM or SIGINT end it.
// Diagnostics and one line per association go to standard error; the exit code is 0, or 2 for bad
// arguments and 1 when the port cannot be listened on.

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <list>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/UnknownStorage.h"
#include "tagcore/dimse/Verification.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/files/Part10FileOutputStream.h"
#include "tagcore/files/Part10Header.h"
#include "tagcore/foundation/ExceptionBase.h"
#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/AAbortRQPDU.h"
#include "tagcore/network/CheckedPDU_Service.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/SocketDULStream.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tagcore/network/UsablePresentationContext.h"
#include "tagcore/toolkit/TCKInitializer.h"

namespace {

struct Options {
    int port = 0;
    std::string acceptFile;
    std::string outFolder;
    unsigned failStatus = 0;
    bool failAll = false;
    int timeout = 30;
    int arrTimer = 10;
    long count = -1;
    bool trace = false;
    std::string dataFolder = QN_SOURCE_DIR "/data";
};

std::atomic<int> gStop{0};
std::mutex gReportLock;

void OnSignal(int) { gStop.store(1); }

void Report(const std::string& line) {
    std::lock_guard<std::mutex> hold(gReportLock);
    std::cerr << "Testacceptor: " << line << std::endl;
}

// The file name for a SOP Instance UID: digits and full stops only, starting with a digit.
bool UsableFileName(const RWCString& uid) {
    const size_t length = uid.length();
    if (length == 0 || length > 64 || uid.data()[0] < '0' || uid.data()[0] > '9')
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = uid.data()[i];
        if (c != '.' && (c < '0' || c > '9'))
            return false;
    }
    return true;
}

void AbortAssociation(PDU_Service& association, AAbortRQPDU::AbortSource source, AAbortRQPDU::AbortReason reason) {
    DULStream* transport = association.GetDULStream();
    if (!transport || !transport->OutputConnected())
        return;
    try {
        if (association.Abort(source, reason)) {
            association.SetAssociationStatus(PDU_Service::AssociationAbortedLocally);
            association.WaitForTransportCloseOrTimeout();
        }
    } catch (const ExceptionBase&) {
        // The transport is gone already; Close drops it.
    }
}

// Who ended the connection, for the association's line in the log.
std::string WhoEnded(PDU_Service& association) {
    if (association.AbortSent())
        return "we sent an A-ABORT";
    if (association.GetAssociationStatus() == PDU_Service::AssociationAbortedByPeer)
        return "the peer sent an A-ABORT";
    if (association.GetResultCode() == TCClosedByPeer)
        return "the peer closed the connection";
    if (association.GetAssociationStatus() == PDU_Service::AssociationReleasedByPeer)
        return "released at the peer's request";
    return "we closed the connection";
}

// Stores each received instance as a Part 10 file, or answers with the configured failure status.
class FileStorage : public UnknownStorage {
public:
    FileStorage(const Options& options, PDU_Service& association) : itsOptions(options), itsAssociation(association) {}

    int DoStore(DICOMDataObject& dataSet, InputTransferSyntax& source, const RWCString& remoteTitle,
                const RWCString&, unsigned short& status, RWCString& errorComment,
                RWTValOrderedVector<MAttributeTag>&) override {
        UID syntax;
        if (const UsablePresentationContext* context = itsAssociation.GetCurrentPresentationContext())
            syntax = context->GetTransferSyntaxUID();
        std::string unreadable;
        try {
            dataSet.Reset();
            // A value that cannot be read whole (data cut short inside a sequence, sequences nested too
            // deep) fails the data set instead of leaving the element out.
            while (VR* element = source.NextVR())
                dataSet.PushReading(element);
        } catch (const ExceptionBase& e) {
            unreadable = e.GetMessageA().data();
        } catch (const std::exception& e) {
            unreadable = e.what();
        }
        if (!unreadable.empty()) {
            // Nothing is stored, and the peer hears why. The rest of the message is read past when the
            // storage class lets the data set's reader go, so the association can go on.
            Report("C-STORE data set unreadable: " + unreadable);
            status = 0xC000;
            errorComment = "Data set could not be read";
            return 0;
        }
        if (itsOptions.failAll) {
            status = static_cast<unsigned short>(itsOptions.failStatus);
            errorComment = "Refused by the test configuration";
            return 0;
        }
        if (!itsAssociation.MakeChapter10(dataSet, remoteTitle, DICOMFileExplicitLittleEndian,
                                          syntax.IsNull() ? nullptr : &syntax)) {
            status = 0xC000;
            errorComment = "Data set has no SOP Class UID or SOP Instance UID";
            return 0;
        }
        RWCString instance;
        dataSet.GetString(0x0002, 0x0003, instance);
        if (!UsableFileName(instance)) {
            status = 0xC000;
            errorComment = "SOP Instance UID cannot name a file";
            return 0;
        }
        const std::string path = itsOptions.outFolder + "/" + instance.data() + ".dcm";
        std::string failure;
        try {
            Part10Header header(nullptr, dataSet, 0, 0);
            const TransferSyntaxType* type =
                TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(header.GetTransferSyntaxUID());
            if (!type) {
                status = 0xC000;
                errorComment = "Transfer syntax not supported";
                return 0;
            }
            Part10FileOutputStream file(RWCString(path.c_str()), header);
            try {
                std::unique_ptr<OutputTransferSyntax> writer(type->CreateOutputTransferSyntax(file));
                writer->SetDataDictionary(dataSet.GetDataDictionary());
                DICOMObjectIterator walk(dataSet, ExplicitGroups0To2);
                for (VR* element = walk.First(); element; element = walk.Next())
                    if (element->GetGroup() != 0x0002 && element->GetElement() != 0x0000)
                        writer->SaveVR(*element);
                writer.reset();
                file.Close();
            } catch (...) {
                file.Discard();
                throw;
            }
        } catch (const ExceptionBase& e) {
            failure = e.GetMessageA().data();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (!failure.empty()) {
            Report("cannot write " + path + ": " + failure);
            status = 0xA700;
            errorComment = "Out of resources: the file could not be written";
            return 0;
        }
        ++itsStored;
        return 1;
    }

    unsigned Stored() const { return itsStored; }

private:
    const Options& itsOptions;
    PDU_Service& itsAssociation;
    unsigned itsStored = 0;
};

void Serve(int fd, const Options& options, unsigned long number) {
    std::unique_ptr<PDU_Service> association;
    if (options.acceptFile.empty())
        association.reset(new PDU_Service(SocketDULStreamFactory::GetInstance()));
    else
        association.reset(new CheckedPDU_Service(SocketDULStreamFactory::GetInstance(), options.acceptFile.c_str()));
    association->SetARRTimer(options.arrTimer);
    SocketDULStream* stream = new SocketDULStream();
    stream->GetSocket().ManageConnection(fd);
    stream->SetTimeout(options.timeout);
    const std::string who = "association " + std::to_string(number);

    if (!association->WaitForAssociationRequest(stream)) {
        Report(who + " not established: " + TCResult::Describe(association->GetResultCode()).data() + " (result " +
               std::to_string(association->GetResultCode()) + "); " + WhoEnded(*association));
        association->Close();
        return;
    }
    const std::string peer = std::string(association->GetRemoteAddress().data());
    Verification echo;
    FileStorage storage(options, *association);
    unsigned echoes = 0;
    std::string end;
    for (;;) {
        DICOMCommandObject command(TCEndian::LittleEndian);
        if (!association->ReadCommand(command)) {
            const TCResultCode code = association->GetResultCode();
            end = TCResult::Describe(code).data();
            if (code == TCRequestWaitTimedOut || code == TCTransportTimedOut)
                AbortAssociation(*association, AAbortRQPDU::ServiceUser, AAbortRQPDU::NotSpecified);
            break;
        }
        unsigned short field = 0;
        command.GetUINT16(0x0000, 0x0100, field);
        int handled = 0;
        if (field == 0x0030) {
            handled = echo.Read(*association, command);
            echoes += handled ? 1 : 0;
        } else if (field == 0x0001) {
            DICOMDataObject dataSet(TCEndian::LittleEndian);
            handled = storage.Read(*association, command, dataSet);
        }
        if (!handled) {
            end = std::string("command 0x") + [&] {
                char text[8];
                std::snprintf(text, sizeof text, "%04X", field);
                return std::string(text);
            }() + " not handled: " + TCResult::Describe(association->GetResultCode()).data();
            AbortAssociation(*association, AAbortRQPDU::ServiceUser, AAbortRQPDU::NotSpecified);
            break;
        }
    }
    Report(who + " from " + peer + ": " + std::to_string(storage.Stored()) + " stored, " + std::to_string(echoes) +
           " echoes; " + end + "; " + WhoEnded(*association));
    association->Close();
}

bool ParseNumber(const char* text, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 0);
    return errno == 0 && end && *end == '\0' && end != text;
}

int Usage() {
    std::cerr << "usage: Testacceptor --out DIR [--accept FILE] [--port N] [--status HEX] [--timeout S] [--arr S] "
                 "[--count N] [--data DIR] [--trace]"
              << std::endl;
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        long number = 0;
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (argument == "--trace") {
            options.trace = true;
            continue;
        }
        const char* text = value();
        if (!text)
            return Usage();
        if (argument == "--out") {
            options.outFolder = text;
        } else if (argument == "--data") {
            options.dataFolder = text;
        } else if (argument == "--accept") {
            options.acceptFile = text;
        } else if (argument == "--port" && ParseNumber(text, number) && number >= 0 && number <= 65535) {
            options.port = static_cast<int>(number);
        } else if (argument == "--status" && ParseNumber(text, number) && number > 0 && number <= 0xFFFF) {
            options.failStatus = static_cast<unsigned>(number);
            options.failAll = true;
        } else if (argument == "--timeout" && ParseNumber(text, number) && number >= 0 && number < 100000) {
            options.timeout = static_cast<int>(number);
        } else if (argument == "--arr" && ParseNumber(text, number) && number >= 0 && number < 100000) {
            options.arrTimer = static_cast<int>(number);
        } else if (argument == "--count" && ParseNumber(text, number) && number > 0) {
            options.count = number;
        } else {
            return Usage();
        }
    }
    struct stat folder {};
    if (options.outFolder.empty() || stat(options.outFolder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        std::cerr << "Testacceptor: --out must name an existing folder" << std::endl;
        return 2;
    }

    gTCErrorLog.On(std::cerr);
    if (!TCKInitializer::SetDataDictionary(RWCString((options.dataFolder + "/datadict.txt").c_str())) ||
        !TCKInitializer::SetUIDDictionary(RWCString((options.dataFolder + "/uiddict.txt").c_str()))) {
        std::cerr << "Testacceptor: cannot load the dictionaries of " << options.dataFolder << std::endl;
        return 2;
    }
    RWTValOrderedVector<RWCString> privateDictionaries;
    privateDictionaries.append(RWCString((options.dataFolder + "/QUORIN0.dct").c_str()));
    TCKInitializer::SetDefaultPrivateDataDictionaryList(privateDictionaries);
    TCKInitializer::SetEnableReverseDNSLookup(0);
    if (options.trace) {
        gTCTracer.On(std::cerr);
        gTCTracer.SetTrace(TCTrace::TCTracePDU);
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(options.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 64) != 0) {
        std::cerr << "Testacceptor: cannot listen on 127.0.0.1 port " << options.port << ": " << std::strerror(errno)
                  << std::endl;
        return 1;
    }
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::cout << "port " << ntohs(address.sin_port) << std::endl;

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::list<Worker> workers;
    auto reap = [&](bool all) {
        for (auto it = workers.begin(); it != workers.end();) {
            if (all || it->done->load()) {
                it->thread.join();
                it = workers.erase(it);
            } else {
                ++it;
            }
        }
    };
    const size_t maxWorkers = 32;
    unsigned long served = 0;
    while (!gStop.load() && (options.count < 0 || served < static_cast<unsigned long>(options.count))) {
        reap(false);
        if (workers.size() >= maxWorkers) {
            usleep(10000);
            continue;
        }
        pollfd entry{listener, POLLIN, 0};
        const int ready = poll(&entry, 1, 200);
        if (ready <= 0)
            continue;
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++served;
        auto done = std::make_shared<std::atomic<bool>>(false);
        workers.push_back(Worker{std::thread([fd, &options, served, done] {
                                     try {
                                         Serve(fd, options, served);
                                     } catch (const std::exception& e) {
                                         Report(std::string("association failed: ") + e.what());
                                     } catch (...) {
                                         Report("association failed with an unknown exception");
                                     }
                                     done->store(true);
                                 }),
                                 done});
    }
    close(listener);
    reap(true);
    Report("served " + std::to_string(served) + " connections");
    return 0;
}
