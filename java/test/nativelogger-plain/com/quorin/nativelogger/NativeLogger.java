package com.quorin.nativelogger;

import java.util.ArrayList;
import java.util.List;

/**
 * Test stand-in for a logger that has only the (String) form of each level method: the natives' throwable
 * forms find no method to call. Records lines as the full stand-in does.
 */
public final class NativeLogger {
    /** One line as it arrived. */
    public record Line(String level, String text, boolean withThrowable, Throwable thrown, String thread) {}

    private static final List<Line> LINES = new ArrayList<>();

    private NativeLogger() {}

    public static void info(String text) { record("info", text); }
    public static void debug(String text) { record("debug", text); }
    public static void warn(String text) { record("warn", text); }
    public static void error(String text) { record("error", text); }
    public static void fatal(String text) { record("fatal", text); }

    /** The lines recorded so far, which are then forgotten. */
    public static synchronized List<Line> take() {
        List<Line> taken = new ArrayList<>(LINES);
        LINES.clear();
        return taken;
    }

    private static synchronized void record(String level, String text) {
        LINES.add(new Line(level, text, false, null, Thread.currentThread().getName()));
    }
}
