package com.quorin.renderer.presentation;

import java.awt.Point;
import java.util.Arrays;
import java.util.Vector;

/** A displayed area of a presentation state: the corners shown, the size mode and the images it applies to. */
public class DisplayArea {
    public Point topLeftHandCorner;
    public Point bottomRightHandCorner;
    /** "SCALE TO FIT", "TRUE SIZE" or "MAGNIFY". */
    public String presentationMode;
    public double presentationPixelMagnificationRatio;
    /** Row spacing, column spacing; null when none is given. */
    public double[] presentationPixelSpacing;
    public final Vector<ReferencedImage> referencedImageSequence = new Vector<>();

    public DisplayArea() {}

    public Point getTopLeftHandCorner() { return topLeftHandCorner; }
    public Point getBottomRightHandCorner() { return bottomRightHandCorner; }
    public String getPresentationMode() { return presentationMode; }
    public double getPresentationPixelMagnificationRatio() { return presentationPixelMagnificationRatio; }
    public Vector<ReferencedImage> getReferencedImageSequence() { return referencedImageSequence; }
    public double[] getPresentationPixelSpacing() {
        return presentationPixelSpacing == null ? null : presentationPixelSpacing.clone();
    }

    public void addReferencedImage(String sopClassUID, String sopInstanceUID, int frameNumber) {
        referencedImageSequence.add(new ReferencedImage(sopClassUID, sopInstanceUID, frameNumber));
    }
    public void setPresentationMode(String presentationMode) { this.presentationMode = presentationMode; }
    public void setPresentationPixelMagnificationRatio(double ratio) { presentationPixelMagnificationRatio = ratio; }
    public void setPixelSpacing(double rowSpacing, double columnSpacing) {
        presentationPixelSpacing = new double[] {rowSpacing, columnSpacing};
    }
    public void setDisplayArea(int left, int top, int right, int bottom) {
        topLeftHandCorner = new Point(left, top);
        bottomRightHandCorner = new Point(right, bottom);
    }

    @Override
    public String toString() {
        return "area " + topLeftHandCorner + " " + bottomRightHandCorner + " " + presentationMode + " "
            + presentationPixelMagnificationRatio + " " + Arrays.toString(presentationPixelSpacing) + " "
            + referencedImageSequence;
    }
}
