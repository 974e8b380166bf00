package com.quorin.nativelogger;

import static org.junit.jupiter.api.Assertions.*;

import java.util.List;

import org.junit.jupiter.api.Test;

/** Against a logger class without the (String, Throwable) methods. */
class PlainLoggerTest {
    @Test
    void theThrowableFormsLogNothingWhileThePlainFormsWork() {
        NativeLogger.take();
        Throwable cause = new IllegalArgumentException("cause");
        String[] levels = {"info", "debug", "warn", "error", "fatal"};
        for (int function = 0; function < levels.length; ++function) {
            LogBridgeProbe.levelFunction(function, LogBridgeProbe.WITH_THROWABLE, "with throwable", cause);
            LogBridgeProbe.throwable(levels[function], "with throwable", cause, function % 2 == 0);
            assertTrue(NativeLogger.take().isEmpty(), levels[function]);
            // The missing method leaves nothing pending.
            assertFalse(LogBridgeProbe.logAndReportPending("plain"));
            LogBridgeProbe.levelFunction(function, LogBridgeProbe.WITH_ENVIRONMENT, "with environment", null);
            LogBridgeProbe.levelFunction(function, LogBridgeProbe.TEXT_ONLY, "text only", null);
            List<NativeLogger.Line> lines = NativeLogger.take();
            assertEquals(3, lines.size(), lines.toString());
            assertEquals("plain", lines.get(0).text());
            assertEquals(levels[function], lines.get(1).level());
            assertEquals("with environment", lines.get(1).text());
            assertEquals(levels[function], lines.get(2).level());
            assertEquals("text only", lines.get(2).text());
        }
    }
}
