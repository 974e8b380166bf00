package com.quorin.dicomdir;

/**
 * The disc burner of the native library Discscribe: finds the recorder of an export location, reads its
 * medium, builds the viewer's cache file and burns the staging folder with it. A burner is a handle made by
 * {@link #createBurner} and freed by {@link #deleteBurner}; one thread uses it at a time. Progress goes to
 * an object with an instance method {@code void updateProgress(String message, int percent)}.
 */
public class NativeBurner {
    static {
        System.loadLibrary("Discscribe");
    }

    public native long createBurner();

    public native void deleteBurner(long burner);

    public native void initializeBurner(long burner) throws BurnerException;

    public native boolean isLocationBurner(long burner, String location) throws BurnerException;

    public native boolean getDiscInfo(long burner, int[] values) throws BurnerException;

    public native boolean burnCD(long burner, Object progress, String stageFolder, boolean withCache, String cacheFile)
            throws BurnerException;

    public native boolean updateCache(long burner, Object progress, String cacheFolder) throws BurnerException;
}
