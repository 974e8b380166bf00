package com.quorin.util;

import static org.junit.jupiter.api.Assertions.*;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.function.Supplier;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** The natives in an environment made up through Hostvars, checked against Folderscoutcli's lines. */
class FolderscoutTest {
    static final Path SCRATCH = Paths.get(System.getProperty("qn.scratch.dir")).toAbsolutePath();
    static final Path PRODUCTS = SCRATCH.resolve("products.txt");
    static final Map<String, String> ENVIRONMENT = FolderscoutSupport.scratchEnvironment(SCRATCH);

    @BeforeAll
    static void environment() throws IOException {
        FolderscoutSupport.clean(SCRATCH);
        ENVIRONMENT.put("XDG_CONFIG_HOME", SCRATCH.resolve("config").toString());
        ENVIRONMENT.put("XDG_DATA_HOME", SCRATCH.resolve("data").toString());
        ENVIRONMENT.put("QN_INSTALLED_PRODUCTS", PRODUCTS.toString());
        FolderscoutSupport.putEnvironment(ENVIRONMENT, "XDG_DOCUMENTS_DIR", "USER_JPI_PROFILE", "QN_KERNEL_MACHINE",
                                          "QN_KNOWN_FOLDER_LOOKUP");
    }

    @Test
    void nativesAnswerWhatTheConsoleProgramPrints() throws Exception {
        List<Supplier<String>> natives = Arrays.asList(
            Folderscout::getUserSpecificRoamingSettingsPath, Folderscout::getUserSpecificLocalSettingsPath,
            Folderscout::getUserSpecificLocalLowSettingsPath, Folderscout::getSharedLocalSettingsPath,
            Folderscout::getUserSpecificDocumentPath, Folderscout::getSharedLocalDocumentPath,
            Folderscout::getProgramFilesPath, Folderscout::getX64ProgramFilesPath,
            Folderscout::getX86ProgramFilesPath, Folderscout::getUserJpiProfilePath,
            () -> String.valueOf(Folderscout.isWow64Process()), () -> String.valueOf(Folderscout.is64BitOS()),
            () -> String.valueOf(Folderscout.isVs2008CrtInstalled()));
        List<String> expected = Arrays.asList(
            SCRATCH.resolve("config").toString(), SCRATCH.resolve("data").toString(),
            SCRATCH.resolve("data/LocalLow").toString(), SCRATCH.resolve("shared/settings").toString(),
            SCRATCH.resolve("home/Documents").toString(), SCRATCH.resolve("shared/documents").toString(),
            SCRATCH.resolve("pf").toString(), SCRATCH.resolve("pf64").toString(), SCRATCH.resolve("pf86").toString(),
            null, "false", "true", "false");
        for (int i = 0; i < natives.size(); ++i) {
            assertEquals(expected.get(i), natives.get(i).get(), "answer " + (i + 1));
        }
        // Every folder asked for exists now.
        for (int i = 0; i < 9; ++i) {
            assertTrue(Files.isDirectory(Paths.get(expected.get(i))), expected.get(i));
        }
        // The console program prints the same values, an empty one for null.
        List<String> lines = FolderscoutSupport.runConsoleProgram(ENVIRONMENT);
        assertEquals(13, lines.size(), lines.toString());
        for (int i = 0; i < 13; ++i) {
            String value = lines.get(i).substring(lines.get(i).indexOf('=') + 1);
            assertEquals(expected.get(i) == null ? "" : expected.get(i), value, lines.get(i));
        }
    }

    @Test
    void jpiProfileIsTheVariableOrNull() {
        assertNull(Folderscout.getUserJpiProfilePath());
        for (String value : new String[] {"", "C:\\profile", "/home/\u00e9l\u00e8ve/\u65e5\u672c \ud83d\ude00",
                                          "x".repeat(100000)}) {
            assertEquals(0, Hostvars.putEnv("USER_JPI_PROFILE=" + value));
            if (value.isEmpty()) {
                assertNull(Folderscout.getUserJpiProfilePath()); // "NAME=" removes the variable
            } else {
                assertEquals(value, Folderscout.getUserJpiProfilePath());
            }
        }
        assertEquals(0, Hostvars.putEnv("USER_JPI_PROFILE="));
        assertNull(Folderscout.getUserJpiProfilePath());
    }

    @Test
    void runtimeLibrariesAreInstalledOnlyWhenAListedPackageIsInState5() throws IOException {
        String[] sixtyFour = {"{350AA351-21FA-3270-8B7A-835434E766AD}", "{8220EEFE-38CD-377E-8595-13398D740ACE}",
                              "{4B6C7001-C7D6-3710-913E-5BC23FCE91E6}"};
        String thirtyTwo = "{9A25302D-30C0-39D9-BD6F-21E6EC160475}";
        Object[][] cases = {
            {null, false},
            {"", false},
            {sixtyFour[0] + " 5\n", true},
            {sixtyFour[1] + " 5\n", true},
            {sixtyFour[2] + " 4\n" + sixtyFour[1] + " 1\n", false},
            {sixtyFour[2] + " 5\n", true},
            {thirtyTwo + " 5\n", false},
        };
        for (Object[] c : cases) {
            Files.deleteIfExists(PRODUCTS);
            if (c[0] != null) {
                Files.write(PRODUCTS, ((String) c[0]).getBytes(StandardCharsets.UTF_8));
            }
            assertEquals(c[1], Folderscout.isVs2008CrtInstalled(), String.valueOf(c[0]));
        }
        // On a 32-bit system the other list counts.
        assertEquals(0, Hostvars.putEnv("QN_KERNEL_MACHINE=i686"));
        try {
            assertFalse(Folderscout.is64BitOS());
            assertTrue(Folderscout.isVs2008CrtInstalled());
        } finally {
            assertEquals(0, Hostvars.putEnv("QN_KERNEL_MACHINE="));
            Files.deleteIfExists(PRODUCTS);
        }
    }

    @Test
    void unusableFoldersAnswerNull() throws IOException {
        Path file = Files.writeString(SCRATCH.resolve("plain-file"), "not a folder");
        String[] assignments = {"HOME=", "XDG_CONFIG_HOME=config", "XDG_DATA_HOME=", "ProgramFiles=" + file,
                                "ProgramFiles(x86)=" + file + "/below", "ProgramW6432=" + SCRATCH + "/" + "w".repeat(100000)};
        try {
            for (String assignment : assignments) {
                assertEquals(0, Hostvars.putEnv(assignment), assignment);
            }
            assertNull(Folderscout.getUserSpecificRoamingSettingsPath());
            assertNull(Folderscout.getUserSpecificLocalSettingsPath());
            assertNull(Folderscout.getUserSpecificLocalLowSettingsPath());
            assertNull(Folderscout.getUserSpecificDocumentPath());
            assertNull(Folderscout.getProgramFilesPath());
            assertNull(Folderscout.getX86ProgramFilesPath());
            assertNull(Folderscout.getX64ProgramFilesPath());
        } finally {
            FolderscoutSupport.putEnvironment(ENVIRONMENT);
        }
        assertFalse(Files.exists(Paths.get("config")));
    }
}
