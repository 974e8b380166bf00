/*
 * A connection runs from the accept loop to a thread of its own, where the association is
 * established and a handler takes over. For queries and retrieves the handler is usually
 * ServeCommands, which reads one command after another and passes each to a provider that matches
 * the keys against a RecordStore. On the other side, the requester classes copy each reported
 * event into a list that the test compares after the call. Outcomes, progress reports and received
 * images are shared between threads and guarded by mutexes. Whatever a handler refers to must
 * outlive its acceptor, whose destructor waits for the handlers to end.
 */
#pragma once

// In-process peers for the query and retrieve tests and benchmarks, all on 127.0.0.1: an acceptor that
// serves each connection on a thread of its own, query and retrieve providers over records read from
// Part 10 files (or made in memory), a storage destination with scripted statuses, and requesters that
// record every event they are told of.

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/ModalityWorklistQuery.h"
#include "tagcore/dimse/PatientRootQuery.h"
#include "tagcore/dimse/PatientRootRetrieve.h"
#include "tagcore/dimse/PatientStudyOnlyQuery.h"
#include "tagcore/dimse/PatientStudyOnlyRetrieve.h"
#include "tagcore/dimse/StudyRootQuery.h"
#include "tagcore/dimse/StudyRootRetrieve.h"
#include "tagcore/dimse/UnknownStorage.h"
#include "tagcore/dimse/Verification.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/EncapsulatedPixelVR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/files/Part10FileInputStream.h"
#include "tagcore/foundation/ExceptionBase.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/SocketDULStream.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tagcore/network/TransferSyntaxItem.h"
#include "tagcore/network/UsablePresentationContext.h"

namespace qr_support {

// ---- Acceptor ----------------------------------------------------------------------------------------

// An acceptor on a free port of 127.0.0.1: each connection gets an association made by makeAssociation
// (a plain PDU_Service by default) and, once established, is handed to the handler on a thread of its
// own. The destructor stops listening and waits for the threads.
class ThreadedAcceptor {
public:
    using Handler = std::function<void(PDU_Service&)>;
    using Maker = std::function<PDU_Service*()>;

