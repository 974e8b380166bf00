#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <string>
#include <vector>

// Tests of native code on a real Java VM inside the test program. The VM is started once per program, at the
// first test that needs it, with -Xcheck:jni and the program's class path (the jars that qn_jvm_gtest names;
// each class-path variant is a program of its own). Every test runs in a JNI local frame of its own and
// fails when it ends with a Java exception pending or when the VM reported a JNI misuse during it.
//
// The VM's messages go to the test's standard error as well. JNI libraries the test loads and the renderer's
// log bridge find the VM as they would in a Java process; log lines reach the NativeLogger stand-in when its
// jar is on the class path (takeLogLines).
class JvmTest : public ::testing::Test {
public:
    // A line the NativeLogger stand-in recorded: its level ("info", "warn" ...) and text.
    struct LogLine {
        std::string level;
        std::string text;
        bool operator==(const LogLine& other) const { return level == other.level && text == other.text; }
    };

    // The main thread's environment; the VM is started on first use (null when it cannot be).
    static JNIEnv* env();

protected:
    void SetUp() override;
    void TearDown() override;

    // A class on the class path as a local reference; the test fails when it is missing.
    jclass findClass(const char* name);
    // A static method's object result as a local reference (null result allowed); the test fails when the
    // method is missing or throws.
    jobject callStatic(const char* className, const char* method, const char* signature, ...);
    jstring newString(const char* modifiedUtf8);
    // The Java string's characters as UTF-16 code units; "" for null.
    std::u16string javaChars(jstring text);

    // The class name of the pending Java exception ("java.lang.NoSuchMethodError"), which is cleared; ""
    // when none is pending.
    std::string takeException();
    // The pending Java exception as its toString() ("com.quorin.dicomdir.BurnerException: message"), which is
    // cleared; "" when none is pending.
    std::string takeThrown();

    // The lines the NativeLogger stand-in recorded since the last call, which it then forgets.
    std::vector<LogLine> takeLogLines();

    // What the VM wrote since the test began.
    static std::string vmOutput();
};

inline std::ostream& operator<<(std::ostream& out, const JvmTest::LogLine& line) {
    return out << "[" << line.level << "] " << line.text;
}
