// The log bridge in a plain program: no Java VM in the process, so every line is dropped and every call
// returns normally.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <thread>

#include "mediaindex/logbridge/NativeLogBridge.h"

namespace {

// Runs the bridge's logging functions with ordinary, null and unusual arguments, first on the
// test's own thread and then on a new one. There is no output to compare: the check is that
// control comes back, so a crash, a hang or an escaping exception is what fails. The mapping of
// level numbers is tested by itself, as it gives the same names with or without a VM.
void CallEveryFunction() {
    LogMessageToJava(nullptr, "info", "message");
    LogMessageToJava(nullptr, nullptr, "no level");
    LogMessageToJava(nullptr, "info", nullptr);
    LogThrowableToJava(nullptr, "error", "throwable", nullptr);
    // The wrappers pick one overload of each name, and the unary plus turns them into plain
    // function pointers, giving the list a single element type.
    for (auto log : {+[](const char* t) { LogInfo(t); }, +[](const char* t) { LogDebug(t); },
                     +[](const char* t) { LogWarn(t); }, +[](const char* t) { LogError(t); },
                     +[](const char* t) { LogFatal(t); }})
        log("text only");
    JNIEnv* noEnvironment = nullptr;
    LogInfo("with environment", noEnvironment);
    LogDebug("with environment", noEnvironment);
    LogWarn("with environment", noEnvironment);
    LogError("with environment", noEnvironment);
    LogFatal("with environment", noEnvironment);
    LogInfo("with throwable", nullptr, noEnvironment);
    LogDebug("with throwable", nullptr, noEnvironment);
    LogWarn("with throwable", nullptr, noEnvironment);
    LogError("with throwable", nullptr, noEnvironment);
    LogFatal("with throwable", nullptr, noEnvironment);
    for (int level : {0, 1, 2, 3, 4, 9, -1})
        LogFormatted(level, "level %d: %s", level, "formatted");
    LogFormatted(0, "%s", std::string(2000, 'x').c_str());
    LogFormatted(0, "unknown conversion %f", 1.5);
    LogFormatted(0, nullptr);
}

TEST(LogBridgeWithoutVM, EveryFunctionReturnsNormally) {
    // Looks through the libraries already loaded; with a VM among them the calls below would not
    // test the case without one.
    ASSERT_EQ(dlsym(RTLD_DEFAULT, "JNI_GetCreatedJavaVMs"), nullptr) << "a Java VM library is in this process";
    CallEveryFunction();
    std::thread(CallEveryFunction).join();
}

TEST(LogBridgeWithoutVM, LevelNumbersMapToLevelNames) {
    const struct {
        int number;
        const char* name;
    } cases[] = {{0, "info"}, {1, "warn"}, {2, "error"}, {3, "fatal"}, {4, "debug"}, {5, "fatal"}, {9, "fatal"}, {-1, "fatal"}};
    for (const auto& c : cases)
        EXPECT_STREQ(LogLevelName(c.number), c.name) << c.number;
}

} // namespace
