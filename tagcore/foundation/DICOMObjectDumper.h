#pragma once

#include <ostream>

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/TagcoreApi.h"

// Writes human-readable text about DICOM data to a LogStream: its own stream when it has one,
// otherwise the class's default stream; with neither it writes nothing.
class TAGCORE_API DICOMObjectDumper {
public:
    DICOMObjectDumper();
    // Writes to stream, which the caller keeps.
    explicit DICOMObjectDumper(const LogStream& stream);
    ~DICOMObjectDumper();
    // Lets its own stream go, then writes to the other's stream without owning it.
    DICOMObjectDumper& operator=(const DICOMObjectDumper& other);

    // Each lets an owned stream go first.
    // Writes to stream from now on (not owned).
    void SetStream(const LogStream& stream);
    // Writes through a LogStream of its own over the caller's output stream.
    void SetStream(const std::ostream& stream);
    // Appends to an existing file through a LogStream of its own; no stream when the name is empty
    // or the file does not exist.
    void SetStream(const RWCString& fileName);

    // The same three for the default stream of every dumper that has none of its own.
    static void SetDefaultStream(const LogStream& stream);
    static void SetDefaultStream(const std::ostream& stream);
    static void SetDefaultStream(const RWCString& fileName);

    // Where this dumper writes now: its own stream, else the default stream, else null.
    LogStream* GetStream() const;

private:
    friend class TCTrace;
    DICOMObjectDumper(const DICOMObjectDumper&);
    // Lets an owned stream go and keeps none.
    void ClearStream();
    static LogStream* OpenFile(const RWCString& fileName);

    LogStream* itsStream = nullptr;
    bool itsOwnsStream = false;

    static LogStream* itsDefaultStream;
    static bool itsDestroyDefaultStreamFlag;
};
