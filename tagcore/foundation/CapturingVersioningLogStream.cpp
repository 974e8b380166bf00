/*
 * Adds in-memory capture of entries and switching of log files to LogStream. The On overloads
 * choose the destination, and Off drops it; each resets the file name and capture target so that
 * they match the current destination. Between StartEntry and EndEntry the text can also be
 * collected in itsCapture, which EndEntry hands to the callback before it lets LogVersionName
 * consider a new file. For redirected streams, the capture calls act on the stream at the end of
 * the chain that owns a file buffer.
 */
#include "tagcore/foundation/CapturingVersioningLogStream.h"

#include <cstdio>
#include <iostream>

#include "tagcore/foundation/LogFile.h"
#include "tagcore/foundation/LogVersionName.h"
#include "tagcore/foundation/MutexWhileInScope.h"

CapturingVersioningLogStream::CapturingVersioningLogStream(unsigned int threshold) : itsThreshold(threshold) {}

CapturingVersioningLogStream::CapturingVersioningLogStream(const char* fileName, unsigned int threshold, int mode,
                                                           int protection)
    : itsThreshold(threshold) {
    On(fileName, mode, protection);
}

CapturingVersioningLogStream::~CapturingVersioningLogStream() {
    LogStream::Off(); // the output stream goes before the buffer under it
    delete itsFileBuffer;
}

// The base stream must already have been moved off this buffer, which is why callers run
// LogStream::On or Off first.
void CapturingVersioningLogStream::DropFileBuffer() {
    delete itsFileBuffer;
    itsFileBuffer = nullptr;
}

void CapturingVersioningLogStream::Off() {
    MutexWhileInScope hold(itsMutex);
    itsFileName = RWCString();
    itsCaptureTarget = nullptr;
    LogStream::Off();
    DropFileBuffer();
}

void CapturingVersioningLogStream::On(LogStream& target) {
    // Redirecting a stream to itself is ignored, which leaves its current destination in place.
    if (&target == this)
        return;
    MutexWhileInScope hold(itsMutex);
    itsFileName = RWCString();
    // A plain LogStream has no capture buffer, so there is nothing for CaptureOwner to follow.
    itsCaptureTarget = nullptr;
    LogStream::On(target);
    DropFileBuffer();
}

void CapturingVersioningLogStream::On(const char* fileName, int mode, int protection) {
    MutexWhileInScope hold(itsMutex);
    itsFileName = fileName;
    itsMode = mode;
    itsProtection = protection;
    itsCaptureTarget = nullptr;
    // The old buffer stays alive until the base stream uses the new one; freeing it earlier would
    // leave the base pointing at a deleted buffer.
    std::filebuf* previous = itsFileBuffer;
    itsFileBuffer = LogFile::OpenBuffer(fileName, mode, 4096);
    LogStream::On(*itsFileBuffer);
    delete previous; // closing it writes what it still held
}

void CapturingVersioningLogStream::On(std::ofstream& stream) {
    MutexWhileInScope hold(itsMutex);
    itsFileName = RWCString();
    itsCaptureTarget = nullptr;
    LogStream::On(stream);
    DropFileBuffer();
}

void CapturingVersioningLogStream::On(std::ostream& stream) {
    MutexWhileInScope hold(itsMutex);
    itsFileName = RWCString();
    itsCaptureTarget = nullptr;
    LogStream::On(stream);
    DropFileBuffer();
}

void CapturingVersioningLogStream::On(CapturingVersioningLogStream& other) {
    if (&other == this)
        return;
    MutexWhileInScope hold(itsMutex);
    itsFileName = RWCString();
    LogStream::On(static_cast<LogStream&>(other));
    // The target is remembered only if the base reports a redirection, so the capture chain
    // follows the chain the text really takes.
    itsCaptureTarget = IsRedirected() ? &other : nullptr;
    DropFileBuffer();
}

void CapturingVersioningLogStream::On() {
    MutexWhileInScope hold(itsMutex);
    itsFileName = RWCString();
    itsCaptureTarget = nullptr;
    LogStream::On(std::cout);
    DropFileBuffer();
}

unsigned int CapturingVersioningLogStream::GetThreshold() {
    MutexWhileInScope hold(itsMutex);
    return static_cast<unsigned int>(itsThreshold);
}

void CapturingVersioningLogStream::SetThreshold(unsigned int threshold) {
    MutexWhileInScope hold(itsMutex);
    itsThreshold = threshold;
}

RWCString CapturingVersioningLogStream::GetFilename() {
    MutexWhileInScope hold(itsMutex);
    // The copy is made while the lock is held, so the caller's string does not depend on later On
    // or Off calls.
    return itsFileName;
}

void CapturingVersioningLogStream::SetCaptureCallback(CaptureCallback callback) {
    MutexWhileInScope hold(itsMutex);
    itsCallback = callback;
}

CapturingVersioningLogStream::CaptureCallback CapturingVersioningLogStream::GetCallback() {
    MutexWhileInScope hold(itsMutex);
    return itsCallback;
}

