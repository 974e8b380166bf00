package com.quorin.renderer.presentation;

import java.util.Vector;

/**
 * What the three kinds of presentation state share: everything that decides how one image is shown, handed to
 * the renderer as one flat array of 35 elements ({@link #getObjectsForNative}).
 */
public abstract class PresentationState {
    // Flags word 1.
    public boolean invert;
    public boolean autoInvert;
    public boolean windowLevelInsteadOfVOILUT;
    public boolean horizontalFlip;
    public boolean dicomTextOverlayShown;
    public boolean colorWindowLevelApplied;
    public boolean overlayPlanesBurntIn = true;
    public boolean annotationShadow;
    // Flags word 2.
    public boolean usRegionsShown;
    public boolean annotationsShown = true;
    public boolean crossReferenceLinesShown = true;
    public boolean cadMarkingsShown = true;
    public boolean cadMarkingSummaryShown = true;

    public double zoomFactor;
    public double windowWidth = 1.0;
    public double windowCenter;

    public int voiLUTIndex;
    public int panX;
    public int panY;
    public int rotation;
    public int sharpenLevel;
    /** 2 linear, 8 super-sampling. */
    public int interpolation = 2;
    /** The native handle of the data set that holds the presentation LUT sequence; 0 for none. */
    public long presentationLUTDataSet;
    /** Low byte 1 (top) or 3 (bottom); next byte 2 for the left corner, anything else the right. */
    public int viewCodePlacement;

    public String autoInvertText;
    public ProbeAnnotation probe;
    public DICOMOverlay dicomOverlay;
    /** Ruler x, top y, left x, y, lengths, divisions, tick length, then four flags as ints. */
    public int[] overlayDisplaySettings;
    public int overlayFontSize;
    public int overlayFontStyle;
    public String overlayFontName;
    public String viewCode;
    /** 256 entries of red, green and blue. */
    public short[] palette;
    public String statusText;
    public String lossyCompressionText;
    public String secondStatusText;
    public String[] patientOrientation;

    public final Vector<CutLines> cutLines = new Vector<>();
    public final Vector<IWOverlayIcon> overlayIcons = new Vector<>();
    public final Vector<GraphicAnnotationObject> graphicAnnotations = new Vector<>();
    public MagnifyGlass magnifyGlass;
    public HotLight hotLight;
    public Binocular binocular;
    public final Vector<GraphicObject> cadMarkings = new Vector<>();
    public CADMarkingSummary cadMarkingSummary;
    public CrossReferenceLine crossReferenceLine;
    public ThreeDCursorIcon threeDCursor;
    public final Vector<LineAnnotation> lines = new Vector<>();
    public final Vector<AngleAnnotation> angles = new Vector<>();
    public final Vector<CobbAngleAnnotation> cobbAngles = new Vector<>();
    /** The line being drawn. */
    public LineAnnotation currentLine;
    public final Vector<ROIAnnotation> rois = new Vector<>();
    public final Vector<TextAnnotation> texts = new Vector<>();
    public final Vector<ArrowAnnotation> arrows = new Vector<>();
    /** Vertebra and disk labels. */
    public final Vector<Object> spineLabels = new Vector<>();
    public final Vector<PlumbLineAnnotation> plumbLines = new Vector<>();
    public final Vector<TransicialLineAnnotation> transicialLines = new Vector<>();
    public final Vector<JointLineAnnotation> jointLines = new Vector<>();
    public final Vector<USRegionAnnotation> usRegions = new Vector<>();
    public final Vector<USRegionArrowAnnotation> usRegionArrows = new Vector<>();
    public final Vector<USRegionLineAnnotation> usRegionLines = new Vector<>();

    private static int bit(boolean set, int position) { return set ? 1 << position : 0; }

    public int flagsWord1() {
        return bit(invert, 0) | bit(autoInvert, 1) | bit(windowLevelInsteadOfVOILUT, 2) | bit(horizontalFlip, 3)
               | bit(dicomTextOverlayShown, 5) | bit(colorWindowLevelApplied, 6) | bit(overlayPlanesBurntIn, 7)
               | bit(annotationShadow, 8);
    }

    public int flagsWord2() {
        return bit(usRegionsShown, 0) | bit(annotationsShown, 1) | bit(crossReferenceLinesShown, 2)
               | bit(cadMarkingsShown, 3) | bit(cadMarkingSummaryShown, 4);
    }

    /** The state as the renderer reads it; the overlay maps between image and display (may be null). */
    public Object[] getObjectsForNative(IPSOverlayInterface overlay) {
        Object[] elements = new Object[35];
        elements[0] = autoInvertText;
        elements[1] = probe;
        elements[2] = dicomOverlay;
        elements[3] = overlayDisplaySettings;
        elements[4] = new int[] {overlayFontSize, overlayFontStyle};
        elements[5] = overlayFontName;
        elements[6] = viewCode;
        elements[7] = palette;
        elements[8] = statusText;
        elements[9] = lossyCompressionText;
        elements[10] = secondStatusText;
        elements[11] = cutLines;
        elements[12] = overlayIcons;
        elements[13] = graphicAnnotations;
        elements[14] = magnifyGlass;
        elements[15] = hotLight;
        elements[16] = cadMarkings;
        elements[17] = cadMarkingSummary;
        elements[18] = crossReferenceLine;
        elements[19] = threeDCursor;
        elements[20] = new int[] {flagsWord1(), flagsWord2()};
        elements[21] = new double[] {zoomFactor, windowWidth, windowCenter};
        elements[22] = new int[] {voiLUTIndex, panX, panY, rotation, sharpenLevel, interpolation,
                                  (int) (presentationLUTDataSet >>> 32), (int) presentationLUTDataSet,
                                  viewCodePlacement};
        elements[23] = lines;
        elements[24] = angles;
        elements[25] = cobbAngles;
        elements[26] = currentLine;
        elements[27] = rois;
        elements[28] = texts;
        elements[29] = arrows;
        elements[30] = spineLabels;
        elements[31] = binocular;
        elements[32] = plumbLines;
        elements[33] = transicialLines;
        elements[34] = jointLines;
        return elements;
    }

    /** Top, bottom, left and right, as the DICOM overlay shows them. The name is as the renderer calls it. */
    public String[] getPatatientOrientation() { return patientOrientation; }

    public Vector<USRegionAnnotation> getUSRegionAnnotations() { return usRegions; }
    public Vector<USRegionArrowAnnotation> getUSRegionArrowAnnotations() { return usRegionArrows; }
    public Vector<USRegionLineAnnotation> getUSRegionLineAnnotations() { return usRegionLines; }
}
