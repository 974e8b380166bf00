package com.quorin.viewer.service;

import java.util.ArrayList;
import java.util.List;

/**
 * The viewer's main class as the launcher starts it. This build carries only a stand-in: it reports that the
 * viewer's Java side is up, with the arguments the launcher handed over, and, when asked to, sends files to a
 * storage peer through the native bridge. Arguments are "name=value": storeHost, storePort, storeCalledAE,
 * storeCallingAE, dictionaryFolder, and storeFile once per file.
 */
public final class ViewerApplication {
    private ViewerApplication() {
    }

    public static void main(String[] args) {
        System.out.println("ViewerApplication started on Java " + System.getProperty("java.version")
                + " with " + args.length + " arguments: " + String.join(" ", args));
        String host = "127.0.0.1";
        String port = null;
        String called = "STORESCP";
        String calling = "QUORINVIEWER";
        String dictionaries = null;
        List<String> files = new ArrayList<>();
        for (String arg : args) {
            int equals = arg.indexOf('=');
            if (equals < 0) {
                continue;
            }
            String name = arg.substring(0, equals);
            String value = arg.substring(equals + 1);
            switch (name) {
                case "storeHost" -> host = value;
                case "storePort" -> port = value;
                case "storeCalledAE" -> called = value;
                case "storeCallingAE" -> calling = value;
                case "dictionaryFolder" -> dictionaries = value;
                case "storeFile" -> files.add(value);
                default -> { }
            }
        }
        if (port == null || files.isEmpty()) {
            return;
        }
        if (dictionaries != null) {
            StudySender.loadDictionaries(dictionaries);
        }
        System.out.println("Sending " + files.size() + " files to " + called + " at " + host + ":" + port);
        int stored = StudySender.send(host, port, calling, called, files);
        System.out.println("Stored " + stored + " of " + files.size() + " files");
        if (stored != files.size()) {
            throw new IllegalStateException((files.size() - stored) + " files were not stored");
        }
    }
}
