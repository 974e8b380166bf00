package com.quorin.testing.renderer;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

/** 8-bit grey pictures as binary PGM files, as dcmtk's renderers write them. */
public final class GreyImages {
    /** A picture: width, height and one byte a pixel, rows packed. */
    public record Grey(int width, int height, byte[] pixels) {
        public int at(int x, int y) { return pixels[y * width + x] & 0xFF; }
    }

    private GreyImages() {
    }

    public static Grey readPgm(Path path) throws IOException {
        byte[] file = Files.readAllBytes(path);
        int[] at = {0};
        String magic = token(file, at);
        if (!magic.equals("P5")) {
            throw new IOException(path + ": not a binary PGM");
        }
        int width = Integer.parseInt(token(file, at));
        int height = Integer.parseInt(token(file, at));
        int maximum = Integer.parseInt(token(file, at));
        if (maximum > 255) {
            throw new IOException(path + ": more than 8 bits a pixel");
        }
        int start = at[0] + 1;
        if (file.length - start < width * height) {
            throw new IOException(path + ": truncated");
        }
        byte[] pixels = new byte[width * height];
        System.arraycopy(file, start, pixels, 0, pixels.length);
        return new Grey(width, height, pixels);
    }

    public static void writePgm(Path path, Grey picture) throws IOException {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        out.writeBytes(("P5\n" + picture.width() + " " + picture.height() + "\n255\n").getBytes(StandardCharsets.US_ASCII));
        out.writeBytes(picture.pixels());
        Files.write(path, out.toByteArray());
    }

    private static String token(byte[] file, int[] at) {
        while (at[0] < file.length) {
            if (file[at[0]] == '#') {
                while (at[0] < file.length && file[at[0]] != '\n') {
                    ++at[0];
                }
            } else if (Character.isWhitespace(file[at[0]])) {
                ++at[0];
            } else {
                break;
            }
        }
        int start = at[0];
        while (at[0] < file.length && !Character.isWhitespace(file[at[0]])) {
            ++at[0];
        }
        return new String(file, start, at[0] - start, StandardCharsets.US_ASCII);
    }
}
