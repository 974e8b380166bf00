package com.quorin.util;

import static org.junit.jupiter.api.Assertions.*;

import java.util.Map;
import org.junit.jupiter.api.Test;

class HostvarsTest {
    @Test
    void assignmentsSetAndRemove() {
        // assignment, answer, the variable afterwards (null: unset)
        String[][] cases = {
            {"QN_HV_A=B=C", "0", "B=C"},
            {"QN_HV_A=plain", "0", "plain"},
            {"QN_HV_A=", "0", null},
            {"QN_HV_A=", "0", null},
            {"QN_HV_A==", "0", "="},
            {"QN_HV_A= ", "0", " "},
            {"QN_HV_A=\u00e9t\u00e9 \u65e5\u672c \ud83d\ude00", "0", "\u00e9t\u00e9 \u65e5\u672c \ud83d\ude00"},
            {"QN_HV_A=a\u0000b", "0", "a\u0000b"},
            {"QN_HV_A=" + "v".repeat(100000), "0", "v".repeat(100000)},
            {"QN_HV_A", "0", "v".repeat(100000)},
            {"=orphan", "-1", "v".repeat(100000)},
        };
        for (String[] c : cases) {
            assertEquals(Integer.parseInt(c[1]), Hostvars.putEnv(c[0]), c[0]);
            assertEquals(c[2], Hostvars.getEnv("QN_HV_A"), c[0]);
        }
        assertEquals(0, Hostvars.putEnv(null));
        assertEquals("v".repeat(100000), Hostvars.getEnv("QN_HV_A"));
        assertEquals(0, Hostvars.putEnv("QN_HV_A="));
        assertNull(Hostvars.getEnv("QN_HV_A"));
    }

    @Test
    void namesAreLookedUpExactly() {
        assertNull(Hostvars.getEnv(null));
        assertNull(Hostvars.getEnv("QN_HV_NEVER_SET"));
        assertNull(Hostvars.getEnv(""));
        assertEquals(0, Hostvars.putEnv("QN_HV_B=x=y"));
        assertNull(Hostvars.getEnv("QN_HV_B=x")); // not the front of another variable
        assertNull(Hostvars.getEnv("QN_HV_"));
        assertEquals(0, Hostvars.putEnv("QN_HV_\u00e9=accent"));
        assertEquals("accent", Hostvars.getEnv("QN_HV_\u00e9"));
        assertEquals(0, Hostvars.putEnv("QN_HV_\u00e9="));
        assertNull(Hostvars.getEnv("QN_HV_\u00e9"));
        // A variable the process started with reads as Java reads it.
        for (Map.Entry<String, String> entry : System.getenv().entrySet()) {
            if (entry.getValue().chars().allMatch(c -> c < 0x80)) {
                assertEquals(entry.getValue(), Hostvars.getEnv(entry.getKey()), entry.getKey());
            }
        }
    }
}
