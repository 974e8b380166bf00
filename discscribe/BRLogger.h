#pragma once

// The burner's log: each line goes to the static method of its level of the Java class
// com/quorin/dicomdir/NativeLogger. Lines are formatted with printf conventions and cut at 511 characters;
// bytes outside printable ASCII are shown as \xNN, so that every line is valid text for Java. Debug lines are
// sent only when the Java class's isDebugLogEnabled answered true when the library loaded.
class BRLogger {
public:
    void fatal(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void info(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void debug(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Sends one line; a failure is written to standard output and the line is dropped.
    static void LogToJava(const char* level, const char* text);

    // Reads the debug switch from Java (once, when the library loads) and whether it is on.
    static void ReadDebugSwitch();
    static bool isDebugEnabled();
};

// The process-wide logger.
BRLogger& TheBRLogger();
