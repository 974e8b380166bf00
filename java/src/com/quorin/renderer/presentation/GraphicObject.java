package com.quorin.renderer.presentation;

/**
 * A graphic object of a softcopy presentation state: its type ("POLYLINE", "POINT", "INTERPOLATED", "CIRCLE",
 * "ELLIPSE") and its data, x, y pairs in image pixels.
 */
public class GraphicObject {
    public String graphicType;
    public float[] graphicData;
    /** "PIXEL" or "DISPLAY". */
    public String graphicAnnotationUnits = "PIXEL";

    public GraphicObject() {}

    public GraphicObject(String graphicType, float... graphicData) {
        this.graphicType = graphicType;
        this.graphicData = graphicData;
    }

    public String getGraphicType() { return graphicType; }
    /** The data as the overlay maps it for the display; the image's own without one. */
    public float[] getGraphicData(IPSOverlayInterface overlay) {
        if (graphicData == null) {
            return null;
        }
        return overlay == null ? graphicData.clone() : overlay.toDisplay(graphicData);
    }
    public float[] getGraphicData() { return graphicData == null ? null : graphicData.clone(); }
    public String getGraphicAnnotationUnitsInString() { return graphicAnnotationUnits; }

    @Override
    public String toString() {
        return "graphic " + graphicType + " " + graphicAnnotationUnits + " " + java.util.Arrays.toString(graphicData);
    }
}
