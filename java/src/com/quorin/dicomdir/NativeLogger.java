package com.quorin.dicomdir;

import java.util.logging.Level;
import java.util.logging.Logger;

/**
 * The log of the disc burner's native library: each line arrives at the method of its level and goes to the
 * viewer's logger {@code com.quorin.dicomdir.NativeBurner} (fatal and error as SEVERE, warn as WARNING, info as
 * INFO, debug as FINE). The library asks {@link #isDebugLogEnabled} once, when it loads, whether to send its
 * debug lines at all.
 */
public final class NativeLogger {
    private static final Logger LOGGER = Logger.getLogger("com.quorin.dicomdir.NativeBurner");

    private NativeLogger() {}

    public static boolean isDebugLogEnabled() { return LOGGER.isLoggable(Level.FINE); }

    public static void fatal(String text) { LOGGER.log(Level.SEVERE, text); }

    public static void error(String text) { LOGGER.log(Level.SEVERE, text); }

    public static void warn(String text) { LOGGER.log(Level.WARNING, text); }

    public static void info(String text) { LOGGER.log(Level.INFO, text); }

    public static void debug(String text) { LOGGER.log(Level.FINE, text); }
}
