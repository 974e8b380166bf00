package com.quorin.nativelogger;

/** Drives the native-to-Java log bridge from Java: each native calls the bridge as a library would. */
public final class LogBridgeProbe {
    static {
        System.loadLibrary("LogBridgeProbe");
    }

    /** The forms of the level functions: (text, environment), (text, throwable, environment), (text). */
    public static final int WITH_ENVIRONMENT = 0;
    public static final int WITH_THROWABLE = 1;
    public static final int TEXT_ONLY = 2;

    private LogBridgeProbe() {}

    /** LogMessageToJava with the caller's environment or none. */
    public static native void message(String level, String text, boolean withEnvironment);

    /** LogThrowableToJava with the caller's environment or none. */
    public static native void throwable(String level, String text, Throwable thrown, boolean withEnvironment);

    /** One of LogInfo, LogDebug, LogWarn, LogError, LogFatal (function 0 to 4, in that order) in one of the three forms. */
    public static native void levelFunction(int function, int form, String text, Throwable thrown);

    /** LogFormatted(level, "%s", text). */
    public static native void formatted(int level, String text);

    /** LogFormatted with a fixed set of formats and arguments; returns what each line must read. */
    public static native String[] formattedSamples();

    /** The bytes (up to the first 0) as the text of LogInfo, or of LogFormatted(0, "%s", ...). */
    public static native void bytes(byte[] text, boolean formatted);

    /** Raises a RuntimeException with the message, then logs the text at info (with or without the environment). */
    public static native void throwThenLog(String message, String text, boolean withEnvironment);

    /** Logs the text at info and answers whether a Java exception is pending afterwards (it is then cleared). */
    public static native boolean logAndReportPending(String text);

    /** A native thread with no environment logs the text at warn; returns when the thread has ended. */
    public static native void logFromNativeThread(String text);

    /**
     * Starts a native thread that logs the first text at warn, waits, logs the second and ends; returns once the
     * first line is logged, while the thread still runs.
     */
    public static native void startNativeThread(String first, String second, int pauseMillis);
}
