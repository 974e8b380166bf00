#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/files/Part10OutputStream.h"

class LFStream;

// Writes a Part 10 file. The constructor opens the target path and locks it exclusively (the target is
// made when missing, never truncated), then writes the meta information into a new file beside it. Close
// puts the finished file in the target's place in one step (a rename), so that a save that fails part
// way leaves the earlier file as it was; Discard drops what was written. The lock on the target is held
// from the constructor until Close or Discard. A stream destroyed without either is closed, unless it
// is destroyed by an exception: then its file is discarded.
class TAGCORE_API Part10FileOutputStream : public Part10OutputStream {
public:
    // Takes the header over.
    Part10FileOutputStream(const RWCString& path, Part10Header* header);
    // Refers to the caller's header, which must outlive the stream.
    Part10FileOutputStream(const RWCString& path, const Part10Header& header);
    ~Part10FileOutputStream() override;

    void Flush() override;
    // Flushes and moves to the position (counted from the preamble's first byte).
    void Seek(unsigned int position) override;
    int CanSeek() const override;
    // Flushes, puts the file in the target's place, unlocks and closes. Throws when any of it fails (the
    // target then stays as it was).
    void Close() override;
    // Drops the written file, unlocks and closes; the target stays as it was. Throws nothing.
    void Discard();

    const RWCString& GetPath() const { return itsPath; }

protected:
    void WriteImpl(const unsigned char* data, unsigned int count) override;
    void SeekImpl(unsigned int position) override;

private:
    // Opens and locks the target, makes the new file and writes the meta information.
    void Open() override;
    void MakeDataFile();
    void Release(bool keepData);

    LFStream* itsLockStream;
    RWCString itsPath;
    LFStream* itsDataStream;
    RWCString itsDataPath;
    RWCString itsTargetPath;
    int itsCreatedTarget;
    int itsUncaughtAtStart;
};
