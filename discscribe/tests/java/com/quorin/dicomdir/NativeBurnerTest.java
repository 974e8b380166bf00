package com.quorin.dicomdir;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.quorin.testing.burner.ProgressRecorder;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.Comparator;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

/**
 * The burner as the viewer uses it: libDiscscribe.so loaded by its Java class, the export road from recorder
 * selection to a burned image, the burner's exceptions, and the fatal message of a child Java process. The
 * recorder table is the file QN_DISC_RECORDERS names in the scratch folder (set by the test's registration).
 */
class NativeBurnerTest {
    private static final Path SCRATCH = Paths.get(System.getProperty("qn.scratch.dir"));
    private static NativeBurner burner;

    @BeforeAll
    static void load() throws IOException {
        // The switch is read when the library loads, and only then.
        NativeLogger.setDebugLogEnabled(true);
        burner = new NativeBurner();
        NativeLogger.setDebugLogEnabled(false);
        if (Files.exists(SCRATCH)) {
            try (Stream<Path> old = Files.walk(SCRATCH)) {
                for (Path path : (Iterable<Path>) old.sorted(Comparator.reverseOrder())::iterator)
                    Files.delete(path);
            }
        }
        Files.createDirectories(SCRATCH.resolve("out"));
        Files.createDirectories(SCRATCH.resolve("media/cdrom"));
        Files.writeString(SCRATCH.resolve("recorders"), "device=/dev/sr0 mount=" + SCRATCH.resolve("media/cdrom")
                + " media=present free=100000 next=0 out=" + SCRATCH.resolve("out") + "\n");
    }

    private static Path file(Path path, String text) throws IOException {
        Files.createDirectories(path.getParent());
        return Files.writeString(path, text);
    }

    @Test
    void exportRoadFromRecorderToImage() throws Exception {
        Path viewer = SCRATCH.resolve("viewer");
        file(viewer.resolve("Viewer.jar"), "jar".repeat(10000));
        file(viewer.resolve("lib/a.so"), "so");
        Path stage = SCRATCH.resolve("stage");
        file(stage.resolve("DICOMDIR"), "dicomdir");
        file(stage.resolve("DICOM/IM1"), "image");

        long handle = burner.createBurner();
        NativeLogger.take();
        burner.initializeBurner(handle);
        assertTrue(Arrays.asList(NativeLogger.take()).contains("debug: CBurner::Initialize Started"));
        assertTrue(burner.isLocationBurner(handle, SCRATCH.resolve("media/cdrom/export").toString()));
        assertFalse(burner.isLocationBurner(handle, SCRATCH.toString()));
        assertTrue(burner.isLocationBurner(handle, SCRATCH.resolve("MEDIA/CDROM").toString()));
        int[] values = new int[3];
        assertTrue(burner.getDiscInfo(handle, values));
        assertArrayEquals(new int[] {1, 100000 * 2048, 0}, values);

        ProgressRecorder staging = new ProgressRecorder();
        assertTrue(burner.updateCache(handle, staging, viewer.toString()));
        assertEquals("Viewer Staging in-progress|100", staging.reports()[staging.reports().length - 1]);
        ProgressRecorder burning = new ProgressRecorder();
        assertTrue(burner.burnCD(handle, burning, stage.toString(), true, viewer.resolve("Cache.mcb").toString()));
        String[] reports = burning.reports();
        assertEquals("Burn Process Completed|100", reports[reports.length - 1]);
        burner.deleteBurner(handle);

        Path image = SCRATCH.resolve("out/disc-001.iso");
        Process isoinfo = new ProcessBuilder("isoinfo", "-J", "-f", "-i", image.toString()).start();
        List<String> listed = Arrays.asList(
                new String(isoinfo.getInputStream().readAllBytes(), StandardCharsets.UTF_8).split("\n"));
        assertEquals(0, isoinfo.waitFor());
        for (String path : new String[] {"/DICOMDIR", "/DICOM/IM1", "/Viewer.jar", "/lib/a.so"})
            assertTrue(listed.contains(path), path + " in " + listed);
    }

    @Test
    void failuresRaiseBurnerException() throws BurnerException {
        long handle = burner.createBurner();
        burner.initializeBurner(handle);
        assertEquals("Invalid Argument theJavaString == NULL",
                assertThrows(BurnerException.class, () -> burner.isLocationBurner(handle, null)).getMessage());
        assertEquals("Failed to get the DevicePath",
                assertThrows(BurnerException.class, () -> burner.isLocationBurner(handle, "export")).getMessage());
        assertEquals("Invalid Argument theValues == NULL",
                assertThrows(BurnerException.class, () -> burner.getDiscInfo(handle, null)).getMessage());
        assertEquals("Burner Instance is NULL",
                assertThrows(BurnerException.class, () -> burner.updateCache(0, null, "/")).getMessage());
        assertEquals("Failed to create the storage.", assertThrows(BurnerException.class,
                () -> burner.updateCache(handle, new ProgressRecorder(), SCRATCH.resolve("none").toString())).getMessage());
        burner.deleteBurner(handle);
    }

