// DIMSE messages cut into PDVs by our streams, sent to dcmtk's storescp on 127.0.0.1, and its answer
// read back through our message input stream.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tagcore/network/AAssociateACPDU.h"
#include "tagcore/network/AAssociateRQPDU.h"
#include "tagcore/network/AReleaseRPPDU.h"
#include "tagcore/network/AReleaseRQPDU.h"
#include "tagcore/network/DICOMMessageInputStream.h"
#include "tagcore/network/DICOMMessageOutputStream.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/PresentationContextProposals.h"
#include "tagcore/network/PresentationContextUsageManager.h"
#include "tagcore/network/SocketDULStream.h"
#include "tests/support/ChildProcess.h"

// Hand-encodes a C-STORE request and a CT data set as byte vectors and carries them through a
// whole association with a storescp child process. The association comes first, because its
// acceptance supplies the presentation context id and the PDU size limit that the messages are
// sent with. SendMessage then sends the command and after it the data set, both on that context.
// The answer is reduced to its 16-bit values by CommandValues and checked, the association is
// released, and the file storescp wrote is compared with the pixel bytes sent.
extern char** environ;

namespace {

using Bytes = std::vector<unsigned char>;

const char* const kCTImageStorage = "1.2.840.10008.5.1.4.1.1.2";
const char* const kExplicitLE = "1.2.840.10008.1.2.1";
// Goes into both the command (0000,1000) and the data set (0008,0018), which have to name the same
// instance.
const char* const kInstance = "1.2.840.987654.99.1.2.3";

using test_support::ChildProcess;
using test_support::FreePort;

// Low byte first, and bits above the sixteenth are dropped: 0x7FE0 is appended as E0 7F.
void Put16(Bytes& to, unsigned v) {
    to.push_back(static_cast<unsigned char>(v));
    to.push_back(static_cast<unsigned char>(v >> 8));
}
// The low half goes first, so 100000 (0x000186A0) becomes A0 86 01 00.
void Put32(Bytes& to, unsigned v) {
    Put16(to, v & 0xFFFF);
    Put16(to, v >> 16);
}

// One element in implicit VR little endian; a text is padded to even length with the pad byte.
void Implicit(Bytes& to, unsigned group, unsigned element, const Bytes& value) {
    Put16(to, group);
    Put16(to, element);
    // Implicit VR has no type letters, and its length always takes four bytes: US(1) in
    // (0000,0110) gives 00 00 10 01 02 00 00 00 01 00.
    Put32(to, static_cast<unsigned>(value.size()));
    to.insert(to.end(), value.begin(), value.end());
}
// UIDs are padded with a null byte and other texts with a space. The 25 characters of
// kCTImageStorage become 26 bytes, while the 8 of "PDV^TEST" stay as they are.
Bytes Text(const std::string& text, char pad) {
    Bytes value(text.begin(), text.end());
    if (value.size() % 2)
        value.push_back(static_cast<unsigned char>(pad));
    return value;
}
Bytes US(unsigned v) {
    Bytes value;
    Put16(value, v);
    return value;
}

// The group length (0000,0000) counts the bytes after its own element, so the body is built first
// and measured. Here that is 34 + 4 * 10 + 32 = 106 bytes, and the whole command has 118. Elements
// must stay in ascending order.
Bytes CStoreRequest() {
    Bytes body;
    Implicit(body, 0x0000, 0x0002, Text(kCTImageStorage, '\0'));
    Implicit(body, 0x0000, 0x0100, US(0x0001));
    // The message id, which the response repeats in (0000,0120).
    Implicit(body, 0x0000, 0x0110, US(1));
    Implicit(body, 0x0000, 0x0700, US(0));
    // Any value but 0x0101 announces a data set, so the peer waits for one after this command.
    Implicit(body, 0x0000, 0x0800, US(0x0000));
    Implicit(body, 0x0000, 0x1000, Text(kInstance, '\0'));
    Bytes command;
    Bytes length;
    Put32(length, static_cast<unsigned>(body.size()));
    Implicit(command, 0x0000, 0x0000, length);
    command.insert(command.end(), body.begin(), body.end());
    return command;
}

// A small CT data set in explicit VR little endian whose pixel data is `pixels`.
Bytes DataSet(const Bytes& pixels) {
    Bytes set;
    // This form has a 16-bit length, so it only suits values below 64 KiB.
    auto shortForm = [&](unsigned group, unsigned element, const char* vr, const Bytes& value) {
        Put16(set, group);
        Put16(set, element);
        set.push_back(static_cast<unsigned char>(vr[0]));
        set.push_back(static_cast<unsigned char>(vr[1]));
        Put16(set, static_cast<unsigned>(value.size()));
        set.insert(set.end(), value.begin(), value.end());
    };
    shortForm(0x0008, 0x0016, "UI", Text(kCTImageStorage, '\0'));
    shortForm(0x0008, 0x0018, "UI", Text(kInstance, '\0'));
    shortForm(0x0008, 0x0060, "CS", Text("CT", ' '));
    shortForm(0x0010, 0x0010, "PN", Text("PDV^TEST", ' '));
    Put16(set, 0x7FE0);
    Put16(set, 0x0010);
    set.push_back('O');
    set.push_back('B');
    // OB takes the long form: two reserved bytes, then a 32-bit length, which the 100000 pixel
    // bytes need. The element is written last, and the test relies on that to find the pixels at
    // the end of the stored file.
    Put16(set, 0);
    Put32(set, static_cast<unsigned>(pixels.size()));
    set.insert(set.end(), pixels.begin(), pixels.end());
    return set;
}

void SendMessage(PDUOutputStream& pdus, PDVOutputStream::MessageType type, unsigned char id, const Bytes& bytes) {
    DICOMMessageOutputStream message(pdus);
    message.SetMessageType(type);
    message.SetPresentationContextID(id);
    // Written the way an element writer does: headers and values in pieces.
    for (size_t at = 0; at < bytes.size();) {
        // The pieces alternate between 1000 and 2000 bytes (at 0, 1000, 3000, 4000 and so on), so
        // their ends do not follow the PDV limit. The last piece is cut to what is left, and the
        // 118-byte command goes in a single one.
        const unsigned n = static_cast<unsigned>(std::min<size_t>(bytes.size() - at, 1000 + at % 3000));
        message.Write(bytes.data() + at, n);
        at += n;
    }
    message.FinishMessage();
}

// The 16-bit values of a command in implicit VR little endian, by element number of group 0000.
std::vector<std::pair<unsigned, unsigned>> CommandValues(const Bytes& command) {
    std::vector<std::pair<unsigned, unsigned>> values;
    for (size_t at = 0; at + 8 <= command.size();) {
        const unsigned element = command[at + 2] | (command[at + 3] << 8);
        // The top byte is made unsigned before the shift, since a set high bit would not fit a
        // signed int.
        const unsigned length = command[at + 4] | (command[at + 5] << 8) | (command[at + 6] << 16) |
                                (unsigned(command[at + 7]) << 24);
        // A length that runs past the buffer ends the walk, and the values found so far are
        // returned.
        if (at + 8 + length > command.size())
            break;
        // Longer values, such as UIDs and the group length, are stepped over.
        if (length == 2)
            values.emplace_back(element, command[at + 8] | (command[at + 9] << 8));
        at += 8 + length;
    }
    return values;
}

TEST(StorescpPeer, StoresADataSetSentInPDVsAndAnswersThroughOurMessageStream) {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char folder[] = "/tmp/pdv_interop_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const int port = FreePort();
    // The small PDU limit forces the pixel data to be spread over many PDUs.
    ChildProcess storescp(
        {"storescp", "-aet", "STORESCP", "--max-pdu", "4096", "-od", folder, std::to_string(port)});
    ASSERT_TRUE(storescp.Started());

    SocketDULStream transport;
    // A started process need not be listening yet, so the connection waits for the port.
    ASSERT_TRUE(test_support::WaitUntilListening(port));
    transport.Open("127.0.0.1", std::to_string(port).c_str());
    transport.SetTimeout(20);

    // The proposals a first association with this peer gets from the usage memory.
    PresentationContextUsageManager memory;
    PresentationContextUsageManager::ProposalsList proposals(64);
    memory.GetBestProposals(proposals, 64, "STORESCP", kCTImageStorage, kExplicitLE);
    AAssociateRQPDU request("VIEWER", "STORESCP");
    for (const PresentationContextProposals* proposal : proposals)
        proposal->AddToRequest(request);
    // Deletes the proposals themselves, so it has to follow the loop that adds them to the
    // request.
    proposals.clearAndDestroy();
    ASSERT_EQ(request.GetPresentationContextCount(), 2u);
    request.GetUserInformationItem().SetMax(MaximumLengthSubItem(PDUInputStream::GetDefaultMaxPDUReceiveLength()));

    PDUOutputStream output(transport, PDUOutputStream::GetDefaultMaxPDUSendLength());
    ASSERT_EQ(request.Write(output), 1);
    PDUInputStream input(transport);
    AAssociateACPDU accept;
    unsigned count = 0;
    ASSERT_EQ(accept.Read(input, count), 1);
    ASSERT_EQ(accept.GetAcceptedContextList().entries(), 2u);
    const PresentationContextAcceptItem& first = *accept.GetAcceptedContextList()[0];
    ASSERT_EQ(first.GetResult(), PresentationContextAcceptItem::Accepted);
    EXPECT_TRUE(first.GetTransferSyntax().GetUID() == kExplicitLE);
    ASSERT_EQ(accept.GetUserInformationItem().GetMax(), 4096u);
    // The peer's limit is known only from the acceptance, and has to be in force before the first
    // PDV is written.
    output.SetMaxPDUSendLength(4096); // PDVs of at most 4084 data bytes

    Bytes pixels(100000);
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 256
    // is 1. A lost or displaced block would therefore show.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>((i * 7 + i / 251) & 0xFF);
    SendMessage(output, PDVOutputStream::Command, first.PresentationContextID(), CStoreRequest());
    SendMessage(output, PDVOutputStream::DataSet, first.PresentationContextID(), DataSet(pixels));
    // storescp answers only after the end of the data set, so nothing may be held back here before
    // the answer is awaited.
    output.FinishPDU();
    output.FlushOutput();

    DICOMMessageInputStream answer(input);
    ASSERT_EQ(answer.Start(), 1);
    EXPECT_EQ(answer.GetMessageType(), PDVInputStream::Command);
    EXPECT_EQ(answer.GetCurrentPresentationContextID(), first.PresentationContextID());
    Bytes command(4096);
    command.resize(answer.Read(command.data(), static_cast<unsigned>(command.size())));
    // Nothing is left to read, so the first call returned the whole command.
    EXPECT_EQ(answer.Read(command.data(), 1), 0u);
    const auto values = CommandValues(command);
    auto valueOf = [&](unsigned element) {
        for (const auto& v : values)
            if (v.first == element)
                return static_cast<int>(v.second);
        // No 16-bit value equals -1, so a missing status cannot pass for the success value 0.
        return -1;
    };
    EXPECT_EQ(valueOf(0x0100), 0x8001); // C-STORE-RSP
    EXPECT_EQ(valueOf(0x0120), 1);      // to our message
    EXPECT_EQ(valueOf(0x0900), 0x0000); // success

    AReleaseRQPDU release;
    ASSERT_EQ(release.Write(output), 1);
    AReleaseRPPDU reply;
    EXPECT_EQ(reply.Read(input, count), 1);

    // The stored file holds our pixel bytes, whole.
    std::string stored;
    if (DIR* dir = opendir(folder)) {
        // Names with a leading dot, among them the folder's own entries, are skipped.
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                stored = std::string(folder) + "/" + entry->d_name;
        closedir(dir);
    }
    ASSERT_FALSE(stored.empty());
    std::ifstream file(stored, std::ios::binary);
    const Bytes contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Keeps the iterator computed below from pointing before the start of the contents.
    ASSERT_GE(contents.size(), pixels.size());
    // Comparing the tail leaves out the header and the other elements storescp wrote in front.
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), contents.end() - static_cast<long>(pixels.size())));
    // rmdir removes only an empty folder, so the file goes first.
    unlink(stored.c_str());
    rmdir(folder);
}

} // namespace
