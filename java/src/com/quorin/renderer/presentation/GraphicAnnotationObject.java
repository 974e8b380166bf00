package com.quorin.renderer.presentation;

import java.util.Vector;

/** A graphic annotation of a softcopy presentation state: its graphic objects and its text objects. */
public class GraphicAnnotationObject {
    public final Vector<Object> graphicObjects = new Vector<>();
    public final Vector<TextObject> textObjects = new Vector<>();

    public Vector<Object> getGraphicObjects() { return graphicObjects; }
    public Vector<TextObject> getTextObjects() { return textObjects; }
}
