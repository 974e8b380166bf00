package com.quorin.nativelogger;

import java.util.ArrayList;
import java.util.List;

/**
 * Test stand-in for the viewer's logger that the native libraries log to: records every line with its level,
 * whether it came with a throwable (and which), and the thread it arrived on. It has both forms of each
 * level method, (String) and (String, Throwable).
 */
public final class NativeLogger {
    /** One line as it arrived. */
    public record Line(String level, String text, boolean withThrowable, Throwable thrown, String thread) {}

    private static final List<Line> LINES = new ArrayList<>();
    private static RuntimeException failure;

    private NativeLogger() {}

    public static void info(String text) { record("info", text, false, null); }
    public static void debug(String text) { record("debug", text, false, null); }
    public static void warn(String text) { record("warn", text, false, null); }
    public static void error(String text) { record("error", text, false, null); }
    public static void fatal(String text) { record("fatal", text, false, null); }

    public static void info(String text, Throwable thrown) { record("info", text, true, thrown); }
    public static void debug(String text, Throwable thrown) { record("debug", text, true, thrown); }
    public static void warn(String text, Throwable thrown) { record("warn", text, true, thrown); }
    public static void error(String text, Throwable thrown) { record("error", text, true, thrown); }
    public static void fatal(String text, Throwable thrown) { record("fatal", text, true, thrown); }

    /** The lines recorded so far, which are then forgotten. */
    public static synchronized List<Line> take() {
        List<Line> taken = new ArrayList<>(LINES);
        LINES.clear();
        return taken;
    }

    /** The one line recorded since the last take, which is then forgotten; fails unless exactly one was. */
    public static synchronized Line takeOnly() {
        List<Line> taken = take();
        if (taken.size() != 1) {
            throw new IllegalStateException("expected exactly one line, got " + taken);
        }
        return taken.get(0);
    }

    /** The next line is recorded and then answered by throwing the exception. */
    public static synchronized void failNextWith(RuntimeException exception) { failure = exception; }

    private static synchronized void record(String level, String text, boolean withThrowable, Throwable thrown) {
        LINES.add(new Line(level, text, withThrowable, thrown, Thread.currentThread().getName()));
        RuntimeException toThrow = failure;
        failure = null;
        if (toThrow != null) {
            throw toThrow;
        }
    }
}
