#pragma once

#include <cstddef>
#include <string>

// Where messages meant for the user's eyes go: the stand-in for message boxes. There is never a window and
// never a wait for an answer. Each message is written to standard error as one block,
//   "[<caption>] <text>" followed by a line break,
// and handed to the capture hook when one is set, so that tests can see exactly what the user would have
// been shown. Thread-safe; the hook is called under the sink's lock, one message at a time.
class MessageSink {
public:
    enum class Icon { Error, Warning, Information };

    // What a capture hook receives.
    struct Message {
        std::string caption;
        std::string text;
        Icon icon;
    };
    using Hook = void (*)(const Message& message);

    // Shows the message: standard error, then the hook. A null caption or text is shown as empty.
    static void show(const char* caption, const char* text, Icon icon);
    // The fatal-error box of the JNI libraries, with the error icon: "Fatal exception has occurred and the user
    // should relaunch the application.\nError Code : <code>." built in a buffer of the given size (cut to fit).
    static void showFatalError(const char* caption, const char* errorCode, std::size_t bufferSize);
    // Sets the capture hook (null: none) and answers the previous one.
    static Hook setHook(Hook hook);
    // Whether standard error receives the messages (on by default; tests that capture turn it off).
    static void setStandardError(bool enabled);
};
