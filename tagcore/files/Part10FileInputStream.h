#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/files/Part10InputStream.h"

class LFStream;

// A Part 10 file, opened and locked for shared reading from construction until Close. The constructor
// reads the meta information; a failure closes the file and passes the StreamIOException on.
class TAGCORE_API Part10FileInputStream : public Part10InputStream {
public:
    Part10FileInputStream(const RWCString& path, int versionOptional, int lenient);
    ~Part10FileInputStream() override;

    unsigned int GetFileSize() const override;
    int CanSeek() const override;
    // Unlocks and closes the file; reads afterwards throw.
    void Close() override;

protected:
    unsigned int ReadImpl(unsigned char* buffer, unsigned int count) override;
    void SeekImpl(unsigned int position) override;
    // Opens and locks the file and measures it.
    virtual void OpenFile();

private:
    unsigned int itsFileSize;
    LFStream* itsLockStream;
    RWCString itsPath;
};
