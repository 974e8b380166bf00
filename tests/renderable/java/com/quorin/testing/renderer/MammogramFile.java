package com.quorin.testing.renderer;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Writes synthetic 16-bit mammograms as Part 10 files (explicit VR little endian): 14 bits stored, MONOCHROME2, a
 * half ellipse of bright tissue on the chest-wall side over a dark background with a soft ramp, a few dense
 * spots, and the image's own window. The same size always gives the same pixels.
 */
public final class MammogramFile {
    public static final String MAMMOGRAPHY_FOR_PRESENTATION = "1.2.840.10008.5.1.4.1.1.1.2";
    public static final String EXPLICIT_LITTLE_ENDIAN = "1.2.840.10008.1.2.1";
    public static final int WINDOW_CENTER = 7000;
    public static final int WINDOW_WIDTH = 9000;

    private MammogramFile() {
    }

    /** The stored values, row by row. */
    public static short[] pixels(int rows, int columns) {
        short[] values = new short[rows * columns];
        long seed = 0x5DEECE66DL ^ (rows * 31L + columns);
        for (int y = 0; y < rows; ++y) {
            double dy = (y - rows / 2.0) / (0.45 * rows);
            for (int x = 0; x < columns; ++x) {
                double dx = x / (0.8 * columns);
                double tissue = Math.max(0.0, 1.0 - dx * dx - dy * dy);
                seed = (seed * 0x5DEECE66DL + 0xBL) & ((1L << 48) - 1);
                double noise = ((seed >>> 17) & 0xFF) - 128;
                double value = 500 + 15000 * Math.sqrt(tissue) + 800.0 * x / columns + noise;
                // Dense spots on a grid inside the tissue.
                if (tissue > 0.2 && (x / 37) % 5 == 2 && (y / 41) % 4 == 1) {
                    value += 900;
                }
                values[y * columns + x] = (short) Math.max(0, Math.min(16383, (int) value));
            }
        }
        return values;
    }

    /** Writes the mammogram with the given instance UIDs (study, series, instance). */
    public static void write(Path path, int rows, int columns, String studyUID, String seriesUID, String instanceUID)
        throws IOException {
        ByteArrayOutputStream body = new ByteArrayOutputStream();
        body.writeBytes(text(0x0008, 0x0016, "UI", MAMMOGRAPHY_FOR_PRESENTATION));
        body.writeBytes(text(0x0008, 0x0018, "UI", instanceUID));
        body.writeBytes(text(0x0008, 0x0060, "CS", "MG"));
        body.writeBytes(text(0x0010, 0x0010, "PN", "Render^Road"));
        body.writeBytes(text(0x0010, 0x0020, "LO", "ROAD"));
        body.writeBytes(text(0x0020, 0x000D, "UI", studyUID));
        body.writeBytes(text(0x0020, 0x000E, "UI", seriesUID));
        body.writeBytes(text(0x0020, 0x0013, "IS", "1"));
        body.writeBytes(text(0x0020, 0x0020, "CS", "A\\R"));
        body.writeBytes(u16(0x0028, 0x0002, 1));
        body.writeBytes(text(0x0028, 0x0004, "CS", "MONOCHROME2"));
        body.writeBytes(u16(0x0028, 0x0010, rows));
        body.writeBytes(u16(0x0028, 0x0011, columns));
        body.writeBytes(u16(0x0028, 0x0100, 16));
        body.writeBytes(u16(0x0028, 0x0101, 14));
        body.writeBytes(u16(0x0028, 0x0102, 13));
        body.writeBytes(u16(0x0028, 0x0103, 0));
        body.writeBytes(text(0x0028, 0x1050, "DS", Integer.toString(WINDOW_CENTER)));
        body.writeBytes(text(0x0028, 0x1051, "DS", Integer.toString(WINDOW_WIDTH)));
        short[] values = pixels(rows, columns);
        byte[] data = new byte[values.length * 2];
        for (int i = 0; i < values.length; ++i) {
            data[2 * i] = (byte) values[i];
            data[2 * i + 1] = (byte) (values[i] >> 8);
        }
        body.writeBytes(element(0x7FE0, 0x0010, "OW", data));

        ByteArrayOutputStream meta = new ByteArrayOutputStream();
        meta.writeBytes(element(0x0002, 0x0001, "OB", new byte[] {0, 1}));
        meta.writeBytes(text(0x0002, 0x0002, "UI", MAMMOGRAPHY_FOR_PRESENTATION));
        meta.writeBytes(text(0x0002, 0x0003, "UI", instanceUID));
        meta.writeBytes(text(0x0002, 0x0010, "UI", EXPLICIT_LITTLE_ENDIAN));
        meta.writeBytes(text(0x0002, 0x0012, "UI", "1.2.826.0.1.3680043.10.1"));

        ByteArrayOutputStream file = new ByteArrayOutputStream();
        file.writeBytes(new byte[128]);
        file.writeBytes("DICM".getBytes(StandardCharsets.US_ASCII));
        file.writeBytes(u32(0x0002, 0x0000, meta.size()));
        meta.writeTo(file);
        body.writeTo(file);
        Files.write(path, file.toByteArray());
    }

    private static byte[] element(int group, int element, String vr, byte[] value) {
        boolean longForm = vr.equals("OB") || vr.equals("OW") || vr.equals("SQ") || vr.equals("UN");
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        out.writeBytes(new byte[] {(byte) group, (byte) (group >> 8), (byte) element, (byte) (element >> 8)});
        out.writeBytes(vr.getBytes(StandardCharsets.US_ASCII));
        int length = value.length;
        if (longForm) {
            out.writeBytes(new byte[] {0, 0, (byte) length, (byte) (length >> 8), (byte) (length >> 16),
                                       (byte) (length >> 24)});
        } else {
            out.writeBytes(new byte[] {(byte) length, (byte) (length >> 8)});
        }
        out.writeBytes(value);
        return out.toByteArray();
    }

    private static byte[] text(int group, int element, String vr, String value) {
        byte[] bytes = value.getBytes(StandardCharsets.US_ASCII);
        if (bytes.length % 2 != 0) {
            byte[] padded = new byte[bytes.length + 1];
            System.arraycopy(bytes, 0, padded, 0, bytes.length);
            padded[bytes.length] = (byte) (vr.equals("UI") ? 0 : ' ');
            bytes = padded;
        }
        return element(group, element, vr, bytes);
    }

    private static byte[] u16(int group, int element, int value) {
        return element(group, element, "US", new byte[] {(byte) value, (byte) (value >> 8)});
    }

    private static byte[] u32(int group, int element, int value) {
        return element(group, element, "UL",
                       new byte[] {(byte) value, (byte) (value >> 8), (byte) (value >> 16), (byte) (value >> 24)});
    }
}
