#pragma once

#include <istream>

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/foundation/TagcoreApi.h"

// Where an application changes the toolkit's process-wide configuration: the default dictionaries, the
// defaults that new sockets, associations, PDU streams and file streams copy when they are made (so a
// change reaches only objects made afterwards), and tracing. Called at set-up, before other threads use
// the toolkit; the setters are unsynchronised stores. A class of static members only.
class TAGCORE_API TCKInitializer {
public:
    TCKInitializer() = delete;
    TCKInitializer& operator=(const TCKInitializer&) { return *this; }

    // Load the default data dictionary; 1 loaded, 0 when the file is missing or unreadable. A malformed
    // file throws InvalidEntryDescriptionException, the entries before the bad line staying loaded.
    static int SetDataDictionary(const RWCString& fileName);
    static int SetDataDictionary(std::istream& in);
    // The same for the default UID dictionary.
    static int SetUIDDictionary(const RWCString& fileName);
    static int SetUIDDictionary(std::istream& in);
    // Adds the private dictionary files to the default catalog; 1, or 0 at the first file it refuses.
    static int SetDefaultPrivateDataDictionaryList(const RWTValOrderedVector<RWCString>& fileNames);

    static void SetDefaultAETitle(const RWCString& title);
    // Seconds a file lock is waited for (0: without limit); also the open attempts of Part 10 files.
    static void SetDefaultFileLockWaitTime(unsigned int seconds);
    static void SetDefaultFileBufferSize(unsigned int size);
    // 0 is kept (no limit); 1 to 7 become 8.
    static void SetDefaultMaxPDUReceiveLength(unsigned int length);
    // Values below 14 become 14.
    static void SetDefaultMaxPDUSendLength(unsigned int length);
    static void SetDefaultPDUARRTimer(int seconds);
    static void SetEnableCompressedTransferSyntax(int flag);
    static void SetDefaultSocketTimeout(int seconds);
    static void SetDefaultSocketAbortPollInterval(int seconds);
    static void SetDefaultTCPSendBufferSize(int bytes);
    static void SetDefaultTCPReceiveBufferSize(int bytes);
    static void SetEnableReverseDNSLookup(int flag);

    // Sends the tracer to standard error ("cerr"), standard output ("cout") or appends it to the named file;
    // element dumps made while tracing go to the same place.
    static void SetTraceOn(const RWCString& target);
    // Switches on the trace flags named in the comma-separated list.
    static void SetTraceFlags(RWCString flags);
};
