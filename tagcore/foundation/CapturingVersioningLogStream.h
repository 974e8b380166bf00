#pragma once

#include <fstream>
#include <ios>
#include <sstream>

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/TagcoreApi.h"

// A versioning log stream (see VersioningLogStream) that can also collect the text of each entry,
// written between its start and end lines, and hand it to a callback at the end of the entry. The
// capture belongs to the stream that writes its own file: a stream redirected to another capturing
// stream captures through that one; a stream writing anything else captures nothing.
class TAGCORE_API CapturingVersioningLogStream : public LogStream {
public:
    // Called at the end of every entry that had text, with the entry's locks held.
    using CaptureCallback = void (*)(CapturingVersioningLogStream& stream, const RWCString& text);

    explicit CapturingVersioningLogStream(unsigned int threshold = 0);
    CapturingVersioningLogStream(const char* fileName, unsigned int threshold, int mode = 10, int protection = 64);
    ~CapturingVersioningLogStream() override;
    CapturingVersioningLogStream(const CapturingVersioningLogStream&) = delete;
    CapturingVersioningLogStream& operator=(const CapturingVersioningLogStream&) = delete;

    using LogStream::On;
    void Off() override;
    void On(LogStream& target) override;
    // Opens the file through a 4096-byte buffer of its own. A file that cannot be opened discards output.
    void On(const char* fileName, int mode, int protection) override;
    void On(std::ofstream& stream) override;
    void On(std::ostream& stream) override;
    void PostEntryCallback() override;
    void StartEntry(SeverityLevel severity) override;
    void EndEntry() override;
    // Redirects to other and captures through it.
    virtual void On(CapturingVersioningLogStream& other);
    // Writes to standard output.
    virtual void On();

    unsigned int GetThreshold();
    void SetThreshold(unsigned int threshold);
    RWCString GetFilename();

    void SetCaptureCallback(CaptureCallback callback);
    CaptureCallback GetCallback();
    void SetApplicationName(const RWCString& name);
    RWCString GetApplicationName();

    // On the stream that owns the capture; 0, false or empty when there is none.
    unsigned int GetCaptureLength();
    RWCString GetCapture();
    bool IsCaptureEnabled();
    unsigned int GetMaxCaptureSize();
    // 0 switches capturing off, any other value on (it is not a length limit).
    void SetMaxCaptureSize(unsigned int size);

protected:
    // The capture stream while capturing is enabled and the stream is not redirected.
    std::ostream* GetCaptureStream() override;

private:
    CapturingVersioningLogStream* CaptureOwner();
    void EnableCapture();
    void DisableCapture();
    void EmptyCapture();
    void DropFileBuffer();
    RWCString SwitchVersions();

    RWCString itsFileName;
    int itsMode = 10;
    int itsProtection = 64;
    std::streamoff itsThreshold = 0;
    std::filebuf* itsFileBuffer = nullptr;
    CapturingVersioningLogStream* itsCaptureTarget = nullptr;
    CaptureCallback itsCallback = nullptr;
    RWCString itsApplicationName;
    bool itsCaptureEnabled = false;
    unsigned int itsMaxCaptureSize = 4096;
    std::ostringstream itsCapture;
};
