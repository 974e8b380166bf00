package com.quorin.renderer.presentation;

import java.util.Vector;

/** The presentation lookup table of a grayscale presentation state: a shape, or a table. */
public class SoftcopyPresentationLUT {
    /** "IDENTITY" or "INVERSE". */
    public String presentationLUTShape;
    public final Vector<Object> presentationLUT = new Vector<>();

    public SoftcopyPresentationLUT() {}

    public SoftcopyPresentationLUT(String presentationLUTShape) { this.presentationLUTShape = presentationLUTShape; }

    public String getPresentationLUTShape() { return presentationLUTShape; }
    public Vector<Object> getPresentationLUT() { return presentationLUT; }

    @Override
    public String toString() { return "presentation LUT " + presentationLUTShape; }
}
