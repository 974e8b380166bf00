/*
 * Extends LogStream so that a log in a named file can give way to a fresh one once it reaches a
 * threshold. Each redirection stores or clears the file name and changes the target under the same
 * lock. PostEntryCallback then hands the name, mode, protection and threshold to LogVersionName,
 * which decides on the switch. An empty name stands for a target that is not a named file of this
 * stream's own.
 */
#include "tagcore/foundation/VersioningLogStream.h"

#include <cstdio>
#include <iostream>

#include "tagcore/foundation/LogVersionName.h"
#include "tagcore/foundation/MutexWhileInScope.h"

VersioningLogStream::VersioningLogStream(unsigned int threshold) : itsThreshold(threshold) {}

VersioningLogStream::VersioningLogStream(const char* fileName, unsigned int threshold, int mode, int protection)
    : LogStream(fileName, mode, protection), itsFileName(fileName), itsMode(mode), itsProtection(protection),
      itsThreshold(threshold) {}

// Gets its target from other through LogStream, and reads the name with GetFilename, which takes
// the lock of other.
VersioningLogStream::VersioningLogStream(VersioningLogStream& other)
    : LogStream(static_cast<LogStream&>(other)), itsFileName(other.GetFilename()), itsMode(other.itsMode),
      itsProtection(other.itsProtection), itsThreshold(other.itsThreshold) {}

VersioningLogStream::~VersioningLogStream() = default;

VersioningLogStream& VersioningLogStream::operator=(const VersioningLogStream& other) {
    if (this == &other)
        return *this;
    MutexWhileInScope hold(itsMutex);
    // The base assignment goes first, since the reopening below has to replace the target it sets.
    LogStream::operator=(other);
    itsMode = other.itsMode;
    itsProtection = other.itsProtection;
    itsThreshold = other.itsThreshold;
    itsFileName = other.itsFileName;
    if (!itsFileName.isNull())
        LogStream::On(itsFileName.data(), itsMode, itsProtection); // a file of its own, not a shared stream
    return *this;
}

void VersioningLogStream::Off() {
    MutexWhileInScope hold(itsMutex);
    itsFileName = RWCString();
    LogStream::Off();
}

void VersioningLogStream::On(LogStream& target) {
    MutexWhileInScope hold(itsMutex);
    // Without this an old name would stay with the new target, and PostEntryCallback would go on
    // working with that file.
    itsFileName = RWCString();
    LogStream::On(target);
}

void VersioningLogStream::On(const char* fileName, int mode, int protection) {
    MutexWhileInScope hold(itsMutex);
    itsFileName = fileName;
    itsMode = mode;
    itsProtection = protection;
    LogStream::On(fileName, mode, protection);
}

void VersioningLogStream::On(std::ofstream& stream) {
    MutexWhileInScope hold(itsMutex);
    itsFileName = RWCString();
    LogStream::On(stream);
}

void VersioningLogStream::On(std::ostream& stream) {
    MutexWhileInScope hold(itsMutex);
    itsFileName = RWCString();
    LogStream::On(stream);
}

// No lock here: the overload it calls takes it.
void VersioningLogStream::On() { On(std::cout); }

RWCString VersioningLogStream::GetFilename() {
    MutexWhileInScope hold(itsMutex);
    return itsFileName;
}

unsigned int VersioningLogStream::GetThreshold() {
    MutexWhileInScope hold(itsMutex);
    // Only unsigned int values are ever stored, so the narrowing loses nothing.
    return static_cast<unsigned int>(itsThreshold);
}

void VersioningLogStream::SetThreshold(unsigned int threshold) {
    MutexWhileInScope hold(itsMutex);
    itsThreshold = threshold;
}

void VersioningLogStream::PostEntryCallback() {
    MutexWhileInScope hold(itsMutex);
    LogVersionName::SwitchIfPast(*this, itsFileName, itsMode, itsProtection, itsThreshold);
}

RWCString VersioningLogStream::SwitchVersions() {
    return LogVersionName::Switch(*this, itsFileName, itsMode, itsProtection);
}
