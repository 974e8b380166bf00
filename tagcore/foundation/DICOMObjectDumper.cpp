/*
 * Manages which LogStream a dumper writes to and who deletes it. A dumper's own stream and the
 * class-wide default each pair a pointer with an ownership flag, and setting a new stream deletes
 * the old one only if that flag is set. GetStream chooses between the two at each call, so a
 * changed default also reaches existing dumpers that have no stream of their own.
 */
#include "tagcore/foundation/DICOMObjectDumper.h"

// The dumper's own life and where it writes. What it writes about objects, elements and files needs the
// data model and the encodings: that is defined in tagcore/files/DICOMObjectDumperText.cpp.

#include <fcntl.h>
#include <unistd.h>

LogStream* DICOMObjectDumper::itsDefaultStream = nullptr;
bool DICOMObjectDumper::itsDestroyDefaultStreamFlag = false;

DICOMObjectDumper::DICOMObjectDumper() = default;

DICOMObjectDumper::DICOMObjectDumper(const LogStream& stream) : itsStream(const_cast<LogStream*>(&stream)) {}

DICOMObjectDumper::~DICOMObjectDumper() { ClearStream(); }

DICOMObjectDumper& DICOMObjectDumper::operator=(const DICOMObjectDumper& other) {
    if (this != &other) {
        ClearStream();
        // Only the pointer is taken and itsOwnsStream stays false, so the stream must outlive its
        // use here; otherwise two dumpers would delete it.
        itsStream = other.itsStream;
    }
    return *this;
}

void DICOMObjectDumper::ClearStream() {
    if (itsOwnsStream)
        delete itsStream;
    itsStream = nullptr;
    itsOwnsStream = false;
}

LogStream* DICOMObjectDumper::OpenFile(const RWCString& fileName) {
    if (fileName.isNull())
        return nullptr;
    // Opening read-only without O_CREAT probes for the file, so a missing one is refused before a
    // LogStream is made. A file this process may not read is refused too.
    int fd = ::open(fileName.data(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    ::close(fd);
    return new LogStream(fileName.data(), 10, 64);
}

void DICOMObjectDumper::SetStream(const LogStream& stream) {
    ClearStream();
    itsStream = const_cast<LogStream*>(&stream);
}

void DICOMObjectDumper::SetStream(const std::ostream& stream) {
    ClearStream();
    itsStream = new LogStream(const_cast<std::ostream&>(stream));
    // Ownership covers the new LogStream wrapper; the output stream behind it stays the caller's.
    itsOwnsStream = true;
}

void DICOMObjectDumper::SetStream(const RWCString& fileName) {
    ClearStream();
    itsStream = OpenFile(fileName);
    // After a failed open the dumper has no stream of its own, and GetStream falls back to the
    // default.
    itsOwnsStream = itsStream != nullptr;
}

namespace {
void ReplaceDefault(LogStream*& current, bool& owned, LogStream* replacement, bool ownsReplacement) {
    if (owned)
        delete current;
    current = replacement;
    owned = ownsReplacement;
}
} // namespace

void DICOMObjectDumper::SetDefaultStream(const LogStream& stream) {
    ReplaceDefault(itsDefaultStream, itsDestroyDefaultStreamFlag, const_cast<LogStream*>(&stream), false);
}

void DICOMObjectDumper::SetDefaultStream(const std::ostream& stream) {
    ReplaceDefault(itsDefaultStream, itsDestroyDefaultStreamFlag,
                   new LogStream(const_cast<std::ostream&>(stream)), true);
}

void DICOMObjectDumper::SetDefaultStream(const RWCString& fileName) {
    LogStream* opened = OpenFile(fileName);
    // A failed open still replaces the old default, with null, so dumpers without their own stream
    // then write nothing.
    ReplaceDefault(itsDefaultStream, itsDestroyDefaultStreamFlag, opened, opened != nullptr);
}

LogStream* DICOMObjectDumper::GetStream() const { return itsStream ? itsStream : itsDefaultStream; }
