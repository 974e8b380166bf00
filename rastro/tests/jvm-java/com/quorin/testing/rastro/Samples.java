package com.quorin.testing.rastro;

import com.quorin.renderer.presentation.Binocular;
import com.quorin.renderer.presentation.HotLight;
import com.quorin.renderer.presentation.MagnifyGlass;
import java.awt.Point;
import java.awt.Rectangle;
import java.util.Vector;

/** The Java objects the renderer's native tests read, made as the viewer would make them. */
public final class Samples {
    private Samples() {}

    public static AccessSample accessSample() { return new AccessSample(); }

    /** An AccessSample whose text, vector, arrays and geometry are null. */
    public static AccessSample emptyAccessSample() {
        AccessSample sample = new AccessSample();
        sample.text = null;
        sample.vector = null;
        sample.floats = null;
        sample.bytes = null;
        sample.doubles = null;
        sample.bounds = null;
        sample.spot = null;
        return sample;
    }

    /** An AccessSample whose arrays are empty. */
    public static AccessSample emptyArraysSample() {
        AccessSample sample = new AccessSample();
        sample.floats = new float[0];
        sample.bytes = new byte[0];
        sample.doubles = new double[0];
        return sample;
    }

    public static AccessSample textSample(String text) {
        AccessSample sample = new AccessSample();
        sample.text = text;
        return sample;
    }

    /** Moves by (100, 50) and doubles. */
    public static ShiftedOverlay overlay() { return new ShiftedOverlay(100, 50, 2); }

    public static Point point(int x, int y) { return new Point(x, y); }

    public static Rectangle rectangle(int x, int y, int width, int height) { return new Rectangle(x, y, width, height); }

    public static Object integer(int value) { return Integer.valueOf(value); }

    /** A vector as a careless viewer might fill it: nulls and objects of several classes. */
    public static Vector<Object> mixedVector() {
        Vector<Object> elements = new Vector<>();
        elements.add(null);
        elements.add("label");
        elements.add(new Point(5, 6));
        elements.add(null);
        elements.add(new Rectangle(1, 2, 3, 4));
        elements.add(Integer.valueOf(7));
        return elements;
    }

    public static Binocular binocular() {
        Binocular glass = new Binocular();
        glass.maskShapeValue = 0;
        glass.maskArea = new Rectangle(10, 20, 30, 40);
        return glass;
    }

    public static HotLight hotLight() {
        HotLight glass = new HotLight();
        glass.maskShapeValue = 1;
        glass.maskArea = new Rectangle(-5, 10, 40, 20);
        glass.maskWindow = 400;
        glass.maskLevel = -1000;
        return glass;
    }

    public static MagnifyGlass magnifyGlass() {
        MagnifyGlass glass = new MagnifyGlass();
        glass.typeValue = 1;
        glass.area = new Rectangle(30, 40, 64, 48);
        glass.zoomFactor = 2.5;
        glass.invertMode = true;
        return glass;
    }

    /** A native handle as the viewer keeps it in two ints: the high half, then the low half. */
    public static int[] handleHalves(long handle) { return new int[] {(int) (handle >>> 32), (int) handle}; }
}
