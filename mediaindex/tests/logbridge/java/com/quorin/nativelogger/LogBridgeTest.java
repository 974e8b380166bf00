package com.quorin.nativelogger;

import static org.junit.jupiter.api.Assertions.*;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;

import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class LogBridgeTest {
    private static final String[] FUNCTION_LEVELS = {"info", "debug", "warn", "error", "fatal"};

    @BeforeEach
    void forgetEarlierLines() {
        NativeLogger.take();
    }

    private static NativeLogger.Line only() {
        List<NativeLogger.Line> lines = NativeLogger.take();
        assertEquals(1, lines.size(), lines.toString());
        return lines.get(0);
    }

    @Test
    void levelNumbersOfTheFormattedEntryReachTheirMethods() {
        int[] numbers = {0, 1, 2, 3, 4, 9, -1, Integer.MIN_VALUE};
        String[] levels = {"info", "warn", "error", "fatal", "debug", "fatal", "fatal", "fatal"};
        for (int i = 0; i < numbers.length; ++i) {
            LogBridgeProbe.formatted(numbers[i], "level " + numbers[i]);
            NativeLogger.Line line = only();
            assertEquals(levels[i], line.level(), "level number " + numbers[i]);
            assertEquals("level " + numbers[i], line.text());
            assertFalse(line.withThrowable());
        }
    }

    @Test
    void everyLevelFunctionReachesItsMethodInAllThreeForms() {
        Throwable cause = new IllegalStateException("cause");
        for (int function = 0; function < FUNCTION_LEVELS.length; ++function) {
            for (int form : new int[] {LogBridgeProbe.WITH_ENVIRONMENT, LogBridgeProbe.WITH_THROWABLE,
                                       LogBridgeProbe.TEXT_ONLY}) {
                String text = FUNCTION_LEVELS[function] + " form " + form;
                LogBridgeProbe.levelFunction(function, form, text, cause);
                NativeLogger.Line line = only();
                assertEquals(FUNCTION_LEVELS[function], line.level(), text);
                assertEquals(text, line.text());
                assertEquals(form == LogBridgeProbe.WITH_THROWABLE, line.withThrowable(), text);
                assertSame(form == LogBridgeProbe.WITH_THROWABLE ? cause : null, line.thrown(), text);
            }
        }
    }

    @Test
    void messageAndThrowableEntriesWithAndWithoutEnvironment() {
        Throwable cause = new RuntimeException("why");
        for (boolean withEnvironment : new boolean[] {true, false}) {
            LogBridgeProbe.message("error", "plain", withEnvironment);
            NativeLogger.Line line = only();
            assertEquals("error", line.level());
            assertEquals("plain", line.text());
            assertFalse(line.withThrowable());

            LogBridgeProbe.throwable("debug", "thrown", cause, withEnvironment);
            line = only();
            assertEquals("debug", line.level());
            assertTrue(line.withThrowable());
            assertSame(cause, line.thrown());

            LogBridgeProbe.throwable("warn", "no throwable", null, withEnvironment);
            line = only();
            assertTrue(line.withThrowable());
            assertNull(line.thrown());
        }
    }

    @Test
    void anUnknownLevelOrANullLevelDropsTheLine() {
        LogBridgeProbe.message("trace", "unknown level", true);
        LogBridgeProbe.message(null, "no level", false);
        LogBridgeProbe.throwable("notALevel", "unknown level", new Exception(), true);
        assertTrue(NativeLogger.take().isEmpty());
        // And nothing is left pending: the next call logs normally.
        assertFalse(LogBridgeProbe.logAndReportPending("after"));
        assertEquals("after", only().text());
    }

    @Test
    void aCallWithoutEnvironmentLogsThroughTheCallingJavaThread() throws InterruptedException {
        List<NativeLogger.Line> seen = new ArrayList<>();
        Thread caller = new Thread(() -> {
            LogBridgeProbe.message("info", "from a Java thread", false);
            seen.addAll(NativeLogger.take());
        }, "quorin-log-caller");
        caller.start();
        caller.join();
        assertEquals(1, seen.size());
        assertEquals("quorin-log-caller", seen.get(0).thread());
        assertEquals("from a Java thread", seen.get(0).text());
    }

    @Test
    void formattedLinesHoldAtMost511Characters() {
        for (int length : new int[] {0, 1, 510, 511, 512, 600, 5000}) {
            String text = "x".repeat(Math.max(0, length - 1)) + (length > 0 ? "y" : "");
            LogBridgeProbe.formatted(0, text);
            String arrived = only().text();
            assertEquals(Math.min(length, 511), arrived.length(), "length " + length);
            assertEquals(text.substring(0, Math.min(length, 511)), arrived);
        }
        // Text handed over without formatting is not cut.
        String long1000 = "z".repeat(1000);
        LogBridgeProbe.message("info", long1000, true);
        assertEquals(long1000, only().text());
    }

    @Test
    void formattingKnowsTheIntegerCharacterAndStringConversionsOnly() {
        String[] expected = LogBridgeProbe.formattedSamples();
        List<NativeLogger.Line> lines = NativeLogger.take();
        List<String> texts = new ArrayList<>();
        for (NativeLogger.Line line : lines) {
            texts.add(line.text());
        }
        assertEquals(List.of(expected), texts);
    }

    @Test
    void controlBytesAndBytesAbove0x7FArriveEscaped() {
        byte[] text = {'a', 0x01, 'b', (byte) 0xE9, 'c', '\t', (byte) 0xC3, (byte) 0xA9, '\\', 0};
        String escaped = "a\\001b\\351c\\t\\303\\251\\";
        for (boolean formatted : new boolean[] {false, true}) {
            LogBridgeProbe.bytes(text, formatted);
            assertEquals(escaped, only().text());
        }
    }

    @Test
    void aJavaExceptionPendingBeforeALogCallIsStillPendingAfterIt() {
        for (boolean withEnvironment : new boolean[] {true, false}) {
            RuntimeException thrown = assertThrows(RuntimeException.class,
                () -> LogBridgeProbe.throwThenLog("raised before logging", "logged meanwhile", withEnvironment));
            assertEquals("raised before logging", thrown.getMessage());
            assertEquals("logged meanwhile", only().text());
        }
    }

    @Test
    void aLoggerThatThrowsLeavesNothingPending() {
        NativeLogger.failNextWith(new IllegalStateException("logger failed"));
        assertFalse(LogBridgeProbe.logAndReportPending("the logger throws"));
        assertEquals("the logger throws", only().text());
        assertFalse(LogBridgeProbe.logAndReportPending("the next line"));
        assertEquals("the next line", only().text());
    }

    @Test
    void aNativeThreadWithoutEnvironmentLogsAndIsDetachedWhenItEnds() {
        for (int round = 0; round < 3; ++round) {
            LogBridgeProbe.logFromNativeThread("from a native thread " + round);
            NativeLogger.Line line = only();
            assertEquals("warn", line.level());
            assertEquals("from a native thread " + round, line.text());
            // The thread was attached for the call (the VM named it), and is gone now that it has ended.
            String name = line.thread();
            assertFalse(Thread.getAllStackTraces().keySet().stream().anyMatch(t -> t.getName().equals(name)),
                        name + " is still attached");
        }
    }

    @Test
    void theJavaVMExitsNormallyAfterANativeThreadLogged() throws IOException, InterruptedException {
        String java = Paths.get(System.getProperty("java.home"), "bin", "java").toString();
        ProcessBuilder builder = new ProcessBuilder(java, "-Xcheck:jni",
            "-Djava.library.path=" + System.getProperty("java.library.path"),
            "-cp", System.getProperty("java.class.path"), NativeThreadMain.class.getName());
        builder.redirectErrorStream(true);
        Process process = builder.start();
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        Thread reader = new Thread(() -> {
            try (InputStream in = process.getInputStream()) {
                in.transferTo(out);
            } catch (IOException e) {
                // the process output ends with the process
            }
        });
        reader.start();
        boolean ended = process.waitFor(60, TimeUnit.SECONDS);
        if (!ended) {
            process.destroyForcibly();
        }
        reader.join();
        String output = out.toString(StandardCharsets.UTF_8);
        assertTrue(ended, "the VM did not exit:\n" + output);
        assertEquals(0, process.exitValue(), output);
        assertTrue(output.contains("warn: first line from the native thread\n"), output);
        assertTrue(output.contains("warn: second line from the native thread\n"), output);
        assertFalse(output.contains("WARNING in native method"), output);
    }
}
