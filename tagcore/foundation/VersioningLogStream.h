#pragma once

#include <ios>

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/TagcoreApi.h"

// A LogStream that writes its own named file and, once the file has reached the threshold size after
// an entry, renames it to "<name>-<timestamp>.<extension>" and starts a fresh file under the name.
// Threshold 0 never switches; a stream that writes anything but its own named file never switches.
class TAGCORE_API VersioningLogStream : public LogStream {
public:
    explicit VersioningLogStream(unsigned int threshold = 0);
    VersioningLogStream(const char* fileName, unsigned int threshold, int mode = 10, int protection = 64);
    // Redirected to other, with a copy of its file name, mode, protection and threshold.
    VersioningLogStream(VersioningLogStream& other);
    ~VersioningLogStream() override;
    // Takes over the other's settings and target; a named file is opened again by this stream.
    VersioningLogStream& operator=(const VersioningLogStream& other);

    using LogStream::On;
    void Off() override;
    void On(LogStream& target) override;
    void On(const char* fileName, int mode, int protection) override;
    void On(std::ofstream& stream) override;
    void On(std::ostream& stream) override;
    void PostEntryCallback() override;
    // Writes to standard output.
    virtual void On();

    RWCString GetFilename();
    unsigned int GetThreshold();
    void SetThreshold(unsigned int threshold);

private:
    RWCString SwitchVersions();

    RWCString itsFileName;
    int itsMode = 10;
    int itsProtection = 64;
    std::streamoff itsThreshold = 0;
};
