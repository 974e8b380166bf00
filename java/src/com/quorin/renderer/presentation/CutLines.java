package com.quorin.renderer.presentation;

import java.util.Vector;

/** The cut lines shown on an image. */
public class CutLines {
    public final Vector<CutLineAnnotation> cutLines = new Vector<>();

    public Vector<CutLineAnnotation> getCutLineVector() { return cutLines; }
}
