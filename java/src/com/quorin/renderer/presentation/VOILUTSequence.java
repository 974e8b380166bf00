package com.quorin.renderer.presentation;

/** A window of a softcopy VOI LUT item. */
public class VOILUTSequence {
    public double windowWidth;
    public double windowCenter;

    public VOILUTSequence() {}

    public VOILUTSequence(double windowWidth, double windowCenter) {
        this.windowWidth = windowWidth;
        this.windowCenter = windowCenter;
    }

    public double getWindowWidth() { return windowWidth; }
    public double getWindowCenter() { return windowCenter; }

    @Override
    public String toString() { return "window " + windowCenter + "/" + windowWidth; }
}
