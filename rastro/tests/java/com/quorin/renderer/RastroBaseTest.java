package com.quorin.renderer;

import static org.junit.jupiter.api.Assertions.*;

import com.quorin.nativelogger.NativeLogger;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/** The renderer's base services in the Java VM: log lines reach the viewer's logger, the hook blocks a Java thread. */
class RastroBaseTest {
    @BeforeEach
    void forgetEarlierLines() {
        NativeLogger.take();
    }

    @Test
    void classPrefixedLinesReachTheirLevels() {
        String[] levels = {"info", "warn", "error", "fatal", "debug"};
        for (int level = 0; level < levels.length; ++level) {
            RastroProbe.log("QNBufferRenderer", level, "level " + level);
            NativeLogger.Line line = NativeLogger.takeOnly();
            assertEquals(levels[level], line.level());
            assertEquals("QNBufferRenderer::probe : level " + level, line.text());
            assertFalse(line.withThrowable());
        }
    }

    @Test
    void outsideTextIsLoggedLiterally() {
        RastroProbe.logFileName("C:\\studies\\1.2%s%n%d\\3.dcm");
        assertEquals("QNStudyGSPSContainer::save : Failed to write C:\\studies\\1.2%s%n%d\\3.dcm", NativeLogger.takeOnly().text());
    }

    @Test
    void numbersUseAPointUnderACommaLocale() {
        // The test runs with LC_ALL=de_DE.UTF-8, which the Java VM applies to the process at start-up.
        assertEquals("2,5", RastroProbe.processLocaleNumber(2.5), "the process locale must use a decimal comma");
        RastroProbe.logScale(2.5);
        assertEquals("QNZoomPanProcessor::apply : scale 2.500000", NativeLogger.takeOnly().text());
    }

    @Test
    void exceptionsAndRefusedAllocationsCarryTheirTexts() {
        assertEquals("Rastro::getBufferRenderer Invalid Renderer Instance.",
                     RastroProbe.exceptionText("Invalid Renderer Instance.", "Rastro", "getBufferRenderer"));
        String refused = RastroProbe.createImage(65535, 65535, 5);
        assertEquals("QNProcessor::Create Error while doing IPP operation(ippiMalloc(12884508675bytes))", refused);
        NativeLogger.Line line = NativeLogger.takeOnly();
        assertEquals("error", line.level());
        assertEquals("QNProcessor::create : Caught exception " + refused + ".", line.text());
        assertNull(RastroProbe.createImage(64, 64, 4));
    }

    @Test
    void theHookBlocksItsJavaThreadUntilUnregistered() throws Exception {
        assertEquals(0, RastroProbe.unRegisterMouseHook());
        Thread monitor = new Thread(RastroProbe::registerMouseHookAndMonitor, "mouse-hook");
        monitor.start();
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(10);
        while (RastroProbe.installedHookCount() == 0 && System.nanoTime() < deadline) {
            Thread.sleep(10);
        }
        assertEquals(1, RastroProbe.installedHookCount());
        monitor.join(200);
        assertTrue(monitor.isAlive(), "the hook's thread runs its loop");

        Thread second = new Thread(RastroProbe::registerMouseHookAndMonitor, "second-hook");
        second.start();
        second.join(10000);
        assertFalse(second.isAlive(), "a second registration returns at once");
        NativeLogger.Line line = NativeLogger.takeOnly();
        assertEquals("warn", line.level());
        assertEquals("QNMouseHook::registerAndMonitor: Mouse Hook is already registered.", line.text());

        // A wheel turn over no window: passed on, and the warning is logged from the hook's own thread.
        assertTrue(RastroProbe.injectWheel(5, 5));
        line = NativeLogger.takeOnly();
        assertEquals("QNMouseHook::forwardMouseWheelMessage: Failed to get the Hover window.", line.text());
        assertEquals("mouse-hook", line.thread());

        assertNotEquals(0, RastroProbe.unRegisterMouseHook());
        monitor.join(10000);
        assertFalse(monitor.isAlive());
        assertEquals(0, RastroProbe.unRegisterMouseHook());
    }

    @Test
    void shutdownFailsAtThePrivilegeAndSaysSo() {
        assertFalse(RastroProbe.exitWindowsEx(1, 0));
        NativeLogger.Line line = NativeLogger.takeOnly();
        assertEquals("error", line.level());
        assertEquals("QNMouseHook::exitWindowsEx: Caught exception Failed to get the shutdown privilege for this process.. "
                     + "Error Code: 1300", line.text());
    }
}
