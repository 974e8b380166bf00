/*
 * Formats a log line in two passes over stack buffers, then gives it to one destination: the
 * recorder held in a process-wide atomic, or the Java bridge while that is null.
 */
#include "rastro/base/QNLog.h"

#include <atomic>

#include "mediaindex/logbridge/NativeLogBridge.h"
#include "rastro/base/QNFormat.h"

namespace {

std::atomic<QNLog::Recorder> gRecorder{nullptr};

} // namespace

void QNLog::vwrite(int level, const char* className, const char* format, va_list arguments) {
    char text[kBufferSize];
    QNFormat::vprint(text, sizeof text, format, arguments);
    // The prefix takes room from the text: after a 10-character class name and "::", at most 511 -
    // 12 = 499 characters of it fit.
    char line[kBufferSize];
    QNFormat::print(line, sizeof line, "%s::%s", className ? className : "", text);
    writeLine(level, line);
}

void QNLog::writeLine(int level, const char* line, JNIEnv* env) {
    // Loaded once into a local, so a concurrent setRecorder(nullptr) cannot clear the pointer
    // between the test and the call.
    if (Recorder recorder = gRecorder.load(std::memory_order_acquire))
        recorder(level, line ? line : "");
    else
        LogMessageToJava(env, LogLevelName(level), line ? line : "");
}

void QNLog::write(int level, const char* className, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vwrite(level, className, format, arguments);
    va_end(arguments);
}

void QNLog::setRecorder(Recorder recorder) { gRecorder.store(recorder, std::memory_order_release); }
