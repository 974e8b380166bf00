package com.quorin.dicomdir;

/** Deletes the burner of handle 0 and prints the burner's log lines: a child process of NativeBurnerTest. */
public final class FatalDriver {
    private FatalDriver() {}

    public static void main(String[] arguments) {
        new NativeBurner().deleteBurner(0);
        for (String line : NativeLogger.take())
            System.out.println(line);
    }
}
