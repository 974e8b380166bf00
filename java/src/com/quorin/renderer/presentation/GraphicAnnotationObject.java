package com.quorin.renderer.presentation;

import java.util.Vector;

/**
 * A graphic annotation of a softcopy presentation state: its graphic objects and its text objects, the graphic
 * layer it is drawn in and the images it applies to (none: every image).
 */
public class GraphicAnnotationObject extends ReferencedImages {
    public final Vector<Object> graphicObjects = new Vector<>();
    public final Vector<TextObject> textObjects = new Vector<>();
    public String graphicLayerName;

    public Vector<Object> getGraphicObjects() { return graphicObjects; }
    public Vector<TextObject> getTextObjects() { return textObjects; }
    public String getGraphicLayerName() { return graphicLayerName; }

    public void setGraphicLayerName(String graphicLayerName) { this.graphicLayerName = graphicLayerName; }

    /** Adds a graphic object of the units, data and type, and answers it. */
    public GraphicObject addGraphicObject(String units, float[] data, String type) {
        GraphicObject object = new GraphicObject(type, data);
        object.graphicAnnotationUnits = units;
        graphicObjects.add(object);
        return object;
    }

    public void addTextObject(TextObject textObject) { textObjects.add(textObject); }

    @Override
    public String toString() {
        return "annotation " + graphicLayerName + " " + referencedImages + " " + graphicObjects + " " + textObjects;
    }
}
