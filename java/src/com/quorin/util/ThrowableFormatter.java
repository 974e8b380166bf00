package com.quorin.util;

/** Formats a throwable with its causes as one text, for messages that cross into native code. */
public final class ThrowableFormatter {
    private ThrowableFormatter() {}

    /** "Type: message", then "\nCaused by: Type: message" for each cause. */
    public static String formatThrowableChain(Throwable throwable) {
        StringBuilder text = new StringBuilder();
        Throwable current = throwable;
        int depth = 0;
        while (current != null && depth < 32) {
            if (depth > 0) {
                text.append("\nCaused by: ");
            }
            text.append(current.getClass().getName());
            if (current.getMessage() != null) {
                text.append(": ").append(current.getMessage());
            }
            current = current.getCause() == current ? null : current.getCause();
            ++depth;
        }
        return text.toString();
    }
}
