/*
 * Gates, formats and writes log lines and numbers the pictures, with one process-wide state behind
 * all calls. Each public call takes the lock; the logging and picture calls then load the settings
 * if that has not happened yet, before they test what is switched on. A line that passes the level
 * gate is formatted in the C locale, escaped, and sent to the log file, standard error or both.
 * OpenPictureFolder belongs before the SavePicture calls of a run, since it picks their folder and
 * restarts their numbers.
 */
#include "tergum/diagnostics/Diagnostics.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/os/HostText.h"
#include "tergum/diagnostics/PngFile.h"
#include "tergum/registry/SettingText.h"
#include "tergum/registry/SettingsKey.h"
#include "tergum/registry/SettingsRegistry.h"

namespace tergum {

namespace {

// Suffixes run from 0 to 999, so with the plain name at most 1001 folder names are tried.
constexpr int kRunFolderSuffixes = 1000;

// Shared by all threads; the fields are read and written only with the lock held. The lock is
// recursive, so a thread that already holds it can enter a public method again without blocking
// itself.
struct State {
    std::recursive_mutex lock;
    std::string logFile = Diagnostics::kDefaultLogFile;
    bool settingsLoaded = false;
    int debugLevel = 0;
    bool logToFile = false;
    bool logToDebugOut = false;
    bool picturesEnabled = false;
    std::filesystem::path dumpFolder;
    std::string runFolderName;
    bool runFolderOpen = false;
    bool runFolderCreated = false;
    int pictureNumber = 0;
    Diagnostics::Clock clock = nullptr;
};

// A local static is built on first use, so a call made during the start-up of another source file
// still finds a complete state.
State& TheState() {
    static State state;
    return state;
}

// The debug level a line of the severity needs.
int LevelNeeded(int severity) {
    switch (severity) {
    case 2:
        return 1;
    case 1:
        return 2;
    case 0:
        return 3;
    case 3:
        return 1024;
    default:
        return 4;
    }
}

Diagnostics::UtcTime SystemUtc() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    gmtime_r(&now.tv_sec, &parts);
    // tm counts years from 1900 and months from 0, hence the additions; the nanoseconds are cut
    // down to 0 to 999 milliseconds.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
            parts.tm_min,         parts.tm_sec,     static_cast<int>(now.tv_nsec / 1000000)};
}

std::string FormatInCLocale(const char* format, va_list arguments) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // uselocale switches the calling thread alone, so other threads keep their locale while a
    // number here gets a decimal point rather than a comma. The previous locale has to be restored
    // on the way out.
    const locale_t previous = uselocale(cLocale);
    // Formatting uses up an argument list, so the first attempt works on a copy and leaves the
    // original for a second one.
    va_list copy;
    va_copy(copy, arguments);
    char small[512];
    const int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    std::string text;
    // The length excludes the closing zero byte: 511 characters still fit in the buffer, while 512
    // take the second pass. A negative length, a formatting error, leaves the text empty.
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(length));
    } else if (length > 0) {
        // The extra character gives vsnprintf room for its closing zero byte, which the last
        // resize cuts off again.
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, arguments);
        text.resize(static_cast<std::size_t>(length));
    }
    uselocale(previous);
    return text;
}

void WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal is repeated and a partial one continues where it
        // stopped; after any other failure the rest of the bytes is dropped silently.
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return;
        done += static_cast<std::size_t>(wrote);
    }
}

// Writes one formatted line where the state sends lines of this severity; the lock is held.
void WriteLine(State& state, int severity, const std::string& message) {
    // Tested here as well as in Log, because WriteFormatted arrives without a check of its own.
    if (state.debugLevel < LevelNeeded(severity))
        return;
    // Control bytes and bytes of 0x80 and above as \xNN, so that a line is always plain text.
    const std::string line = HostText::escaped(message, false, false) + '\n';
    if (state.logToFile) {
        // Opened and closed for every line; a link at the log's name is not followed.
        const int fd = ::open(state.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            WriteAll(fd, line);
            ::close(fd);
        }
    }
    if (state.logToDebugOut)
        WriteAll(STDERR_FILENO, line);
}

// Declared separately because GCC does not accept the attribute on a definition; it lets the
// compiler check the arguments against the format.
void WriteFormatted(State& state, int severity, const char* format, ...) __attribute__((format(printf, 3, 4)));
void WriteFormatted(State& state, int severity, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string message = FormatInCLocale(format, arguments);
    va_end(arguments);
    WriteLine(state, severity, message);
}