void CapturingVersioningLogStream::SetApplicationName(const RWCString& name) {
    MutexWhileInScope hold(itsMutex);
    itsApplicationName = name;
}

RWCString CapturingVersioningLogStream::GetApplicationName() {
    MutexWhileInScope hold(itsMutex);
    return itsApplicationName;
}

// ---- capture -----------------------------------------------------------------------------------

CapturingVersioningLogStream* CapturingVersioningLogStream::CaptureOwner() {
    // Walks the redirections to the first stream that has a file buffer. If one stream redirects
    // to a second that writes a file, the second is the owner for both; if the chain ends at the
    // console or another plain stream, the result is null.
    CapturingVersioningLogStream* s = this;
    while (s && !s->itsFileBuffer)
        s = s->itsCaptureTarget;
    return s;
}

std::ostream* CapturingVersioningLogStream::GetCaptureStream() {
    // A redirected stream offers no capture of its own, since its text is captured where it
    // arrives.
    return !IsRedirected() && itsCaptureEnabled ? &itsCapture : nullptr;
}

unsigned int CapturingVersioningLogStream::GetCaptureLength() {
    MutexWhileInScope hold(itsMutex);
    CapturingVersioningLogStream* owner = CaptureOwner();
    if (!owner)
        return 0;
    // The owner is often this same stream, so itsMutex must allow the same thread to lock it
    // twice.
    MutexWhileInScope holdOwner(owner->itsMutex);
    return static_cast<unsigned int>(owner->itsCapture.view().size());
}

RWCString CapturingVersioningLogStream::GetCapture() {
    MutexWhileInScope hold(itsMutex);
    CapturingVersioningLogStream* owner = CaptureOwner();
    if (!owner)
        return RWCString();
    MutexWhileInScope holdOwner(owner->itsMutex);
    return RWCString(owner->itsCapture.str());
}

bool CapturingVersioningLogStream::IsCaptureEnabled() {
    MutexWhileInScope hold(itsMutex);
    CapturingVersioningLogStream* owner = CaptureOwner();
    return owner && owner->itsCaptureEnabled;
}

unsigned int CapturingVersioningLogStream::GetMaxCaptureSize() {
    MutexWhileInScope hold(itsMutex);
    CapturingVersioningLogStream* owner = CaptureOwner();
    // A result of 0 for a missing owner also makes StartEntry and EndEntry skip the capture work.
    return owner ? owner->itsMaxCaptureSize : 0;
}

void CapturingVersioningLogStream::SetMaxCaptureSize(unsigned int size) {
    MutexWhileInScope hold(itsMutex);
    if (CapturingVersioningLogStream* owner = CaptureOwner())
        owner->itsMaxCaptureSize = size;
}

void CapturingVersioningLogStream::EnableCapture() {
    // Takes no lock here; StartEntry calls it after the base class has started the entry, and
    // EndEntry turns capture off before ReleaseEntryLocks.
    if (CapturingVersioningLogStream* owner = CaptureOwner())
        owner->itsCaptureEnabled = true;
}

void CapturingVersioningLogStream::DisableCapture() {
    if (CapturingVersioningLogStream* owner = CaptureOwner())
        owner->itsCaptureEnabled = false;
}

void CapturingVersioningLogStream::EmptyCapture() {
    if (CapturingVersioningLogStream* owner = CaptureOwner()) {
        owner->itsCapture.str(std::string());
        // Replacing the text does not reset the stream's error flags, so an earlier failed write
        // would otherwise block the next capture.
        owner->itsCapture.clear();
    }
}

// ---- entries -----------------------------------------------------------------------------------

void CapturingVersioningLogStream::StartEntry(SeverityLevel severity) {
    LogStream::StartEntry(severity);
    if (GetMaxCaptureSize() != 0)
        EnableCapture();
}

void CapturingVersioningLogStream::EndEntry() {
    // Capture stops first, so that whatever MarkEnd and FlushChain write stays out of the captured
    // text.
    DisableCapture();
    MarkEnd();
    FlushChain();
    if (GetMaxCaptureSize() != 0) {
        RWCString text = GetCapture();
        // Emptied before the callback runs, so the text is not delivered again with the next
        // entry, even if the callback throws.
        EmptyCapture();
        if (!text.isNull() && itsCallback) {
            try {
                itsCallback(*this, text);
            } catch (...) {
                // The exception skips the normal release at the end, so without this the entry's
                // locks would stay held. The version check is skipped as well.
                ReleaseEntryLocks();
                throw;
            }
        }
    }
    // Runs after the entry is complete and before its locks are released, so a file switch cannot
    // fall in the middle of an entry.
    PostEntryCallback();
    ReleaseEntryLocks();
}

void CapturingVersioningLogStream::PostEntryCallback() {
    MutexWhileInScope hold(itsMutex);
    LogVersionName::SwitchIfPast(*this, itsFileName, itsMode, itsProtection, itsThreshold);
}

RWCString CapturingVersioningLogStream::SwitchVersions() {
    // Unlike PostEntryCallback this passes no threshold, so the request does not depend on
    // itsThreshold.
    return LogVersionName::Switch(*this, itsFileName, itsMode, itsProtection);
}
