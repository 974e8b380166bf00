package com.quorin.renderer.presentation;

/**
 * The DICOM text overlay of an image: the text lines of its four corners, top left, top right, bottom left and
 * bottom right, one after the other with a null line between two corners.
 */
public class DICOMOverlay {
    public String[] annotations;

    public DICOMOverlay() {}

    public DICOMOverlay(String... annotations) { this.annotations = annotations; }

    public String[] getAnnotations() { return annotations; }
}
