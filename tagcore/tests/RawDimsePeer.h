#pragma once

// A DICOM peer of the tests made of bytes on a plain socket of 127.0.0.1: the upper-layer PDUs and the DIMSE
// command sets are written and read here from their published encodings, without the toolkit's classes,
// so that a test can send what neither our classes nor dcmtk's tools would send, and see exactly what comes
// back. One association, one message at a time; every read gives up after the peer's time-out.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "tagcore/tests/NetworkTestSupport.h"
#include "tagcore/tests/PDUTestSupport.h"

namespace raw_dimse {

using pdu_test::Bytes;

inline Bytes US(unsigned short value) {
    return Bytes{static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>(value >> 8)};
}

// A UID value: its text padded to even length with a NUL.
inline Bytes UI(const std::string& uid) {
    return pdu_test::EvenText(uid);
}

// Text padded to even length with a blank.
inline Bytes Text(const std::string& text) {
    Bytes bytes(text.begin(), text.end());
    if (bytes.size() % 2)
        bytes.push_back(' ');
    return bytes;
}

inline unsigned Little32(const unsigned char* at) {
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<unsigned>(at[3]) << 24);
}

inline unsigned Big32(const unsigned char* at) {
    return (static_cast<unsigned>(at[0]) << 24) | (at[1] << 16) | (at[2] << 8) | at[3];
}

// A command set: the elements of group 0000 by element number, written in implicit VR little endian in
// ascending order after their group length.
struct Command {
    std::map<unsigned short, Bytes> elements;

    Command& Put(unsigned short element, const Bytes& value) {
        elements[element] = value;
        return *this;
    }
    Command& PutUS(unsigned short element, unsigned short value) { return Put(element, US(value)); }
    Command& PutUI(unsigned short element, const std::string& uid) { return Put(element, UI(uid)); }

    bool Has(unsigned short element) const { return elements.count(element) != 0; }
    // The US value, or -1 without the element (or with another length).
    int GetUS(unsigned short element) const {
        auto found = elements.find(element);
        if (found == elements.end() || found->second.size() != 2)
            return -1;
        return found->second[0] | (found->second[1] << 8);
    }
    // The text without its padding.
    std::string GetText(unsigned short element) const {
        auto found = elements.find(element);
        if (found == elements.end())
            return std::string();
        std::string text(found->second.begin(), found->second.end());
        while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
            text.pop_back();
        return text;
    }

    Bytes Encode() const {
        Bytes body;
        for (const auto& [element, value] : elements)
            if (element != 0x0000)
                pdu_test::AppendElement(body, 0x0000, element, nullptr, value, false,
                                        static_cast<unsigned>(value.size()));
        Bytes all;
        pdu_test::AppendElement(all, 0x0000, 0x0000, nullptr, Bytes{0, 0, 0, 0}, false, 4);
        const unsigned length = static_cast<unsigned>(body.size());
        for (int i = 0; i < 4; ++i)
            all[8 + i] = static_cast<unsigned char>(length >> (8 * i));
        pdu_test::Append(all, body);
        return all;
    }
    // false when the bytes are no sequence of whole group 0000 elements.
    bool Decode(const Bytes& bytes) {
        elements.clear();
        size_t at = 0;
        while (at < bytes.size()) {
            if (bytes.size() - at < 8)
                return false;
            const unsigned group = bytes[at] | (bytes[at + 1] << 8);
            const unsigned short element = static_cast<unsigned short>(bytes[at + 2] | (bytes[at + 3] << 8));
            const unsigned length = Little32(&bytes[at + 4]);
            at += 8;
            if (group != 0x0000 || length > bytes.size() - at)
                return false;
            elements[element] =
                Bytes(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + length));
            at += length;
        }
        return true;
    }
};

// A message as it arrived: the context it came on, its command and the bytes of its data set (none
// unless the command announces one).
struct Message {
    unsigned char context = 0;
    Command command;
    Bytes data;
};

