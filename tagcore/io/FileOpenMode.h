#pragma once

#include <ios>

// How the file streams turn an open mode into the flags of the system's open call (internal to the
// library). Two notations are taken: the standard stream modes (std::ios_base::openmode), and the
// numbers of the classic stream library that callers pass as int: 0x01 in, 0x02 out, 0x04 ate,
// 0x08 app, 0x10 trunc, 0x20 nocreate, 0x40 noreplace, 0x80 binary.
class FileOpenMode {
public:
    // The open(2) flags (close-on-exec included) and whether to move to the end after opening.
    // valid is false for a combination the standard streams refuse (for example trunc without out).
    struct Flags {
        int system = 0;
        bool atEnd = false;
        bool valid = true;
    };

    static Flags FromStandard(std::ios_base::openmode mode);
    static Flags FromClassic(int mode);
    // The standard mode that a classic number stands for.
    static std::ios_base::openmode StandardFromClassic(int mode);
};
