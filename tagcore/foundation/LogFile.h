#pragma once

#include <cstddef>
#include <fstream>
#include <ostream>

// Opens log files for the log streams (internal to the library). Modes are the legacy open-mode
// numbers: 0x01 in, 0x02 out, 0x04 ate, 0x08 app, 0x10 trunc, 0x20 nocreate, 0x40 noreplace,
// 0x80 binary. The last path component is never followed when it is a symbolic link.
class LogFile {
public:
    // A file buffer over the opened file, or a closed buffer (which discards output) when the file
    // cannot be opened. The caller owns the result.
    static std::filebuf* OpenBuffer(const char* fileName, int mode, size_t bufferSize = 4096);
    // An output stream that owns such a buffer. The caller owns the result.
    static std::ostream* OpenStream(const char* fileName, int mode);
};
