package com.quorin.viewer.service;

/**
 * The viewer's main class as the launcher starts it. This build carries only a start-up stand-in: it
 * reports that the viewer's Java side is up, with the arguments the launcher handed over.
 */
public final class ViewerApplication {
    private ViewerApplication() {
    }

    public static void main(String[] args) {
        System.out.println("ViewerApplication started on Java " + System.getProperty("java.version")
                + " with " + args.length + " arguments: " + String.join(" ", args));
    }
}
