#pragma once

// What the message sink shows, captured in place of standard error while a capture lives (one at a time).

#include <vector>

#include "platform/os/MessageSink.h"

namespace test_support {

class MessageCapture {
public:
    MessageCapture() {
        Boxes().clear();
        itsPreviousHook = MessageSink::setHook(&Record);
        MessageSink::setStandardError(false);
    }
    ~MessageCapture() {
        MessageSink::setStandardError(true);
        MessageSink::setHook(itsPreviousHook);
    }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    // The messages shown since the capture began (or since the test cleared them).
    static std::vector<MessageSink::Message>& Boxes() {
        static std::vector<MessageSink::Message> boxes;
        return boxes;
    }

private:
    static void Record(const MessageSink::Message& message) { Boxes().push_back(message); }
    MessageSink::Hook itsPreviousHook = nullptr;
};

} // namespace test_support