    explicit ThreadedAcceptor(Handler handler, Maker makeAssociation = nullptr, int timeoutSeconds = 20)
        : itsHandler(std::move(handler)), itsMaker(std::move(makeAssociation)), itsTimeout(timeoutSeconds) {
        // Close-on-exec keeps the listener, and below the accepted sockets, out of the dcmtk
        // programs the tests start. A child that inherited one would hold the connection open
        // after our side had closed it.
        itsListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int on = 1;
        setsockopt(itsListener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // The port in the zeroed address is 0, so the system picks a free one, and getsockname
        // then reads back which it was. Parallel test runs therefore do not compete for a fixed
        // port.
        bind(itsListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(itsListener, 64);
        socklen_t length = sizeof address;
        getsockname(itsListener, reinterpret_cast<sockaddr*>(&address), &length);
        itsPort = ntohs(address.sin_port);
        // The thread starts last, when the socket is listening and the port is known. A peer may
        // connect as soon as the constructor returns, since the backlog holds connections until
        // the loop takes them.
        itsLoop = std::thread([this] { Loop(); });
    }
    // The order matters: once the loop has been joined, no new worker can be added and nothing
    // polls the listener, so it can be closed and the list walked. Workers never take itsLock, so
    // joining them while holding it cannot deadlock. The destructor lasts as long as the slowest
    // handler.
    ~ThreadedAcceptor() {
        itsStop = true;
        itsLoop.join();
        close(itsListener);
        std::lock_guard<std::mutex> hold(itsLock);
        for (Worker& worker : itsWorkers)
            worker.thread.join();
    }
    ThreadedAcceptor(const ThreadedAcceptor&) = delete;
    ThreadedAcceptor& operator=(const ThreadedAcceptor&) = delete;

    int Port() const { return itsPort; }
    std::string PortText() const { return std::to_string(itsPort); }
    // Associations established so far.
    int Established() const { return itsEstablished.load(); }

private:
    void Loop() {
        while (!itsStop) {
            pollfd entry{itsListener, POLLIN, 0};
            // The poll ends after 50 ms at the latest, so the loop notices itsStop soon even when
            // no peer ever connects. A blocking accept would leave the destructor waiting in join.
            if (poll(&entry, 1, 50) <= 0)
                continue;
            const int fd = accept4(itsListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::lock_guard<std::mutex> hold(itsLock);
            // Threads that have ended are joined, so that a long run keeps no stacks of old connections.
            for (auto it = itsWorkers.begin(); it != itsWorkers.end();) {
                // The flag is the last thing a worker sets, so this join returns almost at once
                // and a connection still being served never holds up the accept loop.
                if (it->done->load()) {
                    it->thread.join();
                    it = itsWorkers.erase(it);
                } else {
                    ++it;
                }
            }
            // The flag is shared by the thread and its list entry. Each holds a reference of its
            // own, so it stays valid whichever of them goes first.
            auto done = std::make_shared<std::atomic<bool>>(false);
            itsWorkers.push_back(Worker{std::thread([this, fd, done] {
                                            Serve(fd);
                                            done->store(true);
                                        }),
                                        done});
        }
    }
    // Runs on the worker's thread from the accepted socket to the closed association. A peer that
    // never gets as far as an established association is neither counted nor shown to the handler,
    // but its association is closed all the same.
    void Serve(int fd) {
        std::unique_ptr<PDU_Service> association(itsMaker ? itsMaker()
                                                          : new PDU_Service(SocketDULStreamFactory::GetInstance()));
        SocketDULStream* stream = new SocketDULStream();
        stream->GetSocket().ManageConnection(fd);
        stream->SetTimeout(itsTimeout);
        association->SetARRTimer(5);
        if (association->WaitForAssociationRequest(stream)) {
            // The count is raised before the handler runs, so a handler that asks for
            // Established() finds its own association included.
            ++itsEstablished;
            // An exception that left the thread's function would end the whole test program.
            // Swallowed here, it ends only this association, and the peer sees the connection
            // close.
            try {
                itsHandler(*association);
            } catch (...) {
            }
        }
        association->Close();
    }

    Handler itsHandler;
    Maker itsMaker;
    int itsTimeout;
    int itsListener = -1;
    int itsPort = 0;
    std::atomic<bool> itsStop{false};
    std::atomic<int> itsEstablished{0};
    std::thread itsLoop;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex itsLock;
    std::list<Worker> itsWorkers;
};

// An acceptor association that takes only the listed transfer syntaxes (in the order the base prefers).
class SyntaxLimitedService : public PDU_Service {
public:
    SyntaxLimitedService(std::set<std::string> syntaxes)
        : PDU_Service(SocketDULStreamFactory::GetInstance()), itsSyntaxes(std::move(syntaxes)) {}

protected:
    // Gives 1 for a listed UID and 0 for any other, so an empty set would refuse every syntax.
    // Destination therefore uses a plain PDU_Service when its list is empty.
    int CanYouHandleTransferSyntax(const TransferSyntaxItem& item) override {
        const UID uid(item.GetUID());
        return itsSyntaxes.count(static_cast<const char*>(uid)) ? 1 : 0;
    }

private:
    std::set<std::string> itsSyntaxes;
};

// ---- Elements and records ------------------------------------------------------------------------------

inline RWCString Trimmed(const RWCString& text) {
    // Values are padded at the end to an even length, so spaces and NULs go there, while at the
    // front only spaces do. For example, " 4MR1 " becomes "4MR1", and a value of nothing but
    // padding becomes an empty string.
    std::string value(text.data(), text.length());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\0'))
        value.pop_back();
    size_t start = 0;
    while (start < value.size() && value[start] == ' ')
        ++start;
    return RWCString(value.c_str() + start);
}

// A missing element and an empty one both give an empty string. Callers that must tell them apart
// have to ask the object itself.
inline std::string Value(const DICOMObject& object, unsigned short group, unsigned short element) {
    RWCString value;
    if (!object.GetString(MAttributeTag(group, element), value))
        return std::string();
    return Trimmed(value).data();
}

inline void PutText(DICOMDataObject& object, unsigned short group, unsigned short element, const std::string& value) {
    MVRFactory<VR> factory(object);
    object.Push(factory.GetVR(group, element, RWCString(value.c_str()), group == 0x0008 && element >= 0x0016 && element <= 0x0018 ? '\0' : ' '));
}

// An identifier from (group, element, value) entries.
inline void Fill(DICOMDataObject& object, const std::vector<std::tuple<unsigned short, unsigned short, std::string>>& keys) {
    for (const auto& [group, element, value] : keys) {
        MVRFactory<VR> factory(object);
        // DICOM pads a UID of odd length with a NUL and other text with a space. This flag picks
        // the padding for the instance, class, study and series UIDs that the tests use as keys.
        const bool uid = (group == 0x0020 && (element == 0x000D || element == 0x000E)) ||
                         (group == 0x0008 && (element == 0x0016 || element == 0x0018));
        object.Push(factory.GetVR(group, element, RWCString(value.c_str()), uid ? '\0' : ' '));
    }
}

// The elements of a Part 10 file before its pixel data.
inline std::unique_ptr<DICOMDataObject> ReadHeader(const std::string& path) {
    Part10FileInputStream file(RWCString(path.c_str()), 0, 0);
    const TransferSyntaxType* type =
        TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(file.GetTransferSyntaxUID());
    // A file in a transfer syntax the manager does not know gives null, and AddFile then leaves it
    // out of the store.
    if (!type)
        return nullptr;
    std::unique_ptr<InputTransferSyntax> reader(type->CreateInputTransferSyntax(file));
    std::unique_ptr<DICOMDataObject> header(new DICOMDataObject(type->GetEndian()));
    while (VR* element = reader->NextVR()) {
        // Elements of a data set come in ascending order of tags, so the first one of group 0x7FE0
        // or above means the header is complete. It is deleted here because it is not handed to
        // the header, which takes the elements pushed into it.
        if (element->GetGroup() >= 0x7FE0) {
            delete element;
            break;
        }
        header->Push(element);
    }
    return header;
}

// Records of the images a provider knows: attributes and, for images on disc, the file.
struct Record {
    // The attributes answer the matching, while the path lets a retrieve open the file again and
    // stream the image, so pixel data is not kept in memory.
    std::unique_ptr<DICOMDataObject> attributes;
    std::string path;
};

struct RecordStore {
    std::vector<Record> records;
    void AddFile(const std::string& path) {
        Record record;
        record.attributes = ReadHeader(path);
        record.path = path;
        if (record.attributes)
            records.push_back(std::move(record));
    }
    // Searches in the order the files were added, so the first of two records with the same UID
    // wins. The pointer leads into the vector and is valid only until another record is added.
    const Record* ByInstance(const std::string& uid) const {
        for (const Record& record : records)
            if (Value(*record.attributes, 0x0008, 0x0018) == uid)
                return &record;
        return nullptr;
    }
};

// The records of the test files both query and retrieve tests use (pydicom's, from the Debian package).
inline const char* PydicomFiles() { return "/usr/lib/python3/dist-packages/pydicom/data/test_files/"; }
inline const RecordStore& PydicomStore() {
    // A static local is built by the first caller while other threads wait, so several
    // associations may ask for the store at once. After that it is handed out as const and only
    // read.
    static RecordStore store = [] {
        RecordStore made;
        for (const char* name : {"CT_small.dcm", "MR_small.dcm", "SC_rgb_jpeg_dcmtk.dcm", "SC_rgb_rle.dcm",
                                 "JPEG-lossy.dcm", "rtdose.dcm"})
            made.AddFile(std::string(PydicomFiles()) + name);
        return made;
    }();
    return store;
}

// DICOM matching of one key: universal (empty), wild cards * and ?, or a single value.
inline bool Matches(const std::string& key, const std::string& value) {
    // An empty key means the requester wants the value returned without restricting the search. It
    // is the one key, apart from those made only of asterisks, that matches a record without the
    // attribute.
    if (key.empty() || key == "*")
        return true;
    // k is the place in the key and v the place in the value. For "?MR1" against "4MR1" the
    // question mark takes the 4, the next three characters are equal, and both ends are reached
    // together, which is a match. A key that ends before the value does not match: "4MR" fails on
    // "4MR1".
    std::function<bool(size_t, size_t)> match = [&](size_t k, size_t v) -> bool {
        if (k == key.size())
            return v == value.size();
        if (key[k] == '*') {
            // The asterisk is tried with every length, from nothing up to the whole rest of the
            // value. The bound includes value.size(), so "CT*" also matches plain "CT".
            for (size_t skip = v; skip <= value.size(); ++skip)
                if (match(k + 1, skip))
                    return true;
            return false;
        }
        if (v < value.size() && (key[k] == '?' || key[k] == value[v]))
            return match(k + 1, v + 1);
        return false;
    };
    return match(0, 0);
}

// The unique key of a query level.
inline MAttributeTag UniqueKeyOf(const std::string& level) {
    if (level == "PATIENT")
        return MAttributeTag(0x0010, 0x0020);
    if (level == "STUDY")
        return MAttributeTag(0x0020, 0x000D);
    if (level == "SERIES")
        return MAttributeTag(0x0020, 0x000E);
    // Every other level ends here, including IMAGE and the empty level of a worklist query. For a
    // worklist the tag is not used, since Find does not remove duplicates there.
    return MAttributeTag(0x0008, 0x0018);
}

// The records matching every non-empty key of the identifier (sequences and the level itself aside),
// one per distinct unique key of the identifier's level (every record for a worklist).
inline std::vector<const Record*> Find(const RecordStore& store, DICOMDataObject& identifier, bool worklist) {
    std::vector<const Record*> found;
    const std::string level = worklist ? std::string() : Value(identifier, 0x0008, 0x0052);
    const MAttributeTag unique = UniqueKeyOf(level);
    std::set<std::string> seen;
    std::vector<std::pair<MAttributeTag, std::string>> keys;
    {
        DICOMObjectIterator walk(identifier, ExplicitGroups0To2);
        for (VR* element = walk.First(); element; element = walk.Next()) {
            // These elements are no search keys: group lengths, the query level (0008,0052) and
            // the character set (0008,0005). Compared with the record like the others, they would
            // exclude images that do match.
            if (element->GetElement() == 0x0000 || (element->GetGroup() == 0x0008 && element->GetElement() == 0x0052) ||
                (element->GetGroup() == 0x0008 && element->GetElement() == 0x0005))
                continue;
            const MAttributeTag tag(element->GetGroup(), element->GetElement());
            keys.emplace_back(tag, Value(identifier, tag.GetGroup(), tag.GetElement()));
        }
    }
    for (const Record& record : store.records) {
        bool all = true;
        for (const auto& [tag, key] : keys)
            if (!Matches(key, Value(*record.attributes, tag.GetGroup(), tag.GetElement()))) {
                all = false;
                break;
            }
        if (!all)
            continue;
        // insert reports false for a value already seen. Two images of one study thus give a
        // single answer at STUDY level, taken from the first matching record in the store. This
        // comes after the key check, so a record that does not match cannot use up the value for
        // one that does.
        if (!worklist && !seen.insert(Value(*record.attributes, unique.GetGroup(), unique.GetElement())).second)
            continue;
        // The result points into the store and owns nothing, so it may be used only while the
        // store is unchanged.
        found.push_back(&record);
    }
    return found;
}

// The response identifier: every key of the request with the record's value, and the level.
inline DICOMDataObject* Answer(DICOMDataObject& identifier, const Record& record) {
    std::unique_ptr<DICOMDataObject> answer(new DICOMDataObject(TCEndian::LittleEndian));
    DICOMObjectIterator walk(identifier, ExplicitGroups0To2);
    std::vector<MAttributeTag> tags;
    for (VR* element = walk.First(); element; element = walk.Next())
        if (element->GetElement() != 0x0000)
            tags.emplace_back(element->GetGroup(), element->GetElement());
    for (const MAttributeTag& tag : tags) {
        // The level and the character set are repeated from the request, because they describe the
        // exchange rather than the record. Any other key takes the record's value, and a key the
        // record lacks comes back empty instead of being left out.
        const bool fromRequest = tag.GetGroup() == 0x0008 && (tag.GetElement() == 0x0052 || tag.GetElement() == 0x0005);
        const std::string value = fromRequest ? Value(identifier, tag.GetGroup(), tag.GetElement())
                                              : Value(*record.attributes, tag.GetGroup(), tag.GetElement());
        PutText(*answer, tag.GetGroup(), tag.GetElement(), value);
    }
    // Ownership passes to the caller; until then the unique_ptr frees the answer if a step above
    // throws.
    return answer.release();
}

// ---- Providers -------------------------------------------------------------------------------------------

// A query provider over a record store; Hooked: DoQuery may be replaced by a test's function.
template <class Model>
class StoreQuery : public Model {
public:
    using Hook = std::function<int(DICOMDataObject&, int, const RWCString&, RWTPtrOrderedVector<DICOMDataObject>&,
                                   unsigned short&, RWCString&, RWTValOrderedVector<MAttributeTag>&)>;
    explicit StoreQuery(const RecordStore* store, Hook hook = nullptr) : itsStore(store), itsHook(std::move(hook)) {}

    int DoQuery(DICOMDataObject& identifier, int model, const RWCString& title,
                RWTPtrOrderedVector<DICOMDataObject>& matches, unsigned short& status, RWCString& comment,
                RWTValOrderedVector<MAttributeTag>& offending) override {
        // The model is noted before the hook is called, so tests can check it whether or not a
        // hook is set.
        lastModel = model;
        if (itsHook)
            return itsHook(identifier, model, title, matches, status, comment, offending);
        // Model 4 is the worklist, which has no query level: every matching record is answered
        // there, without the reduction to one per unique key. Without a hook the store must not be
        // null.
        for (const Record* record : Find(*itsStore, identifier, model == 4))
            matches.append(Answer(identifier, *record));
        // The result is 1 even when nothing was found; an empty list of matches is a valid answer.
        return 1;
    }
    void CFindClientProgressCallback(PDU_Service&, DICOMCommandObject&, DICOMDataObject&, int) override {}

    int lastModel = 0;

private:
    const RecordStore* itsStore;
    Hook itsHook;
};

// One sub-operation's report to the provider's progress callback.
struct Progress {
    int type;
    unsigned short status;
    std::string text;
};

// A decompression through a dcmtk tool on a temporary file: the compressed element is written with the
// header into a Part 10 file, decoded by the program (dcmdjpeg or dcmdrle), and its pixel data taken back
// with the photometric interpretation and planar configuration the decoder gives.
std::unique_ptr<VR> DecodeWithDcmtk(DICOMDataObject& header, const TransferSyntaxType& syntax,
                                    PixelDataFragmentInputStreamVR& compressed);

// A retrieve provider over a record store: matches at image level; images are read from their files.
template <class Model>
class StoreRetrieve : public Model {
public:
    struct Destination {
        std::string host, port, callingTitle;
    };
    explicit StoreRetrieve(const RecordStore* store) : itsStore(store) {}
    ~StoreRetrieve() override = default;

    std::map<std::string, Destination> destinations;
    std::vector<Progress> progress;
    std::mutex progressLock;
    // Replaces the matching when set.
    std::function<int(DICOMDataObject&, RWTPtrOrderedVector<DICOMDataObject>&)> queryHook;
    // When not 0, the matching fails with this status (after listing its matches).
    unsigned short failingQueryStatus = 0;
    // Replaces the opening of an image when set (it gets the default's result to adjust).
    std::function<void(DICOMDataObject& header)> headerHook;
    int decompressions = 0;
    // When false, the decompression hook takes the pixel data and gives nothing back, as a provider without
    // a codec for the image's syntax does.
    bool decodes = true;

    int DoQuery(DICOMDataObject& identifier, int model, const RWCString&,
                RWTPtrOrderedVector<DICOMDataObject>& matches, unsigned short& status, RWCString&,
                RWTValOrderedVector<MAttributeTag>&) override {
        lastModel = model;
        if (queryHook) {
            const int found = queryHook(identifier, matches);
            // The failure status is looked at only after queryHook has run, so the matches are
            // already listed when 0 is returned. A test that wants a failing query sets both
            // members.
            if (!failingQueryStatus)
                return found;
            status = failingQueryStatus;
            return 0;
        }
        // Every image below the level's keys.
        DICOMDataObject imageLevel(TCEndian::LittleEndian);
        DICOMObjectIterator walk(identifier, ExplicitGroups0To2);
        std::vector<std::pair<MAttributeTag, std::string>> keys;
        for (VR* element = walk.First(); element; element = walk.Next())
            if (element->GetElement() != 0x0000 && !(element->GetGroup() == 0x0008 && element->GetElement() == 0x0052))
                keys.emplace_back(MAttributeTag(element->GetGroup(), element->GetElement()),
                                  Value(identifier, element->GetGroup(), element->GetElement()));
        for (const Record& record : itsStore->records) {
            bool all = true;
            // A record must satisfy every key. Once one has failed, the && skips the remaining
            // comparisons.
            for (const auto& [tag, key] : keys)
                all = all && Matches(key, Value(*record.attributes, tag.GetGroup(), tag.GetElement()));
            if (!all)
                continue;
            // A match carries just the SOP class and instance UIDs. The instance UID is what
            // DoRetrieveHeader uses to find the record and its file again.
            DICOMDataObject* match = new DICOMDataObject(TCEndian::LittleEndian);
            PutText(*match, 0x0008, 0x0016, Value(*record.attributes, 0x0008, 0x0016));
            PutText(*match, 0x0008, 0x0018, Value(*record.attributes, 0x0008, 0x0018));
            matches.append(match);
        }
        return 1;
    }
    int DoRetrieveHeader(const DICOMDataObject& match, DICOMDataObject& header, InputTransferSyntax*& reader,
                         const TransferSyntaxType*& syntax, unsigned int& value) override {
        // The stream of the previous image is closed here, so a reader from an earlier call must
        // no longer be used. One provider object can therefore serve only one image at a time.
        itsFile.reset();
        const std::string instance = Value(match, 0x0008, 0x0018);
        // An empty UID is not looked up, since it would equal the empty value of a record that has
        // no instance UID.
        const Record* record = instance.empty() ? nullptr : itsStore->ByInstance(instance);
        if (!record)
            return TCFileOpenError;
        itsFile.reset(new Part10FileInputStream(RWCString(record->path.c_str()), 0, 0));
        syntax = TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(itsFile->GetTransferSyntaxUID());
        if (!syntax)
            return TCTransferSyntaxNotSupported;
        std::unique_ptr<InputTransferSyntax> opened(syntax->CreateInputTransferSyntax(*itsFile));
        // The header takes on the byte order of the file before any element is pushed.
        header.SetEndian(syntax->GetEndian());
        // The elements up to the SOP Instance UID make the header; the rest stays in the reader.
        while (VR* element = opened->NextVR()) {
            // The tag is compared as one number, group in the upper half: 0x00080018 is
            // (0008,0018). If a file lacks that element, the next higher one ends the loop instead
            // and still goes into the header, since it has already been taken from the reader.
            const bool last = element->GetTag() >= 0x00080018u;
            header.Push(element);
            if (last)
                break;
        }
        if (headerHook)
            headerHook(header);
        value = 7;
        // The reader passes to the caller, but it reads from itsFile, which stays with this
        // object. The provider must therefore live, and open no other image, until the reader is
        // finished.
        reader = opened.release();
        return 0;
    }
    void DoStreamingDecompression(DICOMDataObject& header, const TransferSyntaxType& syntax,
                                  PixelDataFragmentInputStreamVR* compressed, VR*& decompressed) override {
        // The compressed stream is taken over at once, so it is freed on every path, also when
        // decodes is false. In that case decompressed stays as the caller set it.
        std::unique_ptr<PixelDataFragmentInputStreamVR> owned(compressed);
        ++decompressions;
        if (decodes)
            decompressed = DecodeWithDcmtk(header, syntax, *owned).release();
    }
    void CMoveClientProgressCallback(PDU_Service&, DICOMCommandObject&, DICOMDataObject&, int) override {}
    void CMoveServiceProgressCallback(PDU_Service&, const DICOMObject&, unsigned int, unsigned short status,
                                      const RWCString& text, StandardRetrieve::CMoveProgressType type) override {
        // Reports arrive on the association's thread while a test may be reading them from its
        // own.
        std::lock_guard<std::mutex> hold(progressLock);
        progress.push_back(Progress{type, status, text.data()});
    }
    int DoResolveMoveDestination(const RWCString& title, RWCString& callingTitle, RWCString& host,
                                 RWCString& port) override {
        auto found = destinations.find(title.data());
        // An unknown title returns 0 and leaves the output strings untouched; a known one fills in
        // all three.
        if (found == destinations.end())
            return 0;
        host = found->second.host.c_str();
        port = found->second.port.c_str();
        callingTitle = found->second.callingTitle.c_str();
        return 1;
    }
    // The reports of one type.
    std::vector<Progress> Reports(int type) {
        // The reports are copied out under the lock, so the caller can examine the result while
        // the association goes on.
        std::lock_guard<std::mutex> hold(progressLock);
        std::vector<Progress> out;
        for (const Progress& entry : progress)
            if (entry.type == type)
                out.push_back(entry);
        return out;
    }

    int lastModel = 0;

private:
    const RecordStore* itsStore;
    std::unique_ptr<Part10FileInputStream> itsFile;
};

// What a provider's association answered to its last command: the outcome of Read.
struct Served {
    // The starting values mark what was never filled in. A C-ECHO, for instance, sets only the
    // result and leaves the status at 0xFFFF.
    unsigned short status = 0xFFFF;
    RWCString comment;
    unsigned int matches = 0, completed = 0, failed = 0, warning = 0;
    int result = -1;
};

// Serves the commands of one association until it ends: C-ECHO, C-FIND (query) and C-MOVE (retrieve, with
// a second association of its own, released at the end). Every outcome is kept in served when given.
inline void ServeCommands(PDU_Service& association, std::vector<StandardQuery*> queries, StandardRetrieve* retrieve,
                          std::vector<Served>* served = nullptr, std::mutex* servedLock = nullptr) {
    Verification echo;
    for (;;) {
        DICOMCommandObject command(TCEndian::LittleEndian);
        if (!association.ReadCommand(command))
            return;
        const unsigned short field = command.GetUINT16(0x0000, 0x0100);
        // Each command starts with a fresh outcome, so nothing from an earlier command on the same
        // association can show up in it.
        Served outcome;
        if (field == 0x0030) {
            outcome.result = echo.Read(association, command);
        } else if (field == 0x0020 && !queries.empty()) {
            // The query of the request's SOP class, else the first (which refuses it).
            StandardQuery* query = queries.front();
            RWCString requested;
            command.GetString(MAttributeTag(0x0000, 0x0002), requested);
            for (StandardQuery* candidate : queries) {
                UID uid;
                candidate->GetUID(uid);
                // The UID in the command may carry a padding NUL at its end, which Trimmed
                // removes. Without that, a UID of odd length would not equal the query's own.
                if (Trimmed(requested) == RWCString(static_cast<const char*>(uid)))
                    query = candidate;
            }
            outcome.result = query->Read(association, command, outcome.status, outcome.comment, outcome.matches);
        } else if (field == 0x0021 && retrieve) {
            PDU_Service second(SocketDULStreamFactory::GetInstance());
            outcome.result = retrieve->Read(association, second, command, outcome.status, outcome.comment,
                                            outcome.completed, outcome.failed, outcome.warning);
            second.Close();
        } else {
            // Any other command counts as a failure and ends the association, as does a C-FIND or
            // C-MOVE when no provider for it was given.
            outcome.result = 0;
        }
        if (served) {
            // When served is given, servedLock must be given too, because the pointer is used
            // unchecked.
            std::lock_guard<std::mutex> hold(*servedLock);
            served->push_back(outcome);
        }
        // The outcome is stored before this test, so the command that ends the loop is recorded as
        // well. After the return the acceptor closes the association.
        if (outcome.result <= 0)
            return;
    }
}

// ---- Decompression through dcmtk ------------------------------------------------------------------------

inline std::unique_ptr<VR> DecodeWithDcmtk(DICOMDataObject& header, const TransferSyntaxType& syntax,
                                           PixelDataFragmentInputStreamVR& compressed) {
    char pattern[] = "/tmp/qr-decode-XXXXXX";
    if (!mkdtemp(pattern))
        return nullptr;
    const std::string folder = pattern;
    const std::string in = folder + "/in.dcm", out = folder + "/out.dcm";
    std::unique_ptr<VR> result;
    {
        // The pixel data goes into a copy, so the caller's header does not end up with the
        // compressed element.
        DICOMDataObject file(header);
        file.Push(compressed.GetVR());
        const UID transferSyntax(syntax.GetUID());
        const bool rle = syntax.GetUID() == TransferSyntaxType::TSRLEUID;
        // The program runs only if the file could be written, and its output is read only if it
        // exits with 0. On any failure result stays null, and the caller gets no decompressed
        // element.
        if (file.SaveToFile(in.c_str(), DICOMFileExplicitLittleEndian, 0, &transferSyntax) &&
            std::system(((rle ? "dcmdrle '" : "dcmdjpeg '") + in + "' '" + out + "' >/dev/null 2>&1").c_str()) == 0) {
            DICOMDataObject decoded(TCEndian::LittleEndian);
            if (decoded.LoadFromFile(out.c_str())) {
                // Decoding can change how the samples are to be read: a JPEG image stored as YCbCr
                // may come out as RGB. The photometric interpretation (0028,0004) and planar
                // configuration (0028,0006) are therefore taken from the decoded file together
                // with the pixels.
                for (unsigned short element : {0x0004, 0x0006})
                    if (VR* taken = decoded.RemoveVR(0x0028, element))
                        header.Push(taken);
                // The element is removed from the decoded object rather than pointed to, so that
                // it survives when that object goes at the end of the block.
                result.reset(decoded.RemoveVR(0x7FE0, 0x0010));
            }
        }
    }
    // Both files are removed whether or not the decoding worked, and they must go first, because
    // rmdir removes only an empty folder.
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(folder.c_str());
    return result;
}

// ---- Requesters --------------------------------------------------------------------------------------------

// An association from us to a peer on 127.0.0.1 proposing each SOP class with explicit and implicit VR
// little endian.
inline bool Associate(PDU_Service& association, const std::string& port, const std::string& calling,
                      const std::string& called, const std::vector<std::string>& sopClasses) {
    association.SetLocalAddress(calling.c_str());
    association.SetRemoteAddress(called.c_str());
    // Contexts proposed earlier on the same object are dropped, so the peer sees exactly the SOP
    // classes listed here.
    association.ClearProposedPresentationContexts();
    for (const std::string& sopClass : sopClasses) {
        association.AddPresentationContextProposal(sopClass.c_str(), TransferSyntaxType::TSLEExplicitUID);
        association.AddPresentationContextProposal(sopClass.c_str(), TransferSyntaxType::TSLEImplicitUID);
    }
    DULStream* stream = association.GetDULStreamFactory().GetConnectedDULStream("127.0.0.1", port.c_str());
    // Without a connection the stream is null and no association is requested. The caller gets
    // false both for that and for a request the peer did not accept.
    return stream && association.RequestAssociation(stream) == 1;
}

// One event reported to a requester's callback, with what came with it.
struct ClientEvent {
    int event;
    int hasStatus;
    unsigned short status;
    std::unique_ptr<DICOMDataObject> identifier;
    std::unique_ptr<DICOMCommandObject> response;
    unsigned short remaining, failed;
};

template <class Model>
class QueryClient : public Model {
public:
    // A requester never matches anything itself; this only completes the class, and 0 would report
    // a failed query.
    int DoQuery(DICOMDataObject&, int, const RWCString&, RWTPtrOrderedVector<DICOMDataObject>&, unsigned short&,
                RWCString&, RWTValOrderedVector<MAttributeTag>&) override {
        return 0;
    }
    void CFindClientProgressCallback(PDU_Service&, DICOMCommandObject& response, DICOMDataObject& identifier,
                                     int event) override {
        Record(events, response, identifier, event);
    }
    std::vector<int> Events() const {
        std::vector<int> out;
        for (const ClientEvent& entry : events)
            out.push_back(entry.event);
        return out;
    }
    // keepObjects false keeps only the event and its status and counts.
    static void Record(std::vector<ClientEvent>& events, DICOMCommandObject& response, DICOMDataObject& identifier,
                       int event, bool keepObjects = true) {
        ClientEvent entry{event, 0, 0, nullptr, nullptr, 0xFFFF, 0xFFFF};
        // The result of the call tells whether the response had a status at all, so a status of 0
        // in the entry can be told from a missing one.
        entry.hasStatus = response.GetUINT16(0x0000, 0x0900, entry.status);
        response.GetUINT16(0x0000, 0x1020, entry.remaining);
        response.GetUINT16(0x0000, 0x1022, entry.failed);
        if (keepObjects) {
            // The objects are copied, so a test can still look at each response and identifier
            // after Write has returned. Long retrieves can switch this off through keepObjects to
            // save the memory.
            entry.identifier.reset(new DICOMDataObject(identifier));
            entry.response.reset(new DICOMCommandObject(response));
        }
        events.push_back(std::move(entry));
    }
    std::vector<ClientEvent> events;
};

template <class Model>
class RetrieveClient : public Model {
public:
    int DoQuery(DICOMDataObject&, int, const RWCString&, RWTPtrOrderedVector<DICOMDataObject>&, unsigned short&,
                RWCString&, RWTValOrderedVector<MAttributeTag>&) override {
        return 0;
    }
    int DoRetrieveHeader(const DICOMDataObject&, DICOMDataObject&, InputTransferSyntax*&, const TransferSyntaxType*&,
                         unsigned int&) override {
        return TCInternalError;
    }
    void DoStreamingDecompression(DICOMDataObject&, const TransferSyntaxType&, PixelDataFragmentInputStreamVR* compressed,
                                  VR*&) override {
        // The hook is handed the compressed stream and must free it even though it decodes
        // nothing, just as the retrieve provider does.
        delete compressed;
    }
    void CMoveClientProgressCallback(PDU_Service& association, DICOMCommandObject& response,
                                     DICOMDataObject& identifier, int event) override {
        // Record is static and does not depend on the model, so the retrieve requester borrows it
        // from one fixed instance of the query template.
        QueryClient<StudyRootQuery>::Record(events, response, identifier, event, keepObjects);
        // The counter goes down with each pending response. Set to 2, it becomes 1 at the first
        // and 0 at the second, which aborts. Starting from 0 it goes to -1 and on downwards, so it
        // does not meet 0 again. The abort uses the counter up, so it has to be set anew for
        // another run.
        if (event == 8 && --abortAfterPending == 0) {
            try {
                association.Abort(AAbortRQPDU::ServiceUser, AAbortRQPDU::NotSpecified);
            } catch (const ExceptionBase&) {
            }
            // The transport is closed even if the abort could not be sent, so the peer loses the
            // connection in either case.
            if (DULStream* transport = association.GetDULStream())
                transport->Close();
        }
    }
    // Aborts the association after that many pending responses (0: never).
    int abortAfterPending = 0;
    bool keepObjects = true;
    int DoResolveMoveDestination(const RWCString&, RWCString&, RWCString&, RWCString&) override { return 0; }
    std::vector<int> Events() const {
        std::vector<int> out;
        for (const ClientEvent& entry : events)
            out.push_back(entry.event);
        return out;
    }
    std::vector<ClientEvent> events;
};

// ---- A storage destination ---------------------------------------------------------------------------------

// What the destination received in one C-STORE.
struct Received {
    std::string sopInstance;
    std::string transferSyntax;
    int association;
    int hasReconstFlag;
    unsigned short reconstFlag;
    unsigned int pixelLength;
    std::unique_ptr<DICOMDataObject> dataSet;
};

// A C-STORE destination on 127.0.0.1 that takes the listed transfer syntaxes (uncompressed little endian by
// default) and answers the n-th C-STORE with statuses[n] (0x0000 beyond the list).
class Destination {
public:
    // The set of syntaxes is copied into the maker, which builds a new service for each connection
    // long after the constructor has returned.
    explicit Destination(std::vector<unsigned short> statuses = {}, std::set<std::string> syntaxes = {})
        : itsStatuses(std::move(statuses)),
          itsAcceptor([this](PDU_Service& association) { Serve(association); },
                      syntaxes.empty() ? ThreadedAcceptor::Maker()
                                       : ThreadedAcceptor::Maker([syntaxes] { return new SyntaxLimitedService(syntaxes); })) {}

    std::string PortText() const { return itsAcceptor.PortText(); }
    int Associations() const { return itsAcceptor.Established(); }
    // This is the live list that the association threads append to. Hold Lock() while reading it
    // unless the associations are known to have ended.
    std::vector<Received>& Items() { return itsReceived; }
    std::mutex& Lock() { return itsLock; }

private:
    class Storage : public UnknownStorage {
    public:
        Storage(Destination& owner, PDU_Service& association, int number)
            : itsOwner(owner), itsAssociation(association), itsNumber(number) {}
        int DoStore(DICOMDataObject& dataSet, InputTransferSyntax& source, const RWCString&, const RWCString&,
                    unsigned short& status, RWCString& comment, RWTValOrderedVector<MAttributeTag>&) override {
            Received item{};
            item.association = itsNumber;
            if (const UsablePresentationContext* context = itsAssociation.GetCurrentPresentationContext())
                item.transferSyntax = static_cast<const char*>(context->GetTransferSyntaxUID());
            try {
                dataSet.Reset();
                // The whole data set is read before the answer is chosen, so a scripted failure is
                // still a complete transfer.
                while (VR* element = source.NextVR())
                    dataSet.PushReading(element);
            } catch (const ExceptionBase&) {
                // A data set that cannot be read is answered with 0xC000 and not recorded. It
                // therefore does not use up an entry of the scripted statuses.
                status = 0xC000;
                comment = "unreadable";
                return 0;
            }
            item.sopInstance = Value(dataSet, 0x0008, 0x0018);
            item.hasReconstFlag = dataSet.GetUINT16(RWCString("QUORIN0"), RWCString("ReconstImageFlag"), item.reconstFlag);
            VR* pixels = dataSet.GetVR(0x7FE0, 0x0010);
            item.pixelLength = pixels ? pixels->GetLength() : 0;
            item.dataSet.reset(new DICOMDataObject(dataSet));
            std::lock_guard<std::mutex> hold(itsOwner.itsLock);
            // The index counts the images of all associations together. Taking it and appending
            // the item under one lock keeps two parallel associations from getting the same
            // scripted status. With {0xA700, 0} the first image fails and the second and all later
            // ones succeed.
            const size_t index = itsOwner.itsReceived.size();
            itsOwner.itsReceived.push_back(std::move(item));
            status = index < itsOwner.itsStatuses.size() ? itsOwner.itsStatuses[index] : 0;
            // Only status 0 returns 1. The three warning statuses return 0 but without a comment,
            // so that just the real failures carry the text "scripted failure".
            if (status == 0 || status == 0xB000 || status == 0xB006 || status == 0xB007)
                return status == 0 ? 1 : 0;
            comment = "scripted failure";
            return 0;
        }

    private:
        Destination& itsOwner;
        PDU_Service& itsAssociation;
        int itsNumber;
    };

    void Serve(PDU_Service& association) {
        const int number = itsAcceptor.Established();
        Storage storage(*this, association, number);
        for (;;) {
            DICOMCommandObject command(TCEndian::LittleEndian);
            if (!association.ReadCommand(command))
                return;
            DICOMDataObject dataSet(TCEndian::LittleEndian);
            // Anything other than a C-STORE request (0x0001) ends the association, and so does a
            // store whose Read returns 0. The acceptor then closes it.
            if (command.GetUINT16(0x0000, 0x0100) != 0x0001 || !storage.Read(association, command, dataSet))
                return;
        }
    }

    std::vector<unsigned short> itsStatuses;
    std::mutex itsLock;
    std::vector<Received> itsReceived;
    // The acceptor is the last member on purpose. It starts accepting only once the list and the
    // lock exist, and it is destroyed first, which joins the threads before the members they write
    // to are gone.
    ThreadedAcceptor itsAcceptor;
};

} // namespace qr_support