class Peer {
public:
    // Over a connected socket, which the peer closes.
    explicit Peer(int fd, int timeoutSeconds = 5) : itsFd(fd) {
        timeval limit{timeoutSeconds, 0};
        setsockopt(itsFd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        const int on = 1;
        setsockopt(itsFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    ~Peer() {
        if (itsFd >= 0)
            close(itsFd);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // ---- Association ----

    // As requester: proposes each abstract syntax (context IDs 1, 3, ...) with the one transfer syntax;
    // the ID of the first context accepted, 0 when none is (or no A-ASSOCIATE-AC came).
    unsigned char Associate(const std::string& calling, const std::string& called,
                            const std::vector<std::string>& abstractSyntaxes,
                            const std::string& transferSyntax) {
        Bytes body = pdu_test::AssociateFixedPart(called, calling);
        pdu_test::Append(body, pdu_test::UIDItem(0x10, kApplicationContext));
        unsigned char id = 1;
        for (const std::string& abstract : abstractSyntaxes) {
            Bytes context{id, 0, 0, 0};
            pdu_test::Append(context, pdu_test::UIDItem(0x30, abstract));
            pdu_test::Append(context, pdu_test::UIDItem(0x40, transferSyntax));
            pdu_test::Append(body, pdu_test::Item(0x20, context));
            id = static_cast<unsigned char>(id + 2);
        }
        pdu_test::Append(body, UserInformation());
        Send(pdu_test::PDU(1, body));
        int type = 0;
        Bytes answer;
        if (!ReadPDU(type, answer) || type != 2 || answer.size() < 68)
            return 0;
        for (const auto& [item, content] : Items(answer, 68))
            if (item == 0x21 && content.size() >= 4 && content[2] == 0)
                return content[0];
        return 0;
    }

    // As acceptor: reads the A-ASSOCIATE-RQ and accepts every context with its first transfer syntax; the ID
    // of the first context, 0 when no request came.
    unsigned char AcceptAssociation() {
        int type = 0;
        Bytes request;
        if (!ReadPDU(type, request) || type != 1 || request.size() < 68)
            return 0;
        Bytes body(request.begin(), request.begin() + 68);
        pdu_test::Append(body, pdu_test::UIDItem(0x10, kApplicationContext));
        unsigned char first = 0;
        for (const auto& [item, content] : Items(request, 68)) {
            if (item != 0x20 || content.size() < 4)
                continue;
            std::string transfer;
            for (const auto& [sub, value] : Items(content, 4))
                if (sub == 0x40 && transfer.empty())
                    transfer.assign(value.begin(), value.end());
            Bytes accepted{content[0], 0, 0, 0};
            pdu_test::Append(accepted, pdu_test::UIDItem(0x40, transfer));
            pdu_test::Append(body, pdu_test::Item(0x21, accepted));
            if (!first)
                first = content[0];
        }
        pdu_test::Append(body, UserInformation());
        Send(pdu_test::PDU(2, body));
        return first;
    }

    // Sends an A-RELEASE-RQ and reads until the A-RELEASE-RP; true when it came.
    bool Release() {
        Send(pdu_test::PDU(5, Bytes(4, 0)));
        int type = 0;
        Bytes body;
        while (ReadPDU(type, body))
            if (type == 6)
                return true;
        return false;
    }
    // Reads until the A-RELEASE-RQ and answers it; true when it came.
    bool AnswerRelease() {
        int type = 0;
        Bytes body;
        while (ReadPDU(type, body)) {
            if (type == 5) {
                Send(pdu_test::PDU(6, Bytes(4, 0)));
                return true;
            }
        }
        return false;
    }

    // ---- Messages ----

    // The command in one P-DATA-TF, and the data set, when given, in the next, sent at once.
    void Send(unsigned char context, const Command& command, const Bytes* data = nullptr) {
        Bytes pdus = pdu_test::PData(context, 0x03, command.Encode());
        if (data)
            pdu_test::Append(pdus, pdu_test::PData(context, 0x02, *data));
        Send(pdus);
    }

    // The next message; false at the end of the connection, after the time-out, or when a PDU other than
    // P-DATA-TF or a broken command came.
    bool Receive(Message& message) {
        message = Message();
        Bytes command;
        bool commandDone = false, dataDone = false;
        while (!commandDone || !dataDone) {
            int type = 0;
            Bytes body;
            if (!ReadPDU(type, body) || type != 4)
                return false;
            for (size_t at = 0; at + 6 <= body.size();) {
                const unsigned length = Big32(&body[at]);
                if (length < 2 || length > body.size() - at - 4)
                    return false;
                message.context = body[at + 4];
                const unsigned char control = body[at + 5];
                Bytes& to = (control & 0x01) ? command : message.data;
                to.insert(to.end(), body.begin() + static_cast<long>(at + 6),
                          body.begin() + static_cast<long>(at + 4 + length));
                if (control & 0x02) {
                    if (control & 0x01) {
                        if (!message.command.Decode(command))
                            return false;
                        commandDone = true;
                        dataDone = message.command.GetUS(0x0800) == 0x0101;
                    } else {
                        dataDone = true;
                    }
                }
                at += 4 + length;
            }
        }
        return true;
    }

    // The next PDU whole: its type and body; false at the end of the connection or after the time-out.
    bool ReadPDU(int& type, Bytes& body) {
        // What came is acknowledged at once, so that a peer holding back the rest of its PDU for our
        // acknowledgement (Nagle) does not wait out our delayed one.
        const int on = 1;
        setsockopt(itsFd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        Bytes header = network_test::ReadExactly(itsFd, 6);
        if (header.size() != 6)
            return false;
        const unsigned length = Big32(&header[2]);
        if (length > (1u << 24))
            return false;
        body = network_test::ReadExactly(itsFd, length);
        type = header[0];
        return body.size() == length;
    }
    void Send(const Bytes& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = send(itsFd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }

private:
    static constexpr const char* kApplicationContext = "1.2.840.10008.3.1.1.1";

    static Bytes UserInformation() {
        Bytes user;
        Bytes maximum;
        pdu_test::Append32(maximum, 16384);
        pdu_test::Append(user, pdu_test::Item(0x51, maximum));
        pdu_test::Append(user, pdu_test::UIDItem(0x52, "1.2.826.0.1.3680043.9.7.99"));
        return pdu_test::Item(0x50, user);
    }
    // The items from the offset on: (type, body) each; stops at an item longer than what is left.
    static std::vector<std::pair<int, Bytes>> Items(const Bytes& bytes, size_t at) {
        std::vector<std::pair<int, Bytes>> items;
        while (at + 4 <= bytes.size()) {
            const size_t length = (bytes[at + 2] << 8) | bytes[at + 3];
            if (length > bytes.size() - at - 4)
                break;
            items.emplace_back(bytes[at], Bytes(bytes.begin() + static_cast<long>(at + 4),
                                                bytes.begin() + static_cast<long>(at + 4 + length)));
            at += 4 + length;
        }
        return items;
    }

    int itsFd;
};

// A raw peer that listens on a free port of 127.0.0.1, takes one connection and runs its script on it on a
// thread of its own.
class Listener {
public:
    explicit Listener(std::function<void(Peer&)> script)
        : itsConnection([script](int fd) {
              Peer peer(fd);
              script(peer);
          }) {}

    int Port() const { return itsConnection.Port(); }
    std::string PortText() const { return itsConnection.PortText(); }
    void Join() { itsConnection.Join(); }

private:
    network_test::OneConnection itsConnection;
};

} // namespace raw_dimse
