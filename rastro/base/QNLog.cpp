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
    char line[kBufferSize];
    QNFormat::print(line, sizeof line, "%s::%s", className ? className : "", text);
    writeText(level, line);
}

void QNLog::writeText(int level, const char* text, JNIEnv* env) {
    if (Recorder recorder = gRecorder.load(std::memory_order_acquire))
        recorder(level, text ? text : "");
    else
        LogMessageToJava(env, LogLevelName(level), text ? text : "");
}

void QNLog::write(int level, const char* className, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vwrite(level, className, format, arguments);
    va_end(arguments);
}

void QNLog::setRecorder(Recorder recorder) { gRecorder.store(recorder, std::memory_order_release); }
