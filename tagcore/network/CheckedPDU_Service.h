#pragma once

#include <cstddef>
#include <vector>

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/network/PDU_Service.h"

// An association acceptor whose decisions follow the lists of an acceptance file: the calling ("RemoteAE")
// and called ("LocalAE") AE titles, application contexts ("Application"), abstract syntaxes ("sop" or
// "abstract") and transfer syntaxes ("transfer") it accepts. An empty list accepts everything.
//
// The file is text, one entry per line: a name, a value and a keyword separated by blanks or tabs, e.g.
//     CT  1.2.840.10008.5.1.4.1.1.2  sop
//     me  QUORINSCP                  LocalAE
// A line starting with "#" is a comment; a line with fewer than three fields, or with another keyword, is
// ignored; keywords are matched without regard to case; text after the third field is ignored. A line
// holds at most 254 characters and a field at most 63: longer ones are refused as a whole (and logged).
//
//   CheckedPDU_Service association(factory, "/etc/quorin/acceptance.txt");
//   association.WaitForAssociationRequest(acceptedStream);
class TAGCORE_API CheckedPDU_Service : public PDU_Service {
public:
    static const size_t itsMaxLineLength = 254;
    static const size_t itsMaxFieldLength = 63;

    // Reads the file (InitializeFrom); a file that cannot be read leaves every list empty.
    CheckedPDU_Service(DULStreamFactory& factory, const char* fileName);
    ~CheckedPDU_Service() override;

    // Reads the acceptance file in place of the lists held: 1 when it was read; 0, with every list empty
    // and an error-log entry, when the name is null or the file cannot be opened or read.
    int InitializeFrom(const char* fileName);
    // Reads acceptance-file text held in memory in place of the lists held; 1.
    int InitializeFromText(const char* text, size_t length);
    // Frees every list; 1.
    int ReleaseMemory();

    const std::vector<RWCString>& GetAbstractSyntaxes() const { return itsAbstractSyntaxes; }
    const std::vector<RWCString>& GetAbstractSyntaxNames() const { return itsAbstractSyntaxNames; }
    const std::vector<RWCString>& GetTransferSyntaxes() const { return itsTransferSyntaxes; }
    const std::vector<RWCString>& GetTransferSyntaxNames() const { return itsTransferSyntaxNames; }
    const std::vector<RWCString>& GetApplicationContexts() const { return itsApplicationContexts; }
    const std::vector<RWCString>& GetApplicationContextNames() const { return itsApplicationContextNames; }
    const std::vector<RWCString>& GetRemoteAETitles() const { return itsRemoteAETitles; }
    const std::vector<RWCString>& GetRemoteAETitleNames() const { return itsRemoteAETitleNames; }
    const std::vector<RWCString>& GetLocalAETitles() const { return itsLocalAETitles; }
    const std::vector<RWCString>& GetLocalAETitleNames() const { return itsLocalAETitleNames; }

    // The hooks, public for callers that check a title or syntax against the lists.
    int ShouldIAcceptRemoteAppTitle(const RWCString& title) override;
    int ShouldIAcceptLocalAppTitle(const RWCString& title) override;
    int ShouldIAcceptApplicationContext(const ApplicationContextItem& item) override;
    int ShouldIAcceptAbstractSyntax(const AbstractSyntaxSubItem& abstractSyntax, unsigned char& scpRole,
                                    unsigned char& scuRole) override;
    int CanYouHandleTransferSyntax(const TransferSyntaxItem& transferSyntax) override;

private:
    CheckedPDU_Service(const CheckedPDU_Service&);
    CheckedPDU_Service& operator=(const CheckedPDU_Service&) { return *this; }

    // One line without its line break; lineNumber for the log.
    void ParseLine(const char* line, size_t length, unsigned lineNumber);

    std::vector<RWCString> itsAbstractSyntaxes;
    std::vector<RWCString> itsAbstractSyntaxNames;
    std::vector<RWCString> itsTransferSyntaxes;
    std::vector<RWCString> itsTransferSyntaxNames;
    std::vector<RWCString> itsApplicationContexts;
    std::vector<RWCString> itsApplicationContextNames;
    std::vector<RWCString> itsRemoteAETitles;
    std::vector<RWCString> itsRemoteAETitleNames;
    std::vector<RWCString> itsLocalAETitles;
    std::vector<RWCString> itsLocalAETitleNames;
    // The file being read, for log entries.
    RWCString itsSourceName;
};
