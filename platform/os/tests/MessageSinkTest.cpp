/*
 * Checks that a shown message goes both to standard error and to an installed hook, and that the
 * first of these can be switched off alone. The hook and the switch are process-wide, so each test
 * puts them back before it ends. The recorded messages live in one global list, which each test
 * clears first.
 */
#include "platform/os/MessageSink.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Has no lock of its own: the threaded test relies on show() running the hook for one message at a
// time.
std::vector<MessageSink::Message> gSeen;

void Record(const MessageSink::Message& message) { gSeen.push_back(message); }

TEST(MessageSinkTest, MessagesReachStandardErrorAndTheHook) {
    gSeen.clear();
    MessageSink::Hook previous = MessageSink::setHook(&Record);
    testing::internal::CaptureStderr();
    MessageSink::show("Fatal Error", "Something failed.\nError Code : X.", MessageSink::Icon::Error);
    // Null caption and text are taken as empty strings, which gives the output line "[] ".
    MessageSink::show(nullptr, nullptr, MessageSink::Icon::Information);
    const std::string written = testing::internal::GetCapturedStderr();
    // setHook() returns the hook it replaces, so this line restores the old one and also proves
    // that Record was still installed.
    EXPECT_EQ(MessageSink::setHook(previous), &Record);

    EXPECT_EQ(written, "[Fatal Error] Something failed.\nError Code : X.\n[] \n");
    // Fatal on failure, so the indexing below never goes past the end of the list.
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[0].caption, "Fatal Error");
    EXPECT_EQ(gSeen[0].text, "Something failed.\nError Code : X.");
    EXPECT_EQ(gSeen[0].icon, MessageSink::Icon::Error);
    EXPECT_EQ(gSeen[1].caption, "");
    EXPECT_EQ(gSeen[1].text, "");
}

TEST(MessageSinkTest, QuietSinkStillFeedsTheHookFromManyThreads) {
    gSeen.clear();
    MessageSink::setStandardError(false);
    MessageSink::Hook previous = MessageSink::setHook(&Record);
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i)
                MessageSink::show("c", "t", MessageSink::Icon::Warning);
        });
    // The list may be read only once each thread has finished adding to it.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    MessageSink::setHook(previous);
    MessageSink::setStandardError(true);
    EXPECT_EQ(gSeen.size(), 800u);
}

} // namespace
