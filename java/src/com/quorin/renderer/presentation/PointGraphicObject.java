package com.quorin.renderer.presentation;

/** A graphic object of type "POINT" drawn as a marker: "CROSS", "PLUS" or a dot. */
public class PointGraphicObject extends GraphicObject {
    public String pointType;

    public PointGraphicObject() { super("POINT"); }

    public PointGraphicObject(String pointType, float x, float y) {
        super("POINT", x, y);
        this.pointType = pointType;
    }

    public String getPointTypeAsString() { return pointType; }
}
