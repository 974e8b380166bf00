package com.quorin.util;

import static org.junit.jupiter.api.Assertions.*;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;

/** The made-up environments of the Folderscout tests. */
final class FolderscoutSupport {
    private FolderscoutSupport() {}

    /** An empty scratch folder. */
    static void clean(Path scratch) throws IOException {
        if (Files.exists(scratch)) {
            try (Stream<Path> tree = Files.walk(scratch)) {
                tree.sorted(Comparator.reverseOrder()).forEach(path -> path.toFile().delete());
            }
        }
        Files.createDirectories(scratch);
    }

    /** Home, shared and program folders in the scratch folder. */
    static Map<String, String> scratchEnvironment(Path scratch) {
        Map<String, String> environment = new TreeMap<>();
        environment.put("HOME", scratch.resolve("home").toString());
        environment.put("QN_COMMON_APPDATA", scratch.resolve("shared/settings").toString());
        environment.put("QN_COMMON_DOCUMENTS", scratch.resolve("shared/documents").toString());
        environment.put("ProgramFiles", scratch.resolve("pf").toString());
        environment.put("ProgramFiles(x86)", scratch.resolve("pf86").toString());
        environment.put("ProgramW6432", scratch.resolve("pf64").toString());
        return environment;
    }

    /** Puts the variables into this process's environment and removes the others named. */
    static void putEnvironment(Map<String, String> variables, String... removed) {
        variables.forEach((name, value) -> assertEquals(0, Hostvars.putEnv(name + "=" + value), name));
        for (String name : removed) {
            assertEquals(0, Hostvars.putEnv(name + "="), name);
        }
    }

    /** Folderscoutcli's lines when run with exactly these variables (and the sanitizers' ones). */
    static List<String> runConsoleProgram(Map<String, String> variables) throws Exception {
        Path program = Paths.get(System.getProperty("qn.binary.dir"), "bin", "Folderscoutcli");
        ProcessBuilder builder = new ProcessBuilder(program.toString());
        Map<String, String> environment = builder.environment();
        Map<String, String> inherited = Map.copyOf(environment);
        environment.clear();
        for (String name : new String[] {"LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
            if (inherited.containsKey(name)) {
                environment.put(name, inherited.get(name));
            }
        }
        environment.putAll(variables);
        builder.redirectError(ProcessBuilder.Redirect.INHERIT);
        Process process = builder.start();
        byte[] output = process.getInputStream().readAllBytes();
        assertTrue(process.waitFor(60, TimeUnit.SECONDS));
        assertEquals(0, process.exitValue());
        return Arrays.asList(new String(output, StandardCharsets.UTF_8).split("\n"));
    }
}