// Reads the diagnostics values once per process; the lock is held.
void EnsureLoaded(State& state) {
    if (state.settingsLoaded)
        return;
    // Set before anything is read, so a key that cannot be opened is not tried again on every
    // call; the defaults, level 0 and no pictures, then stay until Reset.
    state.settingsLoaded = true;
    SettingsKey key;
    if (!key.Open(kTergumKeyPath))
        return;
    std::string text;
    if (key.ReadText("Debug", text)) {
        state.debugLevel = SettingText::ToInteger(text);
        state.logToFile = state.debugLevel > 0;
    }
    // Depends on Debug having been read first: with File alone the level is still 0 and the log
    // file stays off.
    if (key.ReadText("File", text)) {
        state.logFile = text;
        state.logToFile = state.debugLevel > 0;
    }
    // Pictures do not depend on the debug level, so they can be on while the log is silent.
    if (key.ReadText("DumpDir", text)) {
        state.dumpFolder = text;
        state.picturesEnabled = !text.empty();
    }
    // This adds a target but does not lower the gate: at level 0 no line passes, even with
    // DebugOut above 0.
    if (key.ReadText("DebugOut", text))
        state.logToDebugOut = SettingText::ToInteger(text) > 0;
    key.Close();
    // Reported last, when the level and the targets are known; WriteFormatted is used because the
    // lock is already held and the settings are in place.
    for (const std::string& problem : SettingsRegistry::Problems())
        WriteFormatted(state, 1, "Settings: %s", problem.c_str());
}

// False for a folder that already exists too, which is how OpenPictureFolder tells a new folder
// from one that was there before.
bool MakeFolder(const std::filesystem::path& folder) { return ::mkdir(folder.c_str(), 0700) == 0; }

} // namespace

void Diagnostics::Log(int severity, const char* format, ...) {
    State& state = TheState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    EnsureLoaded(state);
    // Tested before formatting, so a line that would go nowhere costs no formatting.
    if (state.debugLevel < LevelNeeded(severity) || (!state.logToFile && !state.logToDebugOut))
        return;
    va_list arguments;
    va_start(arguments, format);
    const std::string message = FormatInCLocale(format, arguments);
    va_end(arguments);
    WriteLine(state, severity, message);
}

bool Diagnostics::Passes(int severity) {
    State& state = TheState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    EnsureLoaded(state);
    return state.debugLevel >= LevelNeeded(severity) && (state.logToFile || state.logToDebugOut);
}

bool Diagnostics::PicturesEnabled() {
    State& state = TheState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    EnsureLoaded(state);
    return state.picturesEnabled;
}

void Diagnostics::OpenPictureFolder(const char* prefix) {
    State& state = TheState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    EnsureLoaded(state);
    if (!state.picturesEnabled)
        return;
    const UtcTime t = state.clock != nullptr ? state.clock() : SystemUtc();
    // Without padding, different times can share a name: month 1, day 11 and month 11, day 1 both
    // give "111". The suffixes below keep such runs apart, as they do runs within the same
    // millisecond.
    const std::string name = std::string(prefix) + std::to_string(t.year) + std::to_string(t.month) +
                             std::to_string(t.day) + std::to_string(t.hour) + std::to_string(t.minute) +
                             std::to_string(t.second) + std::to_string(t.millisecond);
    MakeFolder(state.dumpFolder); // one level; an existing folder is fine
    std::string tried = name;
    bool created = MakeFolder(state.dumpFolder / tried);
    for (int suffix = 0; !created && suffix < kRunFolderSuffixes; ++suffix) {
        tried = name + "_" + std::to_string(suffix);
        created = MakeFolder(state.dumpFolder / tried);
    }
    state.runFolderName = tried;
    // Marked open even when no folder could be made: open without created is what makes
    // SavePicture skip the run's pictures instead of dropping them into the dump folder.
    state.runFolderOpen = true;
    state.runFolderCreated = created;
    state.pictureNumber = 0;
    if (!created) {
        WriteFormatted(state, 2, "No picture folder %s can be created in %s; this run writes no pictures",
                       name.c_str(), state.dumpFolder.c_str());
    }
}

void Diagnostics::SavePicture(const RgbRaster& picture, const char* name) {
    State& state = TheState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    EnsureLoaded(state);
    if (!state.picturesEnabled)
        return;
    const int number = state.pictureNumber++;
    if (state.runFolderOpen && !state.runFolderCreated)
        return; // its folder could not be made, and a folder that is not ours is never written into
    std::filesystem::path path = state.dumpFolder;
    if (state.runFolderOpen)
        path /= state.runFolderName;
    path /= std::to_string(number) + "_" + name + ".png";
    WriteFormatted(state, 2, "Image Dumped in %s", path.c_str());
    if (!PngFile::Write(picture, path))
        WriteFormatted(state, 2, "Image could not be written to %s", path.c_str());
}

// Clearing settingsLoaded makes the next log or picture call read the key again. The clock is not
// touched, so a test clock survives a reset.
void Diagnostics::Reset() {
    State& state = TheState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.logFile = kDefaultLogFile;
    state.settingsLoaded = false;
    state.debugLevel = 0;
    state.logToFile = false;
    state.logToDebugOut = false;
    state.picturesEnabled = false;
    state.dumpFolder.clear();
    state.runFolderName.clear();
    state.runFolderOpen = false;
    state.runFolderCreated = false;
    state.pictureNumber = 0;
}

void Diagnostics::SetClockForTesting(Clock clock) {
    State& state = TheState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.clock = clock;
}

// Does not load the settings, so the path is empty until a log or picture call has read DumpDir.
std::filesystem::path Diagnostics::RunFolderForTesting() {
    State& state = TheState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.runFolderOpen ? state.dumpFolder / state.runFolderName : state.dumpFolder;
}

int Diagnostics::PictureNumberForTesting() {
    State& state = TheState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.pictureNumber;
}

} // namespace tergum
