#pragma once

#include <filesystem>
#include <string>

#include "tergum/diagnostics/RgbRaster.h"

namespace tergum {

// The detector's process-wide diagnostics: a level-gated text log and numbered PNG pictures of its
// intermediate products, both off unless the settings key turns them on. Its values are read from
// the key once per process, at the first log or picture call:
//
//   Debug     decimal level; above 0 writes the log file (severity 2 from level 1, severity 1 from
//             level 2, severity 0 from level 3, severity 3 from 1024, any other from 4)
//   File      the log file's path (default "TergumLog.txt" in the current folder)
//   DumpDir   a non-empty text turns the pictures on and names their folder
//   DebugOut  decimal; above 0 also writes every logged line to standard error
//
// Each line is the formatted message alone, formatted in the C locale, with control bytes and bytes of
// 0x80 and above written as \xNN. Pictures hold patient pixels: folders are created with mode 0700 and
// files 0600. Nothing here reports a failure to its caller; a picture or folder that cannot be written
// is logged and left out.
class Diagnostics {
public:
    static constexpr const char* kDefaultLogFile = "TergumLog.txt";

    struct UtcTime {
        int year = 0;
        int month = 0;
        int day = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int millisecond = 0;
    };
    using Clock = UtcTime (*)();

    static void Log(int severity, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Whether a line of this severity would be written anywhere (to skip costly formatting).
    static bool Passes(int severity);
    static bool PicturesEnabled();

    // Creates the run folder prefix + UTC time (year, month, day, hour, minute, second, millisecond
    // in decimal without separators or padding), or that name followed by "_0" ... "_999" when it
    // exists, in the picture folder; restarts the picture numbers at 0.
    static void OpenPictureFolder(const char* prefix);

    // Saves the picture as "<n>_<name>.png" in the run folder (the picture folder itself when none was
    // opened) and steps the number, whether or not the picture could be written.
    static void SavePicture(const RgbRaster& picture, const char* name);

    // The state the library starts with: nothing read from the settings yet, log file "TergumLog.txt",
    // no run folder, picture number 0. Called when the library loads; tests call it between cases.
    static void Reset();

    // Test hooks: a stand-in for the UTC clock (null restores the system clock), and where the next
    // picture goes.
    static void SetClockForTesting(Clock clock);
    static std::filesystem::path RunFolderForTesting();
    static int PictureNumberForTesting();
};

} // namespace tergum
