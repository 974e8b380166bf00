package com.quorin.dicomproxy;

import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.Set;

/** Part 10 files written byte by byte in explicit VR little endian, and the offsets of their parts. */
final class Part10Bytes {
    static final String EXPLICIT_LE = "1.2.840.10008.1.2.1";
    static final String JPEG_BASELINE = "1.2.840.10008.1.2.4.50";
    private static final Set<String> LONG_FORM = Set.of("OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV");

    private Part10Bytes() {}

    static byte[] concat(byte[]... parts) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        for (byte[] part : parts) {
            out.writeBytes(part);
        }
        return out.toByteArray();
    }

    private static byte[] header(int group, int element, String vr, long length) {
        if (vr == null) {
            return concat(u16(group, element), u32(length));
        }
        byte[] code = vr.getBytes(StandardCharsets.US_ASCII);
        if (LONG_FORM.contains(vr)) {
            return concat(u16(group, element), code, new byte[2], u32(length));
        }
        return concat(u16(group, element), code, u16((int) length));
    }

    /** One element of defined length. */
    static byte[] el(int group, int element, String vr, byte[] value) {
        return concat(header(group, element, vr, value.length), value);
    }

    /** A text element padded to even length (UI with NUL, others with a blank). */
    static byte[] el(int group, int element, String vr, String value) {
        byte[] bytes = value.getBytes(StandardCharsets.ISO_8859_1);
        if (bytes.length % 2 != 0) {
            bytes = Arrays.copyOf(bytes, bytes.length + 1);
            bytes[bytes.length - 1] = (byte) (vr.equals("UI") ? 0 : ' ');
        }
        return el(group, element, vr, bytes);
    }

    /** An element header with a length that need not match what follows. */
    static byte[] rawHeader(int group, int element, String vr, long length) {
        return header(group, element, vr, length);
    }

    /** A sequence of undefined length with items of undefined length. */
    static byte[] sequence(int group, int element, byte[]... items) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        out.writeBytes(header(group, element, "SQ", 0xFFFFFFFFL));
        for (byte[] item : items) {
            out.writeBytes(header(0xFFFE, 0xE000, null, 0xFFFFFFFFL));
            out.writeBytes(item);
            out.writeBytes(header(0xFFFE, 0xE00D, null, 0));
        }
        out.writeBytes(header(0xFFFE, 0xE0DD, null, 0));
        return out.toByteArray();
    }

    /** A sequence of defined length with items of defined length. */
    static byte[] definedSequence(int group, int element, byte[]... items) {
        ByteArrayOutputStream content = new ByteArrayOutputStream();
        for (byte[] item : items) {
            content.writeBytes(header(0xFFFE, 0xE000, null, item.length));
            content.writeBytes(item);
        }
        return el(group, element, "SQ", content.toByteArray());
    }

    /** Encapsulated pixel data: an empty offset table and the fragments. */
    static byte[] encapsulatedPixels(byte[]... fragments) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        out.writeBytes(header(0x7FE0, 0x0010, "OB", 0xFFFFFFFFL));
        out.writeBytes(header(0xFFFE, 0xE000, null, 0));
        for (byte[] fragment : fragments) {
            out.writeBytes(header(0xFFFE, 0xE000, null, fragment.length));
            out.writeBytes(fragment);
        }
        out.writeBytes(header(0xFFFE, 0xE0DD, null, 0));
        return out.toByteArray();
    }

    /** Preamble, "DICM" and a file meta information group with its group length. */
    static byte[] meta(String sopClass, String sopInstance, String transferSyntax) {
        byte[] group = concat(el(0x0002, 0x0001, "OB", new byte[] {0, 1}), el(0x0002, 0x0002, "UI", sopClass),
                              el(0x0002, 0x0003, "UI", sopInstance), el(0x0002, 0x0010, "UI", transferSyntax),
                              el(0x0002, 0x0012, "UI", "1.2.826.0.1.3680043.9.7133.1"));
        return concat(new byte[128], "DICM".getBytes(StandardCharsets.US_ASCII), el(0x0002, 0x0000, "UL", u32(group.length)),
                      group);
    }

    /** The offset of the data set: just after the group 0002 elements. */
    static int dataSetOffset(byte[] file) {
        int at = 132;
        while (at + 8 <= file.length && u16At(file, at) == 0x0002) {
            String vr = new String(file, at + 4, 2, StandardCharsets.US_ASCII);
            if (LONG_FORM.contains(vr)) {
                at += 12 + (int) u32At(file, at + 8);
            } else {
                at += 8 + u16At(file, at + 6);
            }
        }
        return at;
    }

    /** The value of (0002,0010) without padding. */
    static String transferSyntax(byte[] file) {
        int at = 132;
        while (at + 8 <= file.length && u16At(file, at) == 0x0002) {
            int length = u16At(file, at + 6);
            String vr = new String(file, at + 4, 2, StandardCharsets.US_ASCII);
            if (LONG_FORM.contains(vr)) {
                at += 12 + (int) u32At(file, at + 8);
                continue;
            }
            if (u16At(file, at + 2) == 0x0010) {
                return new String(file, at + 8, length, StandardCharsets.US_ASCII).replace("\0", "").trim();
            }
            at += 8 + length;
        }
        return null;
    }

    /** The data set bytes of a file. */
    static byte[] dataSet(byte[] file) {
        return Arrays.copyOfRange(file, dataSetOffset(file), file.length);
    }

    /** The offset of the top-level pixel data: the last (7FE0,0010) tag in the file, in either byte order. */
    static int pixelDataOffset(byte[] file, boolean bigEndian) {
        byte[] tag = bigEndian ? new byte[] {0x7F, (byte) 0xE0, 0x00, 0x10} : new byte[] {(byte) 0xE0, 0x7F, 0x10, 0x00};
        for (int at = file.length - 6; at >= 0; --at) {
            if (file[at] == tag[0] && file[at + 1] == tag[1] && file[at + 2] == tag[2] && file[at + 3] == tag[3]
                && file[at + 4] == 'O') {
                return at;
            }
        }
        return -1;
    }

    static int indexOf(byte[] bytes, byte[] pattern) {
        outer:
        for (int at = 0; at + pattern.length <= bytes.length; ++at) {
            for (int i = 0; i < pattern.length; ++i) {
                if (bytes[at + i] != pattern[i]) {
                    continue outer;
                }
            }
            return at;
        }
        return -1;
    }

    static byte[] u16(int... values) {
        return BridgeTestSupport.le16(values);
    }

    static byte[] u32(long... values) {
        return BridgeTestSupport.le32(values);
    }

    static int u16At(byte[] bytes, int at) {
        return (bytes[at] & 0xFF) | (bytes[at + 1] & 0xFF) << 8;
    }

    static long u32At(byte[] bytes, int at) {
        return (u16At(bytes, at) | (long) u16At(bytes, at + 2) << 16);
    }
}
