/*
 * Decides which associations to accept by looking up titles and syntaxes in lists read from an
 * acceptance file. InitializeFrom checks and loads the file, InitializeFromText cuts it into lines
 * and ParseLine adds each valid entry to a pair of parallel lists, one for values and one for
 * names. The hooks then consult the value lists only. An empty list accepts whatever it is asked
 * about, so a failed load, which leaves every list empty, is logged as accepting every peer and
 * syntax.
 */
#include "tagcore/network/CheckedPDU_Service.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tagcore/dictionary/AETitle.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dictionary/ULUID.h"
#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/network/AbstractSyntaxSubItem.h"
#include "tagcore/network/ApplicationContextItem.h"
#include "tagcore/network/TransferSyntaxItem.h"

namespace {

// An acceptance file is a short list; anything this large is not one.
const off_t kLargestFile = 16 * 1024 * 1024;

// A NUL separates fields too, so no field contains one and the later conversions through c_str()
// lose nothing. Counting the carriage return lets files with CR LF line ends parse alike.
bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\0';
}

// The text for a log line: control bytes and bytes from 0x80 on as \xNN.
std::string Printable(const char* text, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The backslash is escaped as well, so a literal "\x41" in the input cannot be mistaken
        // for an escaped byte in the log.
        if (c < 0x20 || c >= 0x7F || c == '\\') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void LogError(const std::string& text) {
    gTCErrorLog << startentry << "CheckedPDU_Service::InitializeFrom(): " << text.c_str() << endentry;
}

void LogWarning(const std::string& text) {
    gTCErrorLog << startwarningentry << "CheckedPDU_Service::InitializeFrom(): " << text.c_str() << endentry;
}

// Compares the exact text, case included. Null counts as empty text, which matches no parsed entry
// because a field has at least one character.
bool ListHolds(const std::vector<RWCString>& list, const char* value) {
    for (const RWCString& entry : list)
        if (std::strcmp(entry.data(), value ? value : "") == 0)
            return true;
    return false;
}

int TitleListed(const std::vector<RWCString>& list, const RWCString& title) {
    if (list.empty())
        return 1;
    // Both sides go through AETitle, so padding and leading blanks do not matter and only the
    // first 16 characters after them count.
    const AETitle wanted(title);
    for (const RWCString& entry : list)
        if (AETitle(entry) == wanted)
            return 1;
    return 0;
}

} // namespace

CheckedPDU_Service::CheckedPDU_Service(DULStreamFactory& factory, const char* fileName) : PDU_Service(factory) {
    InitializeFrom(fileName);
}

CheckedPDU_Service::~CheckedPDU_Service() {
    ReleaseMemory();
}

int CheckedPDU_Service::ReleaseMemory() {
    // Swapping with an empty temporary gives the storage back, whereas clear() would keep the
    // capacity.
    for (std::vector<RWCString>* list :
         {&itsAbstractSyntaxes, &itsAbstractSyntaxNames, &itsTransferSyntaxes, &itsTransferSyntaxNames,
          &itsApplicationContexts, &itsApplicationContextNames, &itsRemoteAETitles, &itsRemoteAETitleNames,
          &itsLocalAETitles, &itsLocalAETitleNames})
        std::vector<RWCString>().swap(*list);
    return 1;
}

int CheckedPDU_Service::InitializeFrom(const char* fileName) {
    // Done before anything can fail, so that every return of 0 leaves the lists empty and no
    // entries of an earlier file stay in force.
    ReleaseMemory();
    if (!fileName) {
        LogError("no acceptance file named: every peer and every syntax will be accepted");
        return 0;
    }
    const std::string name = Printable(fileName, std::strlen(fileName));
    const int fd = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Saved at once, since building the message may change errno.
        const int error = errno;
        LogError("cannot open acceptance file " + name + " (" + std::strerror(error) +
                 "): every peer and every syntax will be accepted");
        return 0;
    }
    std::string text;
    std::string failure;
    struct stat status {};
    // Checked on the open descriptor rather than by name, so the checks apply to the very file
    // that is read.
    if (::fstat(fd, &status) != 0) {
        failure = std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        failure = "not a regular file";
    } else if (status.st_size > kLargestFile) {
        failure = "larger than 16 MiB";
    } else {
        // Read with writing by others denied: a writer's lock on the file makes it unreadable for now.
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        // Does not wait: a conflicting lock makes the call fail at once. The zeroed start and
        // length cover the whole file, and the lock belongs to this open file, so the close below
        // ends it.
        if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            failure = "locked by a writer";
        } else {
            char buffer[8192];
            for (;;) {
                const ssize_t got = ::read(fd, buffer, sizeof buffer);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0) {
                    failure = std::strerror(errno);
                    break;
                }
                if (got == 0)
                    break;
                text.append(buffer, static_cast<size_t>(got));
                // Checked again while reading because the file may have grown since fstat.
                if (text.size() > static_cast<size_t>(kLargestFile)) {
                    failure = "larger than 16 MiB";
                    break;
                }
            }
        }
    }
    ::close(fd);
    if (!failure.empty()) {
        LogError("cannot read acceptance file " + name + " (" + failure +
                 "): every peer and every syntax will be accepted");
        return 0;
    }
    // Set only while the file is parsed, so that warnings name it; text passed in directly is
    // reported as "acceptance text".
    itsSourceName = name.c_str();
    InitializeFromText(text.data(), text.size());
    itsSourceName = RWCString();
    return 1;
}

