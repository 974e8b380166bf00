package com.quorin.util;

/**
 * Where the user's and the machine's folders are, and what kind of system the viewer runs on. Every answer
 * is computed afresh; a folder or value that cannot be found is null, and nothing throws.
 */
public final class Folderscout {
    static {
        System.loadLibrary("Folderscout");
    }

    private Folderscout() {}

    /** The user's roaming settings folder (created when missing). */
    public static native String getUserSpecificRoamingSettingsPath();

    /** The user's local settings folder (created when missing). */
    public static native String getUserSpecificLocalSettingsPath();

    /** The user's low-integrity local settings folder (created when missing). */
    public static native String getUserSpecificLocalLowSettingsPath();

    /** The settings folder shared by all users (created when missing). */
    public static native String getSharedLocalSettingsPath();

    /** The user's documents folder (created when missing). */
    public static native String getUserSpecificDocumentPath();

    /** The documents folder shared by all users (created when missing). */
    public static native String getSharedLocalDocumentPath();

    /** The value of the environment variable USER_JPI_PROFILE, null when it is unset. */
    public static native String getUserJpiProfilePath();

    /** The program folder (created when missing). */
    public static native String getProgramFilesPath();

    /** The folder of 32-bit programs (created when missing). */
    public static native String getX86ProgramFilesPath();

    /** The folder of 64-bit programs (created when missing). */
    public static native String getX64ProgramFilesPath();

    /** Whether the process is a 32-bit program on a 64-bit system. */
    public static native boolean isWow64Process();

    /** Whether the system is a 64-bit one. */
    public static native boolean is64BitOS();

    /** Whether one of the Visual Studio 2008 run-time packages for this system is installed. */
    public static native boolean isVs2008CrtInstalled();
}
