package com.quorin.dicomdir;

import java.util.ArrayList;
import java.util.List;

/** A stand-in for the viewer's burner logger that records every line, with a debug switch tests set. */
public final class NativeLogger {
    private static final List<String> LINES = new ArrayList<>();
    private static volatile boolean debugEnabled;

    private NativeLogger() {}

    public static void setDebugLogEnabled(boolean enabled) { debugEnabled = enabled; }

    public static boolean isDebugLogEnabled() { return debugEnabled; }

    /** The lines recorded since the last call, as "level: text", which are then forgotten. */
    public static synchronized String[] take() {
        String[] lines = LINES.toArray(new String[0]);
        LINES.clear();
        return lines;
    }

    private static synchronized void record(String level, String text) { LINES.add(level + ": " + text); }

    public static void fatal(String text) { record("fatal", text); }

    public static void error(String text) { record("error", text); }

    public static void warn(String text) { record("warn", text); }

    public static void info(String text) { record("info", text); }

    public static void debug(String text) { record("debug", text); }
}