    @Test
    void aProgressTargetWithoutItsMethodIsNoObstacle() throws Exception {
        Path tree = SCRATCH.resolve("plain-viewer");
        file(tree.resolve("a.txt"), "a");
        long handle = burner.createBurner();
        NativeLogger.take();
        assertTrue(burner.updateCache(handle, new Object(), tree.toString()));
        List<String> lines = Arrays.asList(NativeLogger.take());
        assertTrue(lines.contains("error: BRUtil::GetJavaMethodID: Caught exception Failed to get the callback method"),
                lines.toString());
        assertTrue(lines.contains("error: BRUtil::CallJavaVoidMethod: Caught exception Invalid Data theMethodID == NULL"),
                lines.toString());
        assertTrue(Files.size(tree.resolve("Cache.mcb")) > 0);
        burner.deleteBurner(handle);
    }

    /** Handles of no live burner (freed, made up) given to every native: BurnerException, nothing read. */
    @Test
    void handlesOfNoLiveBurnerAreRefused() {
        long freed = burner.createBurner();
        burner.deleteBurner(freed);
        Path location = SCRATCH.resolve("media/cdrom/export");
        for (long handle : new long[] {0, freed, -1, 1, Long.MIN_VALUE, 0xDEADBEEFL, 0x7F0000001000L}) {
            String what = Long.toHexString(handle);
            List<Executable> calls = List.of(
                    () -> burner.initializeBurner(handle),
                    () -> burner.isLocationBurner(handle, location.toString()),
                    () -> burner.getDiscInfo(handle, new int[3]),
                    () -> burner.burnCD(handle, new ProgressRecorder(), SCRATCH.toString(), false, null),
                    () -> burner.updateCache(handle, new ProgressRecorder(), SCRATCH.toString()));
            for (Executable call : calls)
                assertEquals("Burner Instance is NULL", assertThrows(BurnerException.class, call, what).getMessage());
        }
        // Deleting it again is a failure of its own (the fatal path), not a second delete.
        NativeLogger.take();
        burner.deleteBurner(freed);
        assertEquals(List.of("fatal: NativeBurner_deleteBurner Caught unhandled exception while freeing for burner"),
                Arrays.asList(NativeLogger.take()));
    }

    /**
     * A burner deleted while seven threads ask it for the disc: each thread gets whole answers until the natives
     * refuse the handle, and nothing freed is read (the last caller deletes the burner).
     */
    @Test
    void aBurnerDeletedWhileInUseRefusesTheCallsAfter() throws Exception {
        for (int round = 0; round < 10; ++round) {
            long handle = burner.createBurner();
            burner.initializeBurner(handle);
            assertTrue(burner.isLocationBurner(handle, SCRATCH.resolve("media/cdrom/export").toString()));
            CountDownLatch running = new CountDownLatch(7);
            List<Throwable> failures = Collections.synchronizedList(new ArrayList<>());
            List<Thread> threads = new ArrayList<>();
            for (int t = 0; t < 7; ++t) {
                Thread thread = new Thread(() -> {
                    running.countDown();
                    while (true) {
                        try {
                            int[] values = new int[3];
                            assertTrue(burner.getDiscInfo(handle, values));
                            assertEquals(1, values[0]);
                        } catch (BurnerException refused) {
                            if ("Burner Instance is NULL".equals(refused.getMessage()))
                                return;
                            failures.add(refused);
                        } catch (Throwable failure) {
                            failures.add(failure);
                            return;
                        }
                    }
                });
                thread.start();
                threads.add(thread);
            }
            running.await();
            burner.deleteBurner(handle);
            for (Thread thread : threads)
                thread.join();
            assertEquals(List.of(), failures);
        }
    }

    @Test
    void deletingNoBurnerShowsTheFatalMessage() throws Exception {
        String java = ProcessHandle.current().info().command().orElse("java");
        Process child = new ProcessBuilder(java, "-Xcheck:jni", "-cp", System.getProperty("java.class.path"),
                "-Djava.library.path=" + System.getProperty("java.library.path"), FatalDriver.class.getName())
                .start();
        String output = new String(child.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        String errors = new String(child.getErrorStream().readAllBytes(), StandardCharsets.UTF_8);
        assertTrue(child.waitFor(60, TimeUnit.SECONDS));
        assertEquals(0, child.exitValue(), errors);
        assertTrue(errors.contains("[Discscribe - Fatal Error] Fatal exception has occurred and the user should "
                + "relaunch the application.\nError Code : NativeBurner_deleteBurner.\n"), errors);
        assertEquals("fatal: NativeBurner_deleteBurner Caught unhandled exception while freeing for burner\n", output);
    }
}