int CheckedPDU_Service::InitializeFromText(const char* text, size_t length) {
    ReleaseMemory();
    if (!text)
        return 1;
    size_t start = 0;
    unsigned lineNumber = 0;
    while (start < length) {
        size_t end = start;
        while (end < length && text[end] != '\n')
            ++end;
        ++lineNumber;
        // The last line counts also without a line break after it.
        ParseLine(text + start, end - start, lineNumber);
        // Steps over the line break. For "a\nb" start goes 0, 2, 4, and 4 is past the length of 3,
        // which ends the loop.
        start = end + 1;
    }
    return 1;
}

void CheckedPDU_Service::ParseLine(const char* line, size_t length, unsigned lineNumber) {
    auto where = [&]() {
        std::string text = itsSourceName.isNull() ? std::string("acceptance text") : std::string(itsSourceName.data());
        return text + ", line " + std::to_string(lineNumber);
    };
    // Only a "#" in the very first column makes a comment; after a blank it is an ordinary field.
    if (length == 0 || line[0] == '#')
        return;
    if (length > itsMaxLineLength) {
        LogWarning(where() + ": longer than " + std::to_string(itsMaxLineLength) + " characters, ignored");
        return;
    }
    // Offsets and lengths of the first three fields: "CT 1.2 sop" gives begin 0, 3, 7 and size 2,
    // 3, 3.
    size_t begin[3] = {0, 0, 0};
    size_t size[3] = {0, 0, 0};
    int fields = 0;
    size_t at = 0;
    while (fields < 3) {
        while (at < length && IsSeparator(line[at]))
            ++at;
        if (at >= length)
            break;
        begin[fields] = at;
        while (at < length && !IsSeparator(line[at]))
            ++at;
        size[fields] = at - begin[fields];
        ++fields;
    }
    if (fields < 3)
        return;
    for (int i = 0; i < 3; ++i) {
        // The whole line is dropped rather than the field cut, as a shortened UID or title would
        // be a different value. This comes before the keyword test, so lines with unknown keywords
        // are warned about too.
        if (size[i] > itsMaxFieldLength) {
            LogWarning(where() + ": a field longer than " + std::to_string(itsMaxFieldLength) +
                       " characters, line ignored: " + Printable(line, length));
            return;
        }
    }
    const std::string keyword(line + begin[2], size[2]);
    std::vector<RWCString>* values = nullptr;
    std::vector<RWCString>* names = nullptr;
    if (strcasecmp(keyword.c_str(), "sop") == 0 || strcasecmp(keyword.c_str(), "abstract") == 0) {
        values = &itsAbstractSyntaxes;
        names = &itsAbstractSyntaxNames;
    } else if (strcasecmp(keyword.c_str(), "transfer") == 0) {
        values = &itsTransferSyntaxes;
        names = &itsTransferSyntaxNames;
    } else if (strcasecmp(keyword.c_str(), "Application") == 0) {
        values = &itsApplicationContexts;
        names = &itsApplicationContextNames;
    } else if (strcasecmp(keyword.c_str(), "RemoteAE") == 0) {
        values = &itsRemoteAETitles;
        names = &itsRemoteAETitleNames;
    } else if (strcasecmp(keyword.c_str(), "LocalAE") == 0) {
        values = &itsLocalAETitles;
        names = &itsLocalAETitleNames;
    } else {
        return;
    }
    // The second field is the value and the first its name. Pushing both together keeps the same
    // index in the two lists for one entry; duplicates are kept.
    values->push_back(RWCString(std::string(line + begin[1], size[1]).c_str()));
    names->push_back(RWCString(std::string(line + begin[0], size[0]).c_str()));
}

// ---- Hooks ------------------------------------------------------------------------------------------

int CheckedPDU_Service::ShouldIAcceptRemoteAppTitle(const RWCString& title) {
    return TitleListed(itsRemoteAETitles, title);
}

int CheckedPDU_Service::ShouldIAcceptLocalAppTitle(const RWCString& title) {
    return TitleListed(itsLocalAETitles, title);
}

int CheckedPDU_Service::ShouldIAcceptApplicationContext(const ApplicationContextItem& item) {
    if (itsApplicationContexts.empty())
        return 1;
    const char* offered = item.GetName();
    for (const RWCString& entry : itsApplicationContexts) {
        // Compared as UIDs, unlike the syntax hooks, which compare text. An entry that yields a
        // null UID is passed over, so it can never match.
        const UID listed(entry);
        if (!listed.IsNull() && listed == offered)
            return 1;
    }
    return 0;
}

int CheckedPDU_Service::ShouldIAcceptAbstractSyntax(const AbstractSyntaxSubItem& abstractSyntax,
                                                    unsigned char& scpRole, unsigned char& scuRole) {
    // With neither role left there is nothing to accept, so this comes before the empty-list rule.
    // The roles are only read here, never changed.
    if (scpRole == 0 && scuRole == 0)
        return 0;
    if (itsAbstractSyntaxes.empty())
        return 1;
    return ListHolds(itsAbstractSyntaxes, abstractSyntax.GetName()) ? 1 : 0;
}

int CheckedPDU_Service::CanYouHandleTransferSyntax(const TransferSyntaxItem& transferSyntax) {
    if (itsTransferSyntaxes.empty())
        return 1;
    return ListHolds(itsTransferSyntaxes, transferSyntax.GetUID()) ? 1 : 0;
}
