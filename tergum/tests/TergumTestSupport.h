#pragma once

// Helpers of the detector's unit tests: temporary folders, settings files put in place as the library
// finds them when it loads, and PNG pictures read back with libpng.

#include <png.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tergum/diagnostics/Diagnostics.h"
#include "tergum/interface/Tergum.h"
#include "tergum/library/TergumLibrary.h"
#include "tergum/registry/SettingsRegistry.h"
#include "tergum/registry/SettingsStore.h"
#include "tergum/settings/Settings.h"

namespace tergum_test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tergum-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Writes the settings file, names it in the environment and loads the library's state again, as a
// process that loads the library with that file would.
inline void LoadWithSettingsFile(const std::filesystem::path& file, const std::string& text) {
    WriteFile(file, text);
    setenv(tergum::SettingsRegistry::kFileVariable, file.c_str(), 1);
    tergum::TergumLibrary::Load();
}

// The library's state in a process without a settings file.
inline void LoadWithoutSettings() {
    unsetenv(tergum::SettingsRegistry::kFileVariable);
    tergum::TergumLibrary::Load();
}

// An in-memory settings store parsed from the text of a settings file, put in place as a process
// that loads the library with that file would see it (diagnostics state reset, the key opened).
inline void LoadWithSettings(const std::string& text) {
    tergum::SettingsRegistry::Install(tergum::SettingsStore::Parse(text, nullptr));
    tergum::Diagnostics::Reset();
    tergum::Settings::OpenKey();
}

// Puts the whole process in a locale whose decimal separator is a comma, as a Java VM may; the
// locale is built once into the build tree when the system has none. False when none can be had.
inline bool UseCommaLocale() {
    auto usable = [](const char* name) {
        return std::setlocale(LC_ALL, name) != nullptr && std::string(std::localeconv()->decimal_point) == ",";
    };
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        if (usable(name))
            return true;
    }
    const std::filesystem::path built = std::filesystem::path(QN_BINARY_DIR) / "tergum-test-locale";
    if (!std::filesystem::exists(built / "de_DE.UTF-8")) {
        std::string scratch = built.string() + ".XXXXXX";
        if (::mkdtemp(scratch.data()) == nullptr)
            return false;
        const std::string command = "localedef -i de_DE -f UTF-8 '" + scratch + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) == -1)
            return false;
        std::error_code ignored;
        std::filesystem::rename(scratch, built, ignored); // another test process may have been first
        std::filesystem::remove_all(scratch, ignored);
    }
    setenv("LOCPATH", built.c_str(), 1);
    return usable("de_DE.UTF-8");
}

// Runs work on a thread with a stack of 320 KiB, as small as the Java threads the detector runs on may
// have; false when no such thread could be started.
inline bool RunOnJavaSizedStack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    bool started = pthread_attr_setstacksize(&attributes, 320 * 1024) == 0;
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    started = started && pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)) == 0;
    if (started)
        pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return started;
}

// An input record over the caller's pixels, without padding.
inline TgmImage ImageRecord(int nx, int ny, std::vector<std::uint16_t>& pixels, int pixelType = TgmUnsigned16,
                            int photoInterpretation = TgmMonochrome2) {
    TgmImage image{};
    image.nx = nx;
    image.ny = ny;
    image.pixelType = pixelType;
    image.pixelData = pixels.data();
    image.photoInterpretation = photoInterpretation;
    return image;
}

inline unsigned Mode(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 07777u;
}

// A PNG file decoded as 8-bit RGB by libpng; empty when it cannot be read.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;

    std::uint8_t Channel(int x, int y, int channel) const {
        return bytes[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3u +
                     static_cast<std::size_t>(channel)];
    }
};

inline RgbPicture ReadPng(const std::filesystem::path& path) {
    RgbPicture picture;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&image);
        return picture;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.bytes = std::move(bytes);
    return picture;
}

} // namespace tergum_test
