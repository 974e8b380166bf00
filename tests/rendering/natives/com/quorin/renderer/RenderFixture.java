package com.quorin.renderer;

import com.quorin.dicomproxy.DICOMObjectProxy;
import com.quorin.dicomproxy.DICOMDataObjectProxy;
import com.quorin.dicomproxy.Tagbridge;
import com.quorin.testing.renderer.MammogramFile;
import com.quorin.testing.renderer.Renderables;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * A synthetic mammogram loaded through the DICOM bridge with its decoded-pixel record, as the viewer hands both to
 * the renderer; the toolkit set up with the shipped dictionaries first.
 */
final class RenderFixture implements AutoCloseable {
    static final Path SOURCE = Paths.get(System.getProperty("qn.source.dir", "."));
    static final Path SCRATCH = Paths.get(System.getProperty("qn.scratch.dir", System.getProperty("java.io.tmpdir")));

    private static boolean configured;

    final int rows;
    final int columns;
    final long dataObject;
    final long renderable;

    static synchronized void configureToolkit() {
        if (configured) {
            return;
        }
        Path data = SOURCE.resolve("data");
        if (!Tagbridge.nativeSetDefaultDataDictionary(data.resolve("datadict.txt").toString())
            || !Tagbridge.nativeSetDefaultUIDDictionary(data.resolve("uiddict.txt").toString())
            || !Tagbridge.nativeSetDefaultPrivateDictionary(data.resolve("QUORIN0.dct").toString())) {
            throw new IllegalStateException("the shipped dictionaries did not load");
        }
        configured = true;
    }

    static Path scratch(String name) throws IOException {
        Files.createDirectories(SCRATCH);
        Path path = SCRATCH.resolve(name);
        Files.deleteIfExists(path);
        return path;
    }

    /** A mammogram of the size, loaded from a file written for it. */
    RenderFixture(int rows, int columns) throws IOException {
        configureToolkit();
        this.rows = rows;
        this.columns = columns;
        Path file = scratch("mammogram-" + rows + "x" + columns + ".dcm");
        MammogramFile.write(file, rows, columns, "1.2.826.0.1.3680043.10.5.1", "1.2.826.0.1.3680043.10.5.2",
                            "1.2.826.0.1.3680043.10.5.3." + rows);
        dataObject = DICOMDataObjectProxy.nativeCreateInstance(1);
        if (!DICOMObjectProxy.nativeLoadFromFile(dataObject, file.toString())) {
            throw new IOException("the mammogram did not load");
        }
        renderable = Renderables.create(dataObject);
    }

    @Override
    public void close() {
        Renderables.free(renderable);
        DICOMObjectProxy.nativeFreeInstance(dataObject, null);
    }
}
