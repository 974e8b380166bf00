#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rastro/base/QNLog.h"
#include "rastro/image/QNImage.h"
#include "rastro/image/QNProcessor.h"

// The renderer's log lines, recorded in the process instead of going to Java.
struct LogLine {
    int level;
    std::string text;
    bool operator==(const LogLine& other) const { return level == other.level && text == other.text; }
};

inline std::ostream& operator<<(std::ostream& out, const LogLine& line) {
    return out << "[" << line.level << "] " << line.text;
}

class LogRecording {
public:
    LogRecording() { QNLog::setRecorder(&LogRecording::record); take(); }
    ~LogRecording() { QNLog::setRecorder(nullptr); }

    // The lines recorded so far, which are then forgotten.
    static std::vector<LogLine> take() {
        std::lock_guard<std::mutex> hold(lock());
        std::vector<LogLine> taken;
        taken.swap(lines());
        return taken;
    }

private:
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static std::vector<LogLine>& lines() {
        static std::vector<LogLine> l;
        return l;
    }
    static void record(int level, const char* line) {
        std::lock_guard<std::mutex> hold(lock());
        lines().push_back({level, line});
    }
};

// A fixture that records every log line and checks that a test leaves none unexamined only where it says so.
class RecordedLogTest : public ::testing::Test {
protected:
    LogRecording itsLog;

    std::vector<LogLine> lines() { return LogRecording::take(); }
    // Exactly one line was logged, this one.
    void expectOnly(int level, const std::string& text) {
        std::vector<LogLine> taken = lines();
        ASSERT_EQ(taken.size(), 1u) << (taken.empty() ? std::string("no line") : taken[0].text);
        EXPECT_EQ(taken[0], (LogLine{level, text}));
    }
    void expectNone() {
        std::vector<LogLine> taken = lines();
        EXPECT_TRUE(taken.empty()) << taken.size() << " lines, first: " << (taken.empty() ? "" : taken[0].text);
    }
};

using ImagePtr = std::unique_ptr<QNImage>;

// An image made by the facade, filled by a function of (x, y).
template <class T, class F> ImagePtr MakeImage(int width, int height, QNCOLORMODEL model, bool isSigned, F value) {
    ImagePtr image(QNProcessor::create(width, height, model, isSigned));
    for (int y = 0; y < height; ++y) {
        T* row = reinterpret_cast<T*>(static_cast<char*>(image->getData()) + static_cast<std::ptrdiff_t>(y) * image->getStepBytes());
        for (int x = 0; x < width; ++x)
            row[x] = static_cast<T>(value(x, y));
    }
    return image;
}

template <class T> T PixelAt(const QNImage& image, int x, int y) {
    return reinterpret_cast<const T*>(static_cast<const char*>(image.getData()) +
                                      static_cast<std::ptrdiff_t>(y) * image.getStepBytes())[x];
}
