package com.quorin.testing.rastro;

import java.awt.geom.Point2D;
import java.awt.geom.Rectangle2D;
import java.util.Vector;

/** An object with a getter of every type the renderer's typed getters read, and a text setter. */
public class AccessSample {
    public int intValue = 42;
    public long longValue = (1L << 40) + 5;
    public short shortValue = -7;
    public float floatValue = 1.5f;
    public double doubleValue = -2.25;
    public boolean flag = true;
    public String text = "Gr\u00f6\u00dfe";
    public Vector<Object> vector = new Vector<>();
    public float[] floats = {1.5f, -2f, 1e30f};
    public byte[] bytes = {0, 127, -128, -1};
    public double[] doubles = {0.1, -1e300};
    public Rectangle2D.Float bounds = new Rectangle2D.Float(10.5f, 20f, 5f, 4f);
    public Point2D.Float spot = new Point2D.Float(1.25f, -3f);
    /** What setText received, and how often it was called. */
    public String received;
    public int setterCalls;

    public int getInt() { return intValue; }
    public long getLong() { return longValue; }
    public short getShort() { return shortValue; }
    public float getFloat() { return floatValue; }
    public double getDouble() { return doubleValue; }
    public boolean isFlag() { return flag; }
    public String getText() { return text; }
    public Vector<Object> getVector() { return vector; }
    public float[] getFloats() { return floats; }
    public byte[] getBytes() { return bytes; }
    public double[] getDoubles() { return doubles; }
    public Rectangle2D.Float getBounds() { return bounds; }
    public Point2D.Float getSpot() { return spot; }

    public void setText(String value) {
        received = value;
        ++setterCalls;
    }

    public int getFailing() { throw new IllegalStateException("the getter fails"); }
    public String getFailingText() { throw new IllegalStateException("the getter fails"); }
    public void setFailing(String value) { throw new IllegalStateException("the setter fails"); }
}
