/*
 * Sends messages to standard error and to an optional callback. One process-wide lock guards the
 * hook and the output switch, and show() keeps it through both deliveries, so messages do not
 * interleave and a change of hook waits for the message in progress.
 */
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
    // The lock is not recursive, so a hook must not call back into MessageSink.
    if (gHook)
        gHook(message);
}

void MessageSink::showFatalError(const char* caption, const char* errorCode, std::size_t bufferSize) {
    // At least one byte, for the terminator. A bufferSize of 10 leaves the nine characters "Fatal
    // exc".
    std::string text(bufferSize ? bufferSize : 1, '\0');
    std::snprintf(text.data(), text.size(),
                  "Fatal exception has occurred and the user should relaunch the application.\nError Code : %s.",
                  errorCode ? errorCode : "");
    text.resize(std::char_traits<char>::length(text.c_str()));
    show(caption, text.c_str(), Icon::Error);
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
