/*
 * Works out open(2) flags from either mode notation and maps classic numbers to standard modes.
 * The two flag functions follow different rules: reading plus writing creates a missing file in
 * the classic notation (0x03 gives O_RDWR with O_CREAT) but not in the standard one. A refused
 * combination is reported through valid, with system left at 0, so callers must test valid before
 * using the flags.
 */
#include "tagcore/io/FileOpenMode.h"

#include <fcntl.h>

FileOpenMode::Flags FileOpenMode::FromStandard(std::ios_base::openmode mode) {
    using std::ios_base;
    Flags f;
    const bool in = (mode & ios_base::in) != 0;
    const bool out = (mode & ios_base::out) != 0;
    const bool trunc = (mode & ios_base::trunc) != 0;
    const bool app = (mode & ios_base::app) != 0;
    f.atEnd = (mode & ios_base::ate) != 0;
    // The table of the standard file buffer (fopen modes).
    if (app) {
        if (trunc) {
            f.valid = false;
            return f;
        }
        f.system = (in ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    } else if (in && out) {
        f.system = trunc ? (O_RDWR | O_CREAT | O_TRUNC) : O_RDWR;
    } else if (out) {
        f.system = O_WRONLY | O_CREAT | O_TRUNC;
    } else if (in) {
        if (trunc) {
            f.valid = false;
            return f;
        }
        f.system = O_RDONLY;
    } else {
        f.valid = false;
        return f;
    }
    // Keeps the descriptor from being inherited by a program started through exec.
    f.system |= O_CLOEXEC;
    return f;
}

FileOpenMode::Flags FileOpenMode::FromClassic(int mode) {
    const bool in = mode & 0x01;
    bool out = mode & 0x02;
    const bool ate = mode & 0x04, app = mode & 0x08, trunc = mode & 0x10;
    const bool nocreate = mode & 0x20, noreplace = mode & 0x40;
    // Appending and truncating imply output, so 0x08 alone opens for writing.
    if (app || trunc)
        out = true;
    Flags f;
    if (!in && !out) {
        f.valid = false;
        return f;
    }
    f.system = (in && out) ? O_RDWR : out ? O_WRONLY : O_RDONLY;
    // The classic streams create a file opened for output unless told not to, and truncate it when it
    // is opened for output only and neither appended to nor positioned at its end.
    if (out && !nocreate)
        f.system |= O_CREAT;
    // For example, 0x02 empties an existing file, while 0x06 and 0x03 keep its contents.
    if (trunc || (out && !in && !app && !ate))
        f.system |= O_TRUNC;
    if (app)
        f.system |= O_APPEND;
    // O_EXCL is defined only together with O_CREAT, so O_CREAT is set here even if nocreate held
    // it back above.
    if (noreplace && out)
        f.system |= O_CREAT | O_EXCL;
    f.system |= O_CLOEXEC;
    f.atEnd = ate;
    return f;
}

// The bits 0x20 and 0x40 have no counterpart among the modes set here and are dropped.
std::ios_base::openmode FileOpenMode::StandardFromClassic(int mode) {
    std::ios_base::openmode m{};
    if (mode & 0x01)
        m |= std::ios_base::in;
    if (mode & (0x02 | 0x08 | 0x10))
        m |= std::ios_base::out;
    if (mode & 0x04)
        m |= std::ios_base::ate;
    if (mode & 0x08)
        m |= std::ios_base::app;
    if (mode & 0x10)
        m |= std::ios_base::trunc;
    if (mode & 0x80)
        m |= std::ios_base::binary;
    return m;
}
