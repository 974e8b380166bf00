#pragma once

#include <jni.h>

#include <cstdarg>
#include <cstddef>

// Writes the renderer's log lines: the text is formatted once under the C locale into a buffer of 512
// characters, joined with the writing class's name as "<class>::<text>" (again at most 511 characters;
// longer lines are cut) and handed to the native-to-Java log bridge at the level's method (0 info,
// 1 warn, 2 error, 3 fatal, 4 debug). A percent sign in the formatted text or in the class name is text,
// never a directive. Logging never fails toward its caller: without a Java VM the line is dropped.
class QNLog {
public:
    static constexpr std::size_t kBufferSize = 512;

    static void vwrite(int level, const char* className, const char* format, va_list arguments);
    static void write(int level, const char* className, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Hands a whole line, as it stands and of any length, to the bridge at the level (no class name, no
    // formatting): for the lines that are written without an object. The bridge calls Java through the
    // caller's environment when it gives one (null: the bridge finds the thread's own).
    static void writeLine(int level, const char* line, JNIEnv* env = nullptr);

    // Tests: every line goes to the recorder (level, whole line) instead of Java; null restores Java.
    using Recorder = void (*)(int level, const char* line);
    static void setRecorder(Recorder recorder);
};
