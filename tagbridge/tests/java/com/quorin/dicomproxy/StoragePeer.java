package com.quorin.dicomproxy;

import java.io.IOException;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;

/** dcmtk's storescp on a free port of 127.0.0.1, storing into a folder of its own; stopped by close(). */
final class StoragePeer implements AutoCloseable {
    final int port;
    final Path folder;
    /** What storescp said (with its option -v: each association, request and release). */
    final Path log;
    private final Process process;

    StoragePeer(String name, String... options) throws IOException, InterruptedException {
        port = freePort();
        folder = BridgeTestSupport.SCRATCH.resolve(name);
        log = folder.resolveSibling(name + ".log");
        if (Files.exists(folder)) {
            try (Stream<Path> old = Files.list(folder)) {
                for (Path file : old.toList()) {
                    Files.delete(file);
                }
            }
        }
        Files.createDirectories(folder);
        List<String> command = new ArrayList<>(List.of("storescp", "-aet", "STORESCP", "-od", folder.toString()));
        command.addAll(List.of(options));
        command.add(Integer.toString(port));
        process = new ProcessBuilder(command).redirectErrorStream(true)
            .redirectOutput(log.toFile()).start();
        long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(10);
        while (!listening(port)) {
            if (!process.isAlive() || System.nanoTime() > end) {
                close();
                throw new IllegalStateException("storescp did not start");
            }
            Thread.sleep(20);
        }
    }

    /** The lines of the log that hold the text. */
    long logged(String text) throws IOException {
        try (Stream<String> lines = Files.lines(log)) {
            return lines.filter(line -> line.contains(text)).count();
        }
    }

    String portText() {
        return Integer.toString(port);
    }

    /** The files stored so far, by name. */
    List<Path> files() throws IOException {
        try (Stream<Path> list = Files.list(folder)) {
            return list.sorted().toList();
        }
    }

    @Override
    public void close() {
        process.destroy();
        try {
            if (!process.waitFor(10, TimeUnit.SECONDS)) {
                process.destroyForcibly();
                process.waitFor();
            }
        } catch (InterruptedException e) {
            process.destroyForcibly();
            Thread.currentThread().interrupt();
        }
    }

    static int freePort() throws IOException {
        try (ServerSocket socket = new ServerSocket(0, 1, InetAddress.getLoopbackAddress())) {
            return socket.getLocalPort();
        }
    }

    static boolean listening(int port) {
        try (Socket probe = new Socket(InetAddress.getLoopbackAddress(), port)) {
            return probe.isConnected();
        } catch (IOException e) {
            return false;
        }
    }
}
