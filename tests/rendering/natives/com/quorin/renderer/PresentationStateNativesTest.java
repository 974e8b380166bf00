package com.quorin.renderer;

import static org.junit.jupiter.api.Assertions.*;

import com.quorin.dicomproxy.DICOMDataObjectProxy;
import com.quorin.dicomproxy.DICOMObjectProxy;
import com.quorin.renderer.presentation.ColorPresentationStateIOD;
import com.quorin.renderer.presentation.GrayScalePresentationStateIOD;
import com.quorin.renderer.presentation.PresentationStateIOD;
import com.quorin.renderer.presentation.PresentationStateIODInformation;
import com.quorin.renderer.presentation.StudyGSPS;
import com.quorin.renderer.presentation.StudyGSPSContainer;
import com.quorin.testing.presentation.PresentationStateIODs;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** The presentation-state natives on the real Java VM: saving, loading, importing and listing state files. */
class PresentationStateNativesTest {
    @BeforeAll
    static void setUp() {
        RenderFixture.configureToolkit();
        QuorinNativeRenderer.initRenderer();
    }

    static long load(Path file) {
        long object = DICOMDataObjectProxy.nativeCreateInstance(1);
        assertTrue(DICOMObjectProxy.nativeLoadFromFile(object, file.toString()), file.toString());
        return object;
    }

    @Test
    void savedStatesLoadBackAsTheyWere() throws Exception {
        GrayScalePresentationStateIOD grey = PresentationStateIODs.fullGrayscale();
        Path file = RenderFixture.scratch("grey-state.dcm");
        assertTrue(QuorinNativeRenderer.savePresentationStateIOD(grey, file.toString()));
        long object = load(file);
        try {
            GrayScalePresentationStateIOD back = new GrayScalePresentationStateIOD();
            assertTrue(QuorinNativeRenderer.loadGSPSIOD(back, object));
            assertEquals(grey.describe(), back.describe());
            // The same through memory: a data object the caller gives.
            long memory = DICOMDataObjectProxy.nativeCreateInstance(1);
            try {
                assertTrue(QuorinNativeRenderer.savePresentationStateToMemory(grey, memory));
                GrayScalePresentationStateIOD fromMemory = new GrayScalePresentationStateIOD();
                assertTrue(QuorinNativeRenderer.loadGSPSIOD(fromMemory, memory));
                assertEquals(grey.describe(), fromMemory.describe());
            } finally {
                DICOMObjectProxy.nativeFreeInstance(memory, null);
            }

            PresentationStateIODInformation information = new PresentationStateIODInformation();
            assertTrue(QuorinNativeRenderer.getPresentationStateIODInformation(information, file.toString()));
            assertEquals("1.2.840.10008.1.2.1", information.transferSyntaxUID);
            assertEquals(grey.sopInstanceUID, information.sopInstanceUID);

            // The grey state's image, frame 1: imported with its window.
            GrayScalePresentationStateIOD imported = new GrayScalePresentationStateIOD();
            assertTrue(QuorinNativeRenderer.importPresentationStateIOD(imported, PresentationStateIODs.IMAGE_A, 1,
                                                                       file.toString()));
            assertEquals(1, imported.softCopyVOILUTSequence.size());
        } finally {
            DICOMObjectProxy.nativeFreeInstance(object, null);
        }

        ColorPresentationStateIOD color = PresentationStateIODs.fullColor();
        Path colorFile = RenderFixture.scratch("color-state.dcm");
        assertTrue(QuorinNativeRenderer.savePresentationStateIOD(color, colorFile.toString()));
        PresentationStateIODInformation information = new PresentationStateIODInformation();
        assertTrue(QuorinNativeRenderer.getPresentationStateIODInformation(information, colorFile.toString()));
        assertEquals("1.2.840.10008.5.1.4.1.1.11.2", information.sopClassUID);
    }

    @Test
    void refusalsAndTheirTexts() throws Exception {
        GrayScalePresentationStateIOD grey = PresentationStateIODs.fullGrayscale();
        Path nothing = RenderFixture.scratch("never-written.dcm");
        assertFalse(QuorinNativeRenderer.savePresentationStateIOD(grey, ""));
        assertFalse(QuorinNativeRenderer.savePresentationStateIOD(null, nothing.toString()));
        assertFalse(Files.exists(nothing));
        assertEquals("Rastro::QuorinNativeRenderer_savePresentationStateToMemory Invalid Argument theDDO == NULL",
                     assertThrows(RendererException.class,
                                  () -> QuorinNativeRenderer.savePresentationStateToMemory(grey, 0)).getMessage());
        assertEquals("Rastro::QuorinNativeRenderer_loadGSPSIOD Invalid Argument theDDO == NULL",
                     assertThrows(RendererException.class, () -> QuorinNativeRenderer.loadGSPSIOD(grey, 0)).getMessage());
        long object = DICOMDataObjectProxy.nativeCreateInstance(1);
        try {
            assertEquals("Rastro::QuorinNativeRenderer_loadGSPSIOD Unable to get the GSPS Class",
                         assertThrows(RendererException.class,
                                      () -> QuorinNativeRenderer.loadGSPSIOD(null, object)).getMessage());
            // An empty data set is no presentation state.
            assertFalse(QuorinNativeRenderer.loadGSPSIOD(new GrayScalePresentationStateIOD(), object));
        } finally {
            DICOMObjectProxy.nativeFreeInstance(object, null);
        }
        assertFalse(QuorinNativeRenderer.savePresentationState("no container"));
        assertFalse(QuorinNativeRenderer.loadPresentationState(new StudyGSPSContainer(), "no list"));
        assertFalse(QuorinNativeRenderer.loadPresentationState(null, new StudyGSPS()));
        // A file that is not there: the toolkit's failure, as RendererException.
        assertThrows(RendererException.class, () -> QuorinNativeRenderer.getPresentationStateIODInformation(
                                                  new PresentationStateIODInformation(), nothing.toString()));
    }

    @Test
    void aStudysStatesAreSavedAndLoadedTogether() throws Exception {
        Files.createDirectories(RenderFixture.SCRATCH);
        Path folder = Files.createTempDirectory(RenderFixture.SCRATCH, "study");
        byte[] windows = {1, 2, 3, 4};
        byte[] layout = {9, 8, 7};
        StudyGSPSContainer container = PresentationStateIODs.study(
            folder.toString(), PresentationStateIODs.SERIES,
            new PresentationStateIOD[] {PresentationStateIODs.fullGrayscale(), PresentationStateIODs.fullGrayscale()},
            windows, layout);
        assertTrue(QuorinNativeRenderer.savePresentationState(container));
        Path series = folder.resolve(PresentationStateIODs.SERIES);
        assertTrue(Files.exists(series.resolve("1.dcm")));
        assertTrue(Files.exists(series.resolve("2.dcm")));

        StudyGSPS files = new StudyGSPS();
        files.gspsFiles.add(series.resolve("1.dcm").toString());
        files.gspsFiles.add(series.resolve("2.dcm").toString());
        StudyGSPSContainer loaded = new StudyGSPSContainer();
        assertTrue(QuorinNativeRenderer.loadPresentationState(loaded, files));
        assertEquals(2, loaded.presentationStateIODs.size());
        assertArrayEquals(windows, loaded.studyWindowStateBlob);
    }
}
