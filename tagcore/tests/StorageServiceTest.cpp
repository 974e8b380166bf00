// Storage and verification over a scripted peer on 127.0.0.1: the peer is written from raw bytes (no
// code of ours) and answers each command with a status from its script, or sends requests to us.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/CTStorage.h"
#include "tagcore/dimse/RunTimeClassStorage.h"
#include "tagcore/dimse/UnknownStorage.h"
#include "tagcore/dimse/Verification.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tagcore/tests/ObjectTestSupport.h"

namespace {

using Bytes = std::string;
using Command = std::map<unsigned short, Bytes>; // group 0000 element -> value

const char* const kCT = "1.2.840.10008.5.1.4.1.1.2";
const char* const kVerificationUID = "1.2.840.10008.1.1";
const char* const kExplicitLE = "1.2.840.10008.1.2.1";

// Both byte orders are needed: PDU headers and lengths are big endian, commands and data sets
// little endian. 0x0102 becomes 01 02 or 02 01.
void Put16(Bytes& to, unsigned v, bool big) {
    if (big) {
        to.push_back(static_cast<char>(v >> 8));
        to.push_back(static_cast<char>(v));
    } else {
        to.push_back(static_cast<char>(v));
        to.push_back(static_cast<char>(v >> 8));
    }
}
void Put32(Bytes& to, unsigned v, bool big) {
    if (big) {
        Put16(to, v >> 16, true);
        Put16(to, v & 0xFFFF, true);
    } else {
        Put16(to, v & 0xFFFF, false);
        Put16(to, v >> 16, false);
    }
}
// Reads little endian. The casts keep a byte such as 0x80 from becoming negative and filling the
// upper bits when widened.
unsigned Get16(const Bytes& b, size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
unsigned Get32LE(const Bytes& b, size_t at) { return Get16(b, at) | (Get16(b, at + 2) << 16); }
// The first byte is made unsigned before its shift by 24, as a value of 0x80 or more would not fit
// in a signed int.
unsigned Get32BE(const Bytes& b, size_t at) {
    return (static_cast<unsigned>(static_cast<unsigned char>(b[at])) << 24) |
           (static_cast<unsigned char>(b[at + 1]) << 16) | (static_cast<unsigned char>(b[at + 2]) << 8) |
           static_cast<unsigned char>(b[at + 3]);
}
Bytes US(unsigned v) {
    Bytes b;
    Put16(b, v, false);
    return b;
}
Bytes UI(const std::string& uid) {
    Bytes b = uid;
    if (b.size() % 2)
        b.push_back('\0');
    return b;
}

// Implicit VR little endian elements of group 0000.
Bytes EncodeCommand(const Command& command) {
    Bytes out;
    // The map iterates in ascending element order, the order DICOM asks for. Element 0x0100 with
    // US(1) gives ten bytes: 00 00 00 01 for the tag, 02 00 00 00 for the length, 01 00 for the
    // value.
    for (const auto& [element, value] : command) {
        Put16(out, 0x0000, false);
        Put16(out, element, false);
        Put32(out, static_cast<unsigned>(value.size()), false);
        out += value;
    }
    return out;
}
Command DecodeCommand(const Bytes& bytes) {
    Command command;
    size_t at = 0;
    // Reads the same layout back, skipping the group number. A rest shorter than one eight-byte
    // header ends the loop, and substr limits a value to the bytes present.
    while (at + 8 <= bytes.size()) {
        const unsigned element = Get16(bytes, at + 2);
        const unsigned length = Get32LE(bytes, at + 4);
        command[static_cast<unsigned short>(element)] = bytes.substr(at + 8, length);
        at += 8 + length;
    }
    return command;
}

// The peer's end of one connection, with blocking reads of whole PDUs.
class PeerConnection {
public:
    // Takes over the descriptor, which the destructor closes; that is how the other side sees the
    // connection end once the script is done.
    explicit PeerConnection(int fd) : itsFd(fd) {}
    ~PeerConnection() { close(itsFd); }
    // False means the end of the stream, an error or the expired receive limit set by
    // ScriptedPeer. A count of 0 succeeds without touching the socket.
    bool ReadExactly(Bytes& into, size_t count) {
        into.resize(count);
        size_t got = 0;
        while (got < count) {
            const ssize_t n = recv(itsFd, into.data() + got, count - got, 0);
            if (n <= 0)
                return false;
            got += static_cast<size_t>(n);
        }
        return true;
    }
    // The type of the next PDU with its body; 0 at the end.
    int ReadPDU(Bytes& body) {
        Bytes header;
        // Six bytes of header: type, a reserved byte and a four-byte big endian body length. 04 00
        // 00 00 00 0C announces twelve more bytes of type 4.
        if (!ReadExactly(header, 6))
            return 0;
        if (!ReadExactly(body, Get32BE(header, 2)))
            return 0;
        return static_cast<unsigned char>(header[0]);
    }
    // MSG_NOSIGNAL keeps a vanished partner from ending the test process. The result is dropped on
    // purpose; a broken connection shows at the next read.
    void Send(const Bytes& bytes) { (void)!send(itsFd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    void SendPDU(int type, const Bytes& body) {
        Bytes pdu{static_cast<char>(type), 0};
        Put32(pdu, static_cast<unsigned>(body.size()), true);
        Send(pdu + body);
    }
    // One P-DATA-TF with a single last fragment.
    void SendMessage(unsigned char id, bool command, const Bytes& data) {
        Bytes body;
        // The fragment's length covers the context ID and control byte as well as the data, hence
        // the 2. In the control byte, bit 0 marks a command and bit 1 the last fragment, so 0x03
        // is a whole command and 0x02 a whole data set.
        Put32(body, static_cast<unsigned>(data.size() + 2), true);
        body.push_back(static_cast<char>(id));
        body.push_back(static_cast<char>(command ? 0x03 : 0x02));
        body += data;
        SendPDU(4, body);
    }

private:
    int itsFd;
};

struct Message {
    Command command;
    Bytes dataSet;
    // Context the message arrived on; Answering sends its response on the same one.
    unsigned char context = 0;
};

// Answers the association request by accepting every context with its first transfer syntax.
void Accept(PeerConnection& peer, std::vector<unsigned char>& ids) {
    Bytes request;
    // Type 1 is the association request. A failed assertion leaves this function alone; the script
    // still runs afterwards.
    ASSERT_EQ(peer.ReadPDU(request), 1);
    // The fixed part is 68 bytes: version 2, reserved 2, two titles of 16 each, reserved 32. The
    // acceptance has the same layout, so it is sent back as received and the items follow.
    Bytes body = request.substr(0, 68);
    size_t at = 68;
    while (at + 4 <= request.size()) {
        const int type = static_cast<unsigned char>(request[at]);
        // Item lengths are big endian while Get16 reads little endian, so the two bytes are
        // swapped first: 00 2E becomes 2E 00 and reads as 46.
        const unsigned length = Get16(Bytes{request[at + 3], request[at + 2]}, 0);
        const Bytes item = request.substr(at + 4, length);
        // The application context is returned unchanged.
        if (type == 0x10) {
            body += request.substr(at, 4 + length);
        } else if (type == 0x20) {
            const unsigned char id = static_cast<unsigned char>(item[0]);
            ids.push_back(id);
            // The ID and three further bytes come first in a proposed context, so its sub-items
            // start at offset 4.
            size_t sub = 4;
            Bytes syntax;
            while (sub + 4 <= item.size()) {
                const unsigned subLength = Get16(Bytes{item[sub + 3], item[sub + 2]}, 0);
                // The abstract syntax sub-item is stepped over, and once a transfer syntax has
                // been taken the later ones are ignored.
                if (static_cast<unsigned char>(item[sub]) == 0x40 && syntax.empty())
                    syntax = item.substr(sub + 4, subLength);
                sub += 4 + subLength;
            }
            // The third byte is the result, and 0 accepts the context. The transfer syntax
            // sub-item begins at 0x40, with its length and text appended below.
            Bytes accepted{static_cast<char>(id), 0, 0, 0, 0x40, 0};
            Put16(accepted, static_cast<unsigned>(syntax.size()), true);
            accepted += syntax;
            body += Bytes{0x21, 0};
            Put16(body, static_cast<unsigned>(accepted.size()), true);
            body += accepted;
        }
        at += 4 + length;
    }
    Bytes user{0x51, 0, 0, 4};
    // Announces the largest P-DATA body this peer takes, 16384 bytes; longer messages have to be
    // sent to it in several PDUs.
    Put32(user, 16384, true);
    body += Bytes{0x50, 0};
    Put16(body, static_cast<unsigned>(user.size()), true);
    body += user;
    // Type 2 is the acceptance.
    peer.SendPDU(2, body);
}

// Reads the next message (command and, when announced, its data set); false at a release or the end, with
// the type of the PDU that ended it in ended (0: the connection ended).
bool ReadMessage(PeerConnection& peer, Message& message, int* ended = nullptr) {
    Bytes commandBytes, dataBytes;
    bool commandDone = false, dataDone = false, wantsData = false;
    // Whether a data set follows is known just after the command has been decoded, so the loop
    // first waits for the command and then, if one was announced, for the data set's last
    // fragment.
    while (!commandDone || (wantsData && !dataDone)) {
        Bytes body;
        const int type = peer.ReadPDU(body);
        if (ended)
            *ended = type;
        // A release request is answered with type 6 and four zero bytes, so that Close on our side
        // can complete in good order.
        if (type == 5) {
            peer.SendPDU(6, Bytes(4, 0));
            return false;
        }
        if (type != 4)
            return false;
        size_t at = 0;
        // One PDU may hold several fragments, and a message may stretch over several PDUs, so
        // pieces are gathered until the last-fragment bit appears.
        while (at + 6 <= body.size()) {
            const unsigned length = Get32BE(body, at);
            message.context = static_cast<unsigned char>(body[at + 4]);
            const unsigned char control = static_cast<unsigned char>(body[at + 5]);
            // The length includes the context ID and control byte. A length of 12 means 10 data
            // bytes, and the next fragment starts 16 bytes further on.
            const Bytes data = body.substr(at + 6, length - 2);
            if (control & 1) {
                commandBytes += data;
                if (control & 2) {
                    commandDone = true;
                    message.command = DecodeCommand(commandBytes);
                    // 0x0101 in element 0800 says that no data set follows. If the element is
                    // absent, operator[] yields an empty value, which differs from it, so a data
                    // set is then awaited.
                    wantsData = message.command[0x0800] != US(0x0101);
                }
            } else {
                dataBytes += data;
                if (control & 2)
                    dataDone = true;
            }
            at += 4 + length;
        }
    }
    message.dataSet = dataBytes;
    return true;
}

// A peer on a free port of 127.0.0.1 that runs its script on one connection.
class ScriptedPeer {
public:
    // The socket is bound and listening before the constructor returns, so a client can connect at
    // once, even if the thread has not reached accept yet.
    explicit ScriptedPeer(std::function<void(PeerConnection&, std::vector<unsigned char>&)> script) {
        itsListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is still 0 here, so the kernel picks a free one; getsockname reads it back for
        // Port.
        bind(itsListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(itsListener, 1);
        socklen_t length = sizeof address;
        getsockname(itsListener, reinterpret_cast<sockaddr*>(&address), &length);
        itsPort = ntohs(address.sin_port);
        // The thread uses this object, which therefore has to outlive it; the destructor joins.
        // The script is copied into the thread, so a test that wants its records back has to share
        // them through a pointer.
        itsThread = std::thread([this, script] {
            const int fd = accept(itsListener, nullptr, nullptr);
            if (fd < 0)
                return;
            // A read that gets nothing for ten seconds fails, which ends the script and keeps Join
            // from hanging on a silent partner.
            timeval limit{10, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            PeerConnection peer(fd);
            std::vector<unsigned char> ids;
            Accept(peer, ids);
            script(peer, ids);
        });
    }
    ~ScriptedPeer() { Join(); }
    // May be called repeatedly. Tests that inspect what the script recorded call this first,
    // because the thread writes those records without a lock.
    void Join() {
        if (itsThread.joinable())
            itsThread.join();
        if (itsListener >= 0)
            close(itsListener);
        itsListener = -1;
    }
    std::string Port() const { return std::to_string(itsPort); }

private:
    int itsListener = -1;
    int itsPort = 0;
    std::thread itsThread;
};

// A peer that answers every request with the next status of its list (-1: no status element) and
// records the requests; a field given overrides the response's command field.
struct Answering {
    // Used by position, counted from the first request of the connection; requests beyond the list
    // are answered with 0.
    std::vector<int> statuses;
    std::vector<Message> received;
    int responseField = -1;
    int ended = -1; // the type of the PDU that ended the exchange (7: an A-ABORT), 0 the connection's end

    void operator()(PeerConnection& peer, std::vector<unsigned char>&) {
        for (size_t i = 0;; ++i) {
            Message message;
            if (!ReadMessage(peer, message, &ended))
                return;
            received.push_back(message);
            Command response;
            // The response repeats the request's class, and the request's message ID (0110) goes
            // back as the ID responded to (0120).
            response[0x0002] = message.command[0x0002];
            // The top bit marks a response: 0x0001 is answered by 0x8001 and 0x0030 by 0x8030,
            // unless responseField overrides it.
            const unsigned field = Get16(message.command[0x0100], 0);
            response[0x0100] = US(responseField >= 0 ? static_cast<unsigned>(responseField) : (field | 0x8000));
            response[0x0120] = message.command[0x0110];
            response[0x0800] = US(0x0101);
            const int status = i < statuses.size() ? statuses[i] : 0;
            if (status >= 0)
                response[0x0900] = US(static_cast<unsigned>(status));
            // An echo request carries no instance UID. Testing with count first avoids adding an
            // empty element through operator[].
            if (message.command.count(0x1000))
                response[0x1000] = message.command[0x1000];
            peer.SendMessage(message.context, true, EncodeCommand(response));
        }
    }
};

// The caller owns the object. The last argument is the padding character: null for the UIDs, a
// space for the name.
DICOMDataObject* CTInstance(const char* instance) {
    auto* object = new DICOMDataObject(TCEndian::LittleEndian);
    MVRFactory<VR> factory(*object);
    object->Push(factory.GetVR(0x0008, 0x0016, RWCString(kCT), '\0'));
    object->Push(factory.GetVR(0x0008, 0x0018, RWCString(instance), '\0'));
    object->Push(factory.GetVR(0x0010, 0x0010, RWCString("DOE^JANE"), ' '));
    return object;
}

struct Association {
    // Has to come before the service, which is constructed with a reference to it and is destroyed
    // first.
    SocketDULStreamFactory factory;
    PDU_Service service{factory};
    explicit Association(const std::vector<const char*>& classes) {
        service.SetLocalAddress("TESTSCU");
        service.SetRemoteAddress("SCRIPTED");
        service.SetARRTimer(5);
        // Each class is proposed with explicit VR little endian alone, so that is the syntax the
        // scripted peer accepts.
        for (const char* sopClass : classes)
            service.AddPresentationContextProposal(sopClass, kExplicitLE);
    }
    int Connect(const ScriptedPeer& peer) {
        return service.RequestAssociation(factory.GetConnectedDULStream("127.0.0.1", peer.Port().c_str()));
    }
};

class StorageService : public ::testing::Test {
protected:
    // The dictionaries are loaded once for the suite, before its first test.
    static void SetUpTestSuite() { LoadShippedDictionaries(); }
};

TEST_F(StorageService, ResponseStatusesGiveTheResultsAndMessageIDsAreConsecutive) {
    struct Case {
        // Success and the three B0xx warnings count as stored. A refusal gives 0 but leaves the
        // service at TCNoError, since the exchange itself worked; an answer without a status
        // element gives 0 with TCNoStatus.
        int status;
        int result;
        TCResultCode code;
    } cases[] = {
        {0x0000, 1, TCNoError}, {0xB000, 1, TCNoError}, {0xB006, 1, TCNoError}, {0xB007, 1, TCNoError},
        {0xA700, 0, TCNoError}, {0xC000, 0, TCNoError}, {0x0001, 0, TCNoError}, {-1, 0, TCNoStatus},
    };
    auto answering = std::make_shared<Answering>();
    for (const Case& c : cases)
        answering->statuses.push_back(c.status);
    // The lambda shares the Answering object through its pointer. Passing the object itself would
    // copy it, and the records would end up in the copy.
    ScriptedPeer peer([answering](PeerConnection& p, std::vector<unsigned char>& ids) { (*answering)(p, ids); });
    Association association({kCT});
    ASSERT_EQ(association.Connect(peer), 1);
    RunTimeClassStorage storage{RWCString(kCT)};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        std::unique_ptr<DICOMDataObject> object(CTInstance(("1.2.3." + std::to_string(++n)).c_str()));
        // Cleared before each write so that the code checked below belongs to this case.
        association.service.SetResultCode(TCNoError);
        EXPECT_EQ(storage.Write(association.service, *object), c.result);
        EXPECT_EQ(association.service.GetResultCode(), c.code);
    }
    // Close makes the peer's loop end at the release; after the join its records can be read.
    association.service.Close();
    peer.Join();

    ASSERT_EQ(answering->received.size(), 8u);
    // The first ID is not assumed to have a fixed value. The rest must follow on from it with
    // 16-bit wrap-around, so 0xFFFF would be followed by 0.
    const unsigned first = Get16(answering->received[0].command[0x0110], 0);
    for (size_t i = 0; i < answering->received.size(); ++i) {
        Command& command = answering->received[i].command;
        EXPECT_EQ(Get16(command[0x0110], 0), (first + i) & 0xFFFF) << "request " << i;
        EXPECT_EQ(command[0x0100], US(0x0001));
        EXPECT_EQ(command[0x0700], US(0));
        // A value other than 0x0101 announces a data set.
        EXPECT_EQ(command[0x0800], US(0x0102));
        EXPECT_EQ(command[0x1000], UI("1.2.3." + std::to_string(i + 1)));
        // The elements naming the originator of a move must be absent from a plain store; the
        // streamed test below checks them when they are given.
        EXPECT_EQ(command.count(0x1030) + command.count(0x1031), 0u);
        EXPECT_FALSE(answering->received[i].dataSet.empty());
    }
}

TEST_F(StorageService, AnswersOfTheWrongKindAreRefused) {
    auto answering = std::make_shared<Answering>();
    answering->responseField = 0x8030; // a C-ECHO-RSP to everything
    ScriptedPeer peer([answering](PeerConnection& p, std::vector<unsigned char>& ids) { (*answering)(p, ids); });
    Association association({kCT, kVerificationUID});
    ASSERT_EQ(association.Connect(peer), 1);
    RunTimeClassStorage storage{RWCString(kCT)};
    std::unique_ptr<DICOMDataObject> object(CTInstance("1.2.3.9"));
    DICOMCommandObject response(TCEndian::LittleEndian);
    EXPECT_EQ(storage.Write(association.service, *object, response, 0), 0);
    // The transport worked, but an echo response does not answer a store, so the write fails with
    // a code of its own.
    EXPECT_EQ(association.service.GetResultCode(), TCCommandNotSupported);
    // A C-ECHO-RSP of any status is an answer to C-ECHO.
    answering->statuses = {0, 0xC000};
    Verification echo;
    // The store above was request 0, so the echo is request 1 and receives 0xC000. Write still
    // returns 1, as it asks whether the other side answers and not with which status.
    EXPECT_EQ(echo.Write(association.service), 1);
    association.service.Close();
}

TEST_F(StorageService, StreamedRequestMatchesTheWholeObjectOnTheWire) {
    auto answering = std::make_shared<Answering>();
    ScriptedPeer peer([answering](PeerConnection& p, std::vector<unsigned char>& ids) { (*answering)(p, ids); });
    Association association({kCT});
    ASSERT_EQ(association.Connect(peer), 1);
    const unsigned char id = association.service.GetUsablePresentationContextID(UID(RWCString(kCT)));
    // ID 0 stands for no usable context.
    ASSERT_NE(id, 0);
    RunTimeClassStorage storage{RWCString(kCT)};
    std::unique_ptr<DICOMDataObject> object(CTInstance("1.2.3.10"));
    // Sent whole first, as the reference for the streamed copy of the same object.
    EXPECT_EQ(storage.Write(association.service, *object), 1);

    // An unknown context fails before anything is sent.
    try {
        // Context 99 was not negotiated. The call throws, leaves the same code on the service and
        // does not start a transmission; the count of two messages below confirms that nothing
        // went out.
        storage.GetDatasetOutputTransferSyntax(association.service, 99, UID(RWCString(kCT)),
                                               UID(RWCString("1.2.3.10")), 0, AETitle());
        ADD_FAILURE() << "no exception";
    } catch (const StreamIOException& e) {
        EXPECT_EQ(e.GetResultCode(), TCInternalError);
        EXPECT_STREQ(e.why(), "StandardStorage::GetDatasetOutputTransferSyntax: invalid presentation context ID");
    }
    EXPECT_EQ(association.service.GetResultCode(), TCInternalError);
    EXPECT_FALSE(storage.IsTransmitting());

    // Starts the message and returns the stream its data set is written to. The last two
    // arguments, 7 and MOVER, are expected back in elements 1031 and 1030.
    OutputTransferSyntax& out = storage.GetDatasetOutputTransferSyntax(
        association.service, id, UID(RWCString(kCT)), UID(RWCString("1.2.3.10")), 7, AETitle("MOVER"));
    EXPECT_TRUE(storage.IsTransmitting());
    out.SaveDICOMObject(*object);
    // Completes the data set. The peer answers after the last fragment, so this has to come before
    // ReadResponse.
    storage.FinishDatasetTransmission();
    storage.FinishDatasetTransmission(); // idle: nothing more
    DICOMCommandObject response(TCEndian::LittleEndian);
    EXPECT_EQ(storage.ReadResponse(association.service, response), 1);
    association.service.Close();
    peer.Join();

    ASSERT_EQ(answering->received.size(), 2u);
    EXPECT_EQ(answering->received[1].dataSet, answering->received[0].dataSet);
    Command& streamed = answering->received[1].command;
    // The title goes out padded with spaces to its full 16 characters: five letters and eleven
    // spaces.
    EXPECT_EQ(streamed[0x1030], "MOVER           ");
    EXPECT_EQ(streamed[0x1031], US(7));
    // Just one higher than the first request, so the attempt on context 99 used up no message ID.
    EXPECT_EQ(Get16(streamed[0x0110], 0), (Get16(answering->received[0].command[0x0110], 0) + 1) & 0xFFFF);
}

TEST_F(StorageService, DestroyingATransmittingObjectFinishesItsMessage) {
    auto answering = std::make_shared<Answering>();
    ScriptedPeer peer([answering](PeerConnection& p, std::vector<unsigned char>& ids) { (*answering)(p, ids); });
    Association association({kCT});
    ASSERT_EQ(association.Connect(peer), 1);
    const unsigned char id = association.service.GetUsablePresentationContextID(UID(RWCString(kCT)));
    std::unique_ptr<DICOMDataObject> object(CTInstance("1.2.3.11"));
    {
        // The block ends with the data set written but not finished, which leaves it to the
        // destructor to send the last fragment; without that the peer would go on waiting and send
        // no response.
        RunTimeClassStorage storage{RWCString(kCT)};
        storage.GetDatasetOutputTransferSyntax(association.service, id, UID(RWCString(kCT)),
                                               UID(RWCString("1.2.3.11")), 0, AETitle())
            .SaveDICOMObject(*object);
    }
    // A different storage object can read the answer, since it arrives on the association and is
    // not tied to the sender.
    RunTimeClassStorage reader{RWCString(kCT)};
    DICOMCommandObject response(TCEndian::LittleEndian);
    EXPECT_EQ(reader.ReadResponse(association.service, response), 1);
    association.service.Close();
    peer.Join();
    ASSERT_EQ(answering->received.size(), 1u);
}

// A data set given up after its request left: a file cut inside its pixel data sent by WriteFile, and the
// bare streamed road whose writer refuses the JPEG pixel data of its caller on an explicit VR context, the
// caller then abandoning it. Either way an A-ABORT takes the place of the rest, the peer stores nothing, and
// a later call says the association is gone rather than that it lacks a context.
TEST_F(StorageService, ADataSetGivenUpMidwayIsAbortedBeforeItsLastFragment) {
    const std::string files = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";
    std::ifstream in(files + "MR_small.dcm", std::ios::binary);
    // The data files belong to an installed package, so the test is skipped where that package is
    // absent.
    if (!in)
        GTEST_SKIP() << "pydicom's test files are not installed";
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    char path[] = "/tmp/dimse-truncated-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string cut = bytes.substr(0, bytes.size() - 5000); // inside the pixel data
    ASSERT_EQ(write(fd, cut.data(), cut.size()), static_cast<ssize_t>(cut.size()));
    close(fd);
    const char* const kMR = "1.2.840.10008.5.1.4.1.1.4";
    const char* const kSC = "1.2.840.10008.5.1.4.1.1.7";
    struct Case {
        const char* name;
        const char* sopClass;
        // Runs the transmission that fails; the checks shared by both cases follow in the loop.
        std::function<void(RunTimeClassStorage&, PDU_Service&)> send;
        TCResultCode code;
    };
    const Case cases[] = {
        {"a file cut short, through WriteFile", kMR,
         [&](RunTimeClassStorage& storage, PDU_Service& association) {
             DICOMCommandObject response(TCEndian::LittleEndian);
             // The cut shows up while the data set is already being sent, too late for a plain
             // refusal, so WriteFile has to abort and return 0.
             EXPECT_EQ(storage.WriteFile(association, RWCString(path), response), 0);
         },
         TCEndOfFile},
        {"the bare road, its writer refusing the pixel data", kSC,
         [&](RunTimeClassStorage& storage, PDU_Service& association) {
             DICOMDataObject jpeg(TCEndian::LittleEndian);
             ASSERT_EQ(jpeg.LoadFromFile((files + "SC_rgb_jpeg_dcmtk.dcm").c_str()), 1);
             RWCString instance;
             jpeg.GetString(0x0008, 0x0018, instance);
             const unsigned char id = association.GetUsablePresentationContextID(UID(RWCString(kSC)));
             // GetDatasetOutputTransferSyntax has sent the request by the time the writer throws.
             // The peer now expects a data set, so the association cannot simply be used for the
             // next message.
             try {
                 storage.GetDatasetOutputTransferSyntax(association, id, UID(RWCString(kSC)), UID(instance), 0,
                                                        AETitle())
                     .SaveDICOMObject(jpeg);
                 ADD_FAILURE() << "the writer took encapsulated pixel data on explicit VR little endian";
             } catch (const StreamIOException& refused) {
                 EXPECT_EQ(refused.GetResultCode(), TCEncapsulatedOverNative);
                 // Recorded before abandoning so that the service still reports the writer's
                 // reason afterwards, as the loop checks.
                 association.SetResultCode(refused.GetResultCode());
                 storage.AbandonDatasetTransmission(association);
             }
         },
         TCEncapsulatedOverNative},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new peer and association, because the abort ends the old ones.
        auto answering = std::make_shared<Answering>();
        ScriptedPeer peer([answering](PeerConnection& p, std::vector<unsigned char>& ids) { (*answering)(p, ids); });
        Association association({c.sopClass});
        association.service.SetARRTimer(2);
        ASSERT_EQ(association.Connect(peer), 1);
        RunTimeClassStorage storage{RWCString(c.sopClass)};
        c.send(storage, association.service);
        EXPECT_EQ(association.service.GetResultCode(), c.code);
        EXPECT_EQ(association.service.GetAssociationStatus(), PDU_Service::AssociationAbortedLocally);
        EXPECT_FALSE(storage.IsTransmitting());
        // The abort ends the peer's script, so the join returns and its records may be read.
        peer.Join();
        // The peer never saw the data set's last fragment: an A-ABORT came in its place.
        EXPECT_TRUE(answering->received.empty()) << answering->received.size() << " messages";
        // ReadMessage stores the type of the PDU that stopped it: 7 is an A-ABORT, while 0 would
        // mean that the connection just ended.
        EXPECT_EQ(answering->ended, 7) << "the exchange ended without an A-ABORT";
        DICOMCommandObject response(TCEndian::LittleEndian);
        // The file is complete this time, but the association is gone. In the second case just kSC
        // was proposed, so the lost connection must be noticed before the search for a matching
        // context.
        EXPECT_EQ(storage.WriteFile(association.service, RWCString((files + "MR_small.dcm").c_str()), response), 0);
        EXPECT_EQ(association.service.GetResultCode(), TCTransportNotConnected);
    }
    std::remove(path);
}

// ---- Provider: the peer sends C-STORE requests to us --------------------------------------------------

// A store whose hook reads the data set and answers as scripted.
class ScriptedStore : public UnknownStorage {
public:
    // Result and answer of the hook: 1 for stored, 0 for refused, with the status and comment set
    // through the references. It may also throw.
    std::function<int(unsigned short&, RWCString&)> outcome;
    RWCString seenPatient;
    int DoStore(DICOMDataObject& dataSet, InputTransferSyntax& source, const RWCString&, const RWCString&,
                unsigned short& status, RWCString& comment, RWTValOrderedVector<MAttributeTag>&) override {
        // NextVR returns null at the end of the data set. Reading to that point takes the whole
        // data set off the association and hands each element to dataSet.
        while (VR* element = source.NextVR())
            dataSet.Push(element);
        dataSet.GetString(0x0010, 0x0010, seenPatient);
        return outcome(status, comment);
    }
};

Bytes ExplicitDataSet(const char* sopClass) {
    Bytes out;
    // Explicit VR in its short form: tag, two letters, a 16-bit length and the value. "DOE^JOHN"
    // has eight characters, already even, so the element takes sixteen bytes without padding.
    auto element = [&](unsigned g, unsigned e, const char* vr, Bytes value) {
        Put16(out, g, false);
        Put16(out, e, false);
        out += vr;
        Put16(out, static_cast<unsigned>(value.size()), false);
        out += value;
    };
    element(0x0008, 0x0016, "UI", UI(sopClass));
    element(0x0008, 0x0018, "UI", UI("1.2.3.4.5"));
    element(0x0010, 0x0010, "PN", "DOE^JOHN");
    return out;
}

// The peer sends one C-STORE-RQ of the given class and keeps the response.
struct Requesting {
    const char* sopClass;
    Message response;
    void operator()(PeerConnection& peer, std::vector<unsigned char>& ids) {
        Command request;
        request[0x0002] = UI(sopClass);
        request[0x0100] = US(0x0001);
        // The response has to return this ID in element 0120.
        request[0x0110] = US(42);
        request[0x0700] = US(0);
        request[0x0800] = US(0x0102);
        request[0x1000] = UI("1.2.3.4.5");
        // Command and data set go out as separate PDUs on the first accepted context; at throws if
        // there is none.
        peer.SendMessage(ids.at(0), true, EncodeCommand(request));
        peer.SendMessage(ids.at(0), false, ExplicitDataSet(sopClass));
        ReadMessage(peer, response);
        Message rest;
        ReadMessage(peer, rest); // the release
    }
};

TEST_F(StorageService, ProviderAnswersWithTheHooksOutcome) {
    struct Case {
        // A hook that returns 1 is answered with 0000 whatever status it set. On 0 its own status
        // and comment are used; if it set none, or threw, the answer is C006 with a standard text.
        const char* name;
        std::function<int(unsigned short&, RWCString&)> outcome;
        unsigned status;
        std::string comment;
    } cases[] = {
        {"stored, a warning set by the hook is not answered",
         [](unsigned short& s, RWCString&) { s = 0xB000; return 1; }, 0x0000, ""},
        {"refused with a status", [](unsigned short& s, RWCString& c) { s = 0xA700; c = "Full"; return 0; }, 0xA700,
         "Full"},
        {"refused without a status", [](unsigned short&, RWCString&) { return 0; }, 0xC006, "Storage error."},
        {"the hook throws",
         [](unsigned short&, RWCString&) -> int { throw StreamIOException("disk", TCSystemCallFailed, 5); }, 0xC006,
         "Storage error - exception occurred in DoStore."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto requesting = std::make_shared<Requesting>();
        requesting->sopClass = "1.2.840.10008.5.1.4.1.1.4"; // any class for an UnknownStorage
        ScriptedPeer peer(
            [requesting](PeerConnection& p, std::vector<unsigned char>& ids) { (*requesting)(p, ids); });
        Association association({"1.2.840.10008.5.1.4.1.1.4"});
        ASSERT_EQ(association.Connect(peer), 1);
        DICOMCommandObject request(TCEndian::LittleEndian);
        // The command is taken off the association first; Read then uses it to receive the data
        // set, call the hook and send the response.
        ASSERT_EQ(association.service.ReadCommand(request), 1);
        ScriptedStore store;
        store.outcome = c.outcome;
        DICOMDataObject dataSet(TCEndian::LittleEndian);
        // Read returns 1 for refusals as well: it tells that the request was handled and answered,
        // not that the instance was stored.
        EXPECT_EQ(store.Read(association.service, request, dataSet), 1);
        // Shows that the hook received the data set in each case, including those that end in a
        // refusal.
        EXPECT_EQ(store.seenPatient, RWCString("DOE^JOHN"));
        association.service.Close();
        peer.Join();
        Command& response = requesting->response.command;
        EXPECT_EQ(response[0x0100], US(0x8001));
        EXPECT_EQ(response[0x0120], US(42));
        EXPECT_EQ(response[0x0900], US(c.status));
        EXPECT_EQ(response[0x1000], UI("1.2.3.4.5"));
        if (c.comment.empty()) {
            // Checked with count because operator[] would add the element.
            EXPECT_EQ(response.count(0x0902), 0u);
        } else {
            Bytes comment = c.comment;
            // Text is padded to even length with a space, where UIDs take a null. "Storage error."
            // has 14 characters and stays as it is.
            if (comment.size() % 2)
                comment.push_back(' ');
            EXPECT_EQ(response[0x0902], comment);
        }
    }
}

TEST_F(StorageService, ProviderRefusesAnotherClassWithoutAnswer) {
    auto requesting = std::make_shared<Requesting>();
    requesting->sopClass = "1.2.840.10008.5.1.4.1.1.4";
    ScriptedPeer peer([requesting](PeerConnection& p, std::vector<unsigned char>& ids) { (*requesting)(p, ids); });
    Association association({"1.2.840.10008.5.1.4.1.1.4"});
    ASSERT_EQ(association.Connect(peer), 1);
    DICOMCommandObject request(TCEndian::LittleEndian);
    ASSERT_EQ(association.service.ReadCommand(request), 1);
    class CTStore : public CTStorage {
        int DoStore(DICOMDataObject&, InputTransferSyntax&, const RWCString&, const RWCString&, unsigned short&,
                    RWCString&, RWTValOrderedVector<MAttributeTag>&) override {
            // Would report success if it were reached, so the 0 from Read below comes from the
            // class check before it.
            return 1;
        }
    } store;
    DICOMDataObject dataSet(TCEndian::LittleEndian);
    // The request names another class than the one CTStorage stands for. No response goes out, so
    // the request is still open and the run-time class below can take it up.
    EXPECT_EQ(store.Read(association.service, request, dataSet), 0);
    EXPECT_EQ(association.service.GetResultCode(), TCSOPClassMismatch);
    // A run-time class of that SOP class refuses every instance with C006.
    RunTimeClassStorage runTime{RWCString("1.2.840.10008.5.1.4.1.1.4")};
    // Returns 1 because the refusal was delivered. This class has no hook of its own here, so the
    // standard refusal is sent.
    EXPECT_EQ(runTime.Read(association.service, request, dataSet), 1);
    association.service.Close();
    peer.Join();
    // The peer's script keeps the first response it receives. That this is C006 shows that the CT
    // store had sent none before it.
    EXPECT_EQ(requesting->response.command[0x0900], US(0xC006));
    EXPECT_EQ(requesting->response.command[0x0902], "Storage error.");
}

} // namespace
