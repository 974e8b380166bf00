package com.quorin.util;

/** The environment variables of the viewer's own process. */
public final class Hostvars {
    static {
        System.loadLibrary("Hostvars");
    }

    private Hostvars() {}

    /**
     * Sets a variable from "NAME=VALUE" (the value may itself hold "="), or removes it with "NAME=". Answers 0
     * when it was done, -1 when the system refused; null and a text without "=" change nothing and answer 0.
     */
    public static native int putEnv(String assignment);

    /** The variable's value, or null when the name is null or the variable is unset. */
    public static native String getEnv(String name);
}
