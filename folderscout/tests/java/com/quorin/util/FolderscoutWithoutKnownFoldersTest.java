package com.quorin.util;

import static org.junit.jupiter.api.Assertions.*;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;

/** A system without the known-folder look-up: this process decides so before its first question. */
class FolderscoutWithoutKnownFoldersTest {
    static final Path SCRATCH = Paths.get(System.getProperty("qn.scratch.dir")).toAbsolutePath();

    @Test
    void knownFoldersAreNullAndTheConsoleFallsBackToProgramW6432() throws Exception {
        FolderscoutSupport.clean(SCRATCH);
        Map<String, String> environment = FolderscoutSupport.scratchEnvironment(SCRATCH);
        environment.put("QN_KNOWN_FOLDER_LOOKUP", "absent");
        FolderscoutSupport.putEnvironment(environment, "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR",
                                          "USER_JPI_PROFILE", "QN_KERNEL_MACHINE", "QN_INSTALLED_PRODUCTS");

        assertNull(Folderscout.getUserSpecificLocalLowSettingsPath());
        assertNull(Folderscout.getX86ProgramFilesPath());
        assertNull(Folderscout.getX64ProgramFilesPath());
        // The look-up stays absent for the life of the process.
        assertEquals(0, Hostvars.putEnv("QN_KNOWN_FOLDER_LOOKUP=present"));
        assertNull(Folderscout.getX86ProgramFilesPath());
        assertEquals(SCRATCH.resolve("home/.local/share").toString(), Folderscout.getUserSpecificLocalSettingsPath());
        assertEquals(SCRATCH.resolve("pf").toString(), Folderscout.getProgramFilesPath());
        assertFalse(Files.exists(SCRATCH.resolve("pf86")));
        assertFalse(Files.exists(SCRATCH.resolve("home/.local/share/LocalLow")));

        List<String> lines = FolderscoutSupport.runConsoleProgram(environment);
        assertEquals("UserSpecificLocalLowSettingsPath=", lines.get(2));
        assertEquals("SharedProgramFilesX64Path=" + SCRATCH.resolve("pf64"), lines.get(7));
        assertEquals("SharedProgramFilesX86Path=", lines.get(8));
        assertEquals("USER_JPI_PROFILE=", lines.get(9));
        assertFalse(Files.exists(SCRATCH.resolve("pf64")));
    }
}
