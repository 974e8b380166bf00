package com.quorin.renderer;

/** Drives the renderer's classes from Java: each native calls them as the renderer's natives do. */
public final class RastroProbe {
    static {
        System.loadLibrary("RastroProbe");
    }

    private RastroProbe() {}

    /** An object named className logs "probe : " + text at the level (0 info, 1 warning, 2 error, 3 fatal, 4 debug). */
    public static native void log(String className, int level, String text);

    /** Logs an error naming the file, as a failed save does. */
    public static native void logFileName(String fileName);

    /** Logs the scale with "%f". */
    public static native void logScale(double scale);

    /** The value printed with "%.1f" under the process's own C locale, as plain C code would print it. */
    public static native String processLocaleNumber(double value);

    /** The message of a renderer exception made from a text, a class and a method. */
    public static native String exceptionText(String message, String className, String method);

    /** Makes (and frees) an image through the imaging facade; the exception's message when it is refused, else null. */
    public static native String createImage(int width, int height, int colorModel);

    /** Runs the mouse hook's message loop on the calling thread until unRegisterMouseHook. */
    public static native void registerMouseHookAndMonitor();

    public static native int unRegisterMouseHook();

    public static native int installedHookCount();

    /** A wheel turn at the point, handed to the hook; true when it went on to the system. */
    public static native boolean injectWheel(int x, int y);

    public static native boolean exitWindowsEx(int flags, int reason);

    /**
     * Fills the renderer's cache of the viewer's annotation classes, as initRenderer does: the number of slots
     * filled. The renderer's exception for a missing class arrives as a RuntimeException with its text, unless
     * Java's own error for the class is pending.
     */
    public static native int cacheJavaIDs();

    /** What a getter without arguments returns, looked up by name in the object's class as the renderer does. */
    public static native int callIntMethod(Object object, String method);

    /** The bytes of the text the renderer makes of a Java string (of any object: an empty text if it is none). */
    public static native byte[] textBytes(Object text);

    /** Hands the bytes as a text to a setter of one String argument, as the renderer fills Java objects. */
    public static native void callStringSetter(Object object, String method, byte[] text);

    /** The three glasses as the renderer reads them, one line each, "none" for a glass it does not read. */
    public static native String describeGlasses(Object magnifyGlass, Object hotLight, Object binocular, Object overlay);
}
