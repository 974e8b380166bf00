package com.quorin.dicomproxy;

/** One element of a DICOM object as the natives describe it: name, value text, value bytes and tag. */
public class DICOMElement {
    private final String description;
    private final String value;
    private final byte[] bytes;
    private final int endian;
    private final int group;
    private final int element;

    public DICOMElement(String description, String value, byte[] bytes, int endian, int group, int element) {
        this.description = description;
        this.value = value;
        this.bytes = bytes;
        this.endian = endian;
        this.group = group;
        this.element = element;
    }

    public String getDescription() { return description; }
    public String getValue() { return value; }
    public byte[] getBytes() { return bytes; }
    /** 1 little endian, 2 big endian. */
    public int getEndian() { return endian; }
    public int getGroup() { return group; }
    public int getElement() { return element; }

    @Override
    public String toString() {
        return String.format("(%04x,%04x) %s = %s", group, element, description, value);
    }
}
