/*
 * Forwards each set-up call to the class that owns the setting: the default dictionaries and
 * private catalog, the AE title, the file and PDU streams, the PDU service, sockets and the global
 * tracer. No value is stored or checked here, so any limit or clamping is applied by the class
 * called. Only the dictionary loaders and SetTraceOn do more than pass their arguments on: the
 * loaders turn a success test into 1 or 0, and SetTraceOn picks one of three destinations.
 */
#include "tagcore/toolkit/TCKInitializer.h"

#include <iostream>

#include "tagcore/dictionary/AETitle.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/dictionary/MUIDDictionary.h"
#include "tagcore/dictionary/PrivateDataDictionaryCatalog.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/io/LFStream.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/Socket.h"

int TCKInitializer::SetDataDictionary(const RWCString& fileName) {
    // Nothing is caught here, so an exception thrown by Load reaches the caller instead of
    // becoming 0.
    return MDataDictionary::itsDefaultDataDictionary.Load(fileName) ? 1 : 0;
}

int TCKInitializer::SetDataDictionary(std::istream& in) {
    return MDataDictionary::itsDefaultDataDictionary.Load(in) ? 1 : 0;
}

int TCKInitializer::SetUIDDictionary(const RWCString& fileName) {
    return MUIDDictionary::itsDefaultUIDDictionary.Load(fileName) ? 1 : 0;
}

int TCKInitializer::SetUIDDictionary(std::istream& in) {
    return MUIDDictionary::itsDefaultUIDDictionary.Load(in) ? 1 : 0;
}

int TCKInitializer::SetDefaultPrivateDataDictionaryList(const RWTValOrderedVector<RWCString>& fileNames) {
    // The catalog's own result goes back unconverted, unlike that of the dictionary loaders.
    return PrivateDataDictionaryCatalog::AddToDefaultCatalog(fileNames);
}

void TCKInitializer::SetDefaultAETitle(const RWCString& title) { AETitle::SetDefaultAETitle(title); }

void TCKInitializer::SetDefaultFileLockWaitTime(unsigned int seconds) { LFStream::SetDefaultLockWaitTime(seconds); }

void TCKInitializer::SetDefaultFileBufferSize(unsigned int size) { LFStream::SetDefaultBufferSize(size); }

void TCKInitializer::SetDefaultMaxPDUReceiveLength(unsigned int length) {
    PDUInputStream::SetDefaultMaxPDUReceiveLength(length);
}

void TCKInitializer::SetDefaultMaxPDUSendLength(unsigned int length) {
    PDUOutputStream::SetDefaultMaxPDUSendLength(length);
}

void TCKInitializer::SetDefaultPDUARRTimer(int seconds) { PDU_Service::SetDefaultARRTimer(seconds); }

void TCKInitializer::SetEnableCompressedTransferSyntax(int flag) { PDU_Service::SetEnableCompressedTransferSyntax(flag); }

void TCKInitializer::SetDefaultSocketTimeout(int seconds) { Socket::SetDefaultTimeout(seconds); }

void TCKInitializer::SetDefaultSocketAbortPollInterval(int seconds) { Socket::SetDefaultAbortPollInterval(seconds); }

void TCKInitializer::SetDefaultTCPSendBufferSize(int bytes) { Socket::SetDefaultTCPSendBufferSize(bytes); }

void TCKInitializer::SetDefaultTCPReceiveBufferSize(int bytes) { Socket::SetDefaultTCPReceiveBufferSize(bytes); }

void TCKInitializer::SetEnableReverseDNSLookup(int flag) { Socket::SetEnableReverseDNSLookup(flag); }

// The target is compared with the two whole words, so other text, such as "stderr", is taken as a
// file name.
void TCKInitializer::SetTraceOn(const RWCString& target) {
    // The tracer's own dumper follows the tracer wherever it is switched on.
    if (target == "cerr")
        gTCTracer.On(std::cerr);
    else if (target == "cout")
        gTCTracer.On(std::cout);
    else
        gTCTracer.On(target.data(), 10, 64);
}

// Changes the flag list alone; the destination is chosen separately through SetTraceOn.
void TCKInitializer::SetTraceFlags(RWCString flags) { gTCTracer.SetList(flags); }
