#include "platform/os/MessageSink.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex& SinkLock() {
    static std::mutex* lock = new std::mutex(); // never destroyed: messages may come during unload
    return *lock;
}

MessageSink::Hook gHook = nullptr;
bool gStandardError = true;

} // namespace

void MessageSink::show(const char* caption, const char* text, Icon icon) {
    Message message{caption ? caption : "", text ? text : "", icon};
    std::lock_guard<std::mutex> hold(SinkLock());
    if (gStandardError) {
        std::string block = "[" + message.caption + "] " + message.text + "\n";
        std::fwrite(block.data(), 1, block.size(), stderr);
        std::fflush(stderr);
    }
    if (gHook)
        gHook(message);
}

MessageSink::Hook MessageSink::setHook(Hook hook) {
    std::lock_guard<std::mutex> hold(SinkLock());
    Hook previous = gHook;
    gHook = hook;
    return previous;
}

void MessageSink::setStandardError(bool enabled) {
    std::lock_guard<std::mutex> hold(SinkLock());
    gStandardError = enabled;
}
