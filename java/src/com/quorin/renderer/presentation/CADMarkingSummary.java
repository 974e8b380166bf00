package com.quorin.renderer.presentation;

import java.util.Vector;

/** The summary of the CAD algorithms run on an image: its lines, font and corner. */
public class CADMarkingSummary {
    public int fontSize;
    public String fontName;
    /** 1 or 2 top left, 3 bottom left, 4 top right; other values keep the renderer's corner. */
    public int displayLocation;
    public final Vector<Object> algorithmSummary = new Vector<>();

    public int getCADSummaryFontSize() { return fontSize; }
    public String getCADSummaryFontName() { return fontName; }
    public int getCADMarkingSummaryDisplayLocation(IPSOverlayInterface overlay) { return displayLocation; }
    public Vector<Object> getCADAlgorithmSummary() { return algorithmSummary; }
}
