package com.quorin.nativelogger;

/**
 * Main class of a VM of its own: starts a native thread that logs once, returns from main while the thread still
 * runs and logs again, and prints the recorded lines when the VM shuts down, which it does only after every
 * non-daemon thread has ended or detached.
 */
public final class NativeThreadMain {
    private NativeThreadMain() {}

    public static void main(String[] args) {
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            for (NativeLogger.Line line : NativeLogger.take()) {
                System.out.println(line.level() + ": " + line.text());
            }
            System.out.flush();
        }));
        LogBridgeProbe.startNativeThread("first line from the native thread", "second line from the native thread", 500);
    }
}
