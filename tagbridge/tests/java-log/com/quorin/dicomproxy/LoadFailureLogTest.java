package com.quorin.dicomproxy;

import static org.junit.jupiter.api.Assertions.*;

import com.quorin.nativelogger.NativeLogger;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * A load that fails answers false, as the viewer expects, and tells the viewer's log (the Java class
 * com.quorin.nativelogger.NativeLogger, on the class path here) why: the toolkit's result and, where the
 * reader said more, its words.
 */
class LoadFailureLogTest {
    private static final Path SCRATCH = Paths.get(System.getProperty("qn.scratch.dir"));
    private long object;

    @BeforeAll
    static void toolkit() {
        assertTrue(Tagbridge.nativeSetDefaultDataDictionary(
            Paths.get(System.getProperty("qn.source.dir"), "data", "datadict.txt").toString()));
    }

    @BeforeEach
    void create() throws Exception {
        Files.createDirectories(SCRATCH);
        object = DICOMDataObjectProxy.nativeCreateInstance(0);
        assertNotEquals(0L, object);
        NativeLogger.take();
    }

    @AfterEach
    void free() {
        assertTrue(DICOMObjectProxy.nativeFreeInstance(object, null));
    }

    @ParameterizedTest
    @CsvSource(delimiter = '|', value = {
        // kind    | the log line holds
        "missing   | ResultCode = Failed system call. System Error Code = 2",
        "garbage   | ResultCode = ",
        "truncated | ResultCode = ",
        "good      | ",
    })
    void theReasonReachesTheLog(String kind, String expected) throws Exception {
        Path file = SCRATCH.resolve(kind + ".dcm");
        Files.deleteIfExists(file);
        switch (kind) {
            case "garbage":
                Files.write(file, new byte[] {'n', 'o', 't', 'D', 'C', 'M', '!'});
                break;
            case "truncated": {
                byte[] whole = Files.readAllBytes(Paths.get(
                    "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm"));
                Files.write(file, java.util.Arrays.copyOf(whole, whole.length / 2));
                break;
            }
            case "good":
                Files.copy(Paths.get("/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm"), file);
                break;
            default:
                break;
        }
        boolean loaded = DICOMObjectProxy.nativeLoadFromFile(object, file.toString());
        if (expected == null) {
            assertTrue(loaded);
            assertTrue(NativeLogger.take().isEmpty());
            return;
        }
        assertFalse(loaded);
        NativeLogger.Line line = NativeLogger.takeOnly();
        assertEquals("error", line.level());
        assertTrue(line.text().startsWith("Error in native LoadFromFile: File = " + file), line.text());
        assertTrue(line.text().contains(expected), line.text());
        assertFalse(line.text().contains("ResultCode = No error."), line.text());
    }
}
