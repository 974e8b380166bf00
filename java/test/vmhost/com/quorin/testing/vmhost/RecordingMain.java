package com.quorin.testing.vmhost;

import java.io.IOException;
import java.lang.management.ManagementFactory;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.List;

/**
 * Records how the launcher started it: the main method's arguments, the JVM's input arguments, the
 * launcher's system properties and PATH. The record goes to the file named by the property
 * vmhost.record, or to vmhost-record.txt in the application home. It is written by a non-daemon thread
 * after main has returned, so it exists only when the launcher waited for the application's threads.
 *
 * Record lines: "arg\t<value>", "jvm\t<option>", "prop\t<name>=<value>", "env\tPATH=<value>" and, for the
 * standard descriptors, "fd\t<number>=<what it is open on>"; line feeds, carriage returns and backslashes
 * inside values are written as \n, \r and \\.
 */
public final class RecordingMain {
    private static final String[] PROPERTIES = {
        "application.home", "java.rmi.server.codebase", "java.class.path", "sun.java2d.ddoffscreen",
        "env.class.path", "sun.java.command", "user.dir", "fixture.property",
    };

    private RecordingMain() {
    }

    public static void main(String[] args) {
        System.out.println("RecordingMain: standard output");
        System.err.println("RecordingMain: standard error");
        List<String> lines = new ArrayList<>();
        for (String arg : args) {
            lines.add("arg\t" + escape(arg));
        }
        for (String option : ManagementFactory.getRuntimeMXBean().getInputArguments()) {
            lines.add("jvm\t" + escape(option));
        }
        for (String name : PROPERTIES) {
            String value = System.getProperty(name);
            if (value != null) {
                lines.add("prop\t" + name + "=" + escape(value));
            }
        }
        lines.add("env\tPATH=" + escape(String.valueOf(System.getenv("PATH"))));
        for (int descriptor = 0; descriptor <= 2; descriptor++) {
            String target;
            try {
                target = Files.readSymbolicLink(Path.of("/proc/self/fd/" + descriptor)).toString();
            } catch (IOException e) {
                target = "unknown";
            }
            lines.add("fd\t" + descriptor + "=" + escape(target));
        }
        String target = System.getProperty("vmhost.record");
        Path file = target != null ? Path.of(target)
                                   : Path.of(System.getProperty("application.home"), "vmhost-record.txt");
        Thread writer = new Thread(() -> write(file, lines), "record-writer");
        writer.setDaemon(false);
        writer.start();
    }

    private static void write(Path file, List<String> lines) {
        try {
            Thread.sleep(300);
            Path temporary = file.resolveSibling(file.getFileName() + ".part");
            Files.write(temporary, lines, StandardCharsets.UTF_8);
            Files.move(temporary, file, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
        } catch (IOException | InterruptedException e) {
            throw new IllegalStateException("cannot write the record " + file, e);
        }
    }

    private static String escape(String value) {
        return value.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r");
    }
}
