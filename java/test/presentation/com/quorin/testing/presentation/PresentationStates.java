package com.quorin.testing.presentation;

import com.quorin.presentation.SpineLabeling.VertebraSpineLabelAnnotation;
import com.quorin.renderer.presentation.AngleAnnotation;
import com.quorin.renderer.presentation.ArrowAnnotation;
import com.quorin.renderer.presentation.Binocular;
import com.quorin.renderer.presentation.CADMarkingSummary;
import com.quorin.renderer.presentation.CobbAngleAnnotation;
import com.quorin.renderer.presentation.ColorPresentationState;
import com.quorin.renderer.presentation.CrossReferenceLine;
import com.quorin.renderer.presentation.CutLineAnnotation;
import com.quorin.renderer.presentation.CutLines;
import com.quorin.renderer.presentation.DICOMOverlay;
import com.quorin.renderer.presentation.DiskLabelAnnotation;
import com.quorin.renderer.presentation.GraphicAnnotationObject;
import com.quorin.renderer.presentation.GraphicObject;
import com.quorin.renderer.presentation.GrayscalePresentationState;
import com.quorin.renderer.presentation.HotLight;
import com.quorin.renderer.presentation.IWOverlayIcon;
import com.quorin.renderer.presentation.JointLineAnnotation;
import com.quorin.renderer.presentation.LineAnnotation;
import com.quorin.renderer.presentation.MagnifyGlass;
import com.quorin.renderer.presentation.PlumbLineAnnotation;
import com.quorin.renderer.presentation.PointGraphicObject;
import com.quorin.renderer.presentation.PresentationState;
import com.quorin.renderer.presentation.ProbeAnnotation;
import com.quorin.renderer.presentation.PseudoColorPresentationState;
import com.quorin.renderer.presentation.ROIAnnotation;
import com.quorin.renderer.presentation.TextAnnotation;
import com.quorin.renderer.presentation.TextObject;
import com.quorin.renderer.presentation.ThreeDCursorIcon;
import com.quorin.renderer.presentation.TransicialLineAnnotation;
import com.quorin.renderer.presentation.USRegionAnnotation;
import com.quorin.renderer.presentation.USRegionArrowAnnotation;
import com.quorin.renderer.presentation.USRegionLineAnnotation;
import java.awt.Point;
import java.awt.Rectangle;
import java.util.Vector;

/**
 * Presentation states and annotations as the viewer makes them, for the renderer's tests and benchmark: a state
 * with every element and every kind of annotation set, one with many annotations, and single annotations.
 */
public final class PresentationStates {
    private PresentationStates() {}

    /** The display the full states are drawn on: the image moved by (1000, 2000). */
    public static DisplayMapping display() { return new DisplayMapping(1000, 2000); }

    public static GrayscalePresentationState full() { return fill(new GrayscalePresentationState()); }

    public static ColorPresentationState fullColor() { return fill(new ColorPresentationState()); }

    public static PseudoColorPresentationState fullPseudoColor() { return fill(new PseudoColorPresentationState()); }

    public static TamperedState tampered() { return fill(new TamperedState()); }

    /** A state with nothing set but what every state has. */
    public static TamperedState plain() { return new TamperedState(); }

    /** Every element of the state set, every kind of annotation present once or more. */
    public static <T extends PresentationState> T fill(T state) {
        state.invert = true;
        state.autoInvert = true;
        state.windowLevelInsteadOfVOILUT = true;
        state.horizontalFlip = true;
        state.dicomTextOverlayShown = true;
        state.colorWindowLevelApplied = true;
        state.overlayPlanesBurntIn = false;
        state.usRegionsShown = true;
        state.zoomFactor = 1.5;
        state.windowWidth = 400.0;
        state.windowCenter = 40.0;
        state.voiLUTIndex = 2;
        state.panX = -12;
        state.panY = 34;
        state.rotation = 90;
        state.sharpenLevel = 3;
        state.interpolation = 8;
        state.viewCodePlacement = 0x0201;

        state.autoInvertText = "AUTO";
        state.probe = probe(50, 60, "1234 HU", true);
        state.dicomOverlay = new DICOMOverlay("TL1", "TL2", null, "TR1", "", null, "BL1", null, "BOLD_BR1");
        state.patientOrientation = new String[] {"A", "P", "R", null};
        state.overlayDisplaySettings = new int[] {10, 20, 30, 40, 50, 60, 5, 7, 1, 0, 1, 1};
        state.overlayFontSize = 14;
        state.overlayFontStyle = 1;
        state.overlayFontName = "Courier";
        state.viewCode = "RCC";
        state.palette = new short[768];
        for (int i = 0; i < state.palette.length; ++i) {
            state.palette[i] = (short) (i * 85);
        }
        state.statusText = "status";
        state.lossyCompressionText = "BOLD_LOSSY";
        state.secondStatusText = "status 2";

        CutLines cutLines = new CutLines();
        cutLines.cutLines.add(cutLine(10, 20, 30, 40, "CUT 1", true, false));
        cutLines.cutLines.add(null);
        cutLines.cutLines.add(cutLine(50, 60, 70, 80, "CUT 2", false, false));
        cutLines.cutLines.add(cutLine(90, 100, 110, 120, "CUT 3", false, true));
        state.cutLines.add(cutLines);
        state.overlayIcons.add(icon("pin", 2, 2, 5, 6, new int[] {0xFF102030, 0x00FFFFFF, 0xFF405060, 0xFF708090}));

        GraphicAnnotationObject graphics = new GraphicAnnotationObject();
        graphics.graphicObjects.add(new GraphicObject("POLYLINE", 1, 2, 3.9f, 4, 5, -6.5f));
        graphics.graphicObjects.add(new PointGraphicObject("CROSS", 7, 8));
        graphics.graphicObjects.add(new GraphicObject("CIRCLE", 10, 10, 13, 14));
        graphics.graphicObjects.add(new GraphicObject("ELLIPSE", 20, 30, 40, 30, 30, 25, 30, 35));
        graphics.graphicObjects.add(new GraphicObject("INTERPOLATED", 1, 1, 2, 2));
        graphics.textObjects.add(textObject("Note", new Rectangle(60, 70, 40, 12), new Point(55, 65), true));
        state.graphicAnnotations.add(graphics);

        state.magnifyGlass = new MagnifyGlass();
        state.magnifyGlass.typeValue = 1;
        state.magnifyGlass.area = new Rectangle(100, 100, 50, 50);
        state.magnifyGlass.zoomFactor = 2.0;
        state.hotLight = new HotLight();
        state.hotLight.maskArea = new Rectangle(5, 6, 70, 80);
        state.hotLight.maskWindow = 300;
        state.hotLight.maskLevel = 50;
        state.binocular = new Binocular();
        state.binocular.maskShapeValue = 0;
        state.binocular.maskArea = new Rectangle(7, 8, 90, 100);

        // One segment leaves the magnifier's area, one has an end inside it, one lies apart.
        state.cadMarkings.add(new GraphicObject("POLYLINE", 90, 90, 120, 120, 200, 200, 220, 90));
        state.cadMarkings.add(new PointGraphicObject("PLUS", 300, 310));
        state.cadMarkings.add(new GraphicObject("CIRCLE", 125, 125, 130, 125));
        state.cadMarkings.add(new GraphicObject("CIRCLE", 400, 400, 410, 400));
        state.cadMarkingSummary = new CADMarkingSummary();
        state.cadMarkingSummary.fontSize = 12;
        state.cadMarkingSummary.fontName = "Tahoma";
        state.cadMarkingSummary.displayLocation = 4;
        state.cadMarkingSummary.algorithmSummary.add("Calc: 2");
        state.cadMarkingSummary.algorithmSummary.add("");
        state.cadMarkingSummary.algorithmSummary.add(Integer.valueOf(5));
        state.cadMarkingSummary.algorithmSummary.add("Mass: 1");

        state.crossReferenceLine = new CrossReferenceLine();
        state.crossReferenceLine.startPoint = new Point(0, 5);
        state.crossReferenceLine.endPoint = new Point(500, 5);
        state.crossReferenceLine.labelBoundingBox = new Rectangle(500, 0, 30, 12);
        state.crossReferenceLine.label = "S12";
        state.threeDCursor = crossHair(200, 300, 10);

        LineAnnotation line = line(10, 10, 110, 10, "100.0 mm");
        line.highlight = true;
        line.highlightThickness = 3;
        line.labelAnchor = true;
        line.labelHighlight = true;
        line.multiLineLabel = true;
        line.warningLabel = true;
        line.startPointHighlight = true;
        line.endPointHighlight = true;
        state.lines.add(line);
        state.lines.add(line(5, 5, 5, 5, null));

        AngleAnnotation angle = new AngleAnnotation();
        angle.firstEndPoint = new Point(0, 100);
        angle.secondEndPoint = new Point(100, 0);
        angle.vertex = new Point(0, 0);
        angle.labelBoundingBox = new Rectangle(10, 10, 30, 12);
        angle.labelAnchor = true;
        angle.label = "90.0";
        angle.vertexPointHighlight = true;
        state.angles.add(angle);

        CobbAngleAnnotation cobb = new CobbAngleAnnotation();
        cobb.startPointFirstRef = new Point(0, 0);
        cobb.endPointFirstRef = new Point(100, 10);
        cobb.startPointSecondRef = new Point(0, 200);
        cobb.endPointSecondRef = new Point(100, 180);
        cobb.labelBoundingBox = new Rectangle(120, 100, 40, 12);
        cobb.labelAnchor = true;
        cobb.label = "17.1";
        cobb.endPointSecondRefHighlight = true;
        state.cobbAngles.add(cobb);

        state.currentLine = line(300, 300, 301, 300, "1 px");

        state.rois.add(roi(0, 0, 100, 50, true));
        TextAnnotation text = new TextAnnotation();
        text.labelBoundingBox = new Rectangle(400, 10, 60, 14);
        text.highlight = true;
        text.text = "Free text";
        state.texts.add(text);
        state.texts.add(null);
        state.texts.add(textAnnotation("Second", 400, 30));

        ArrowAnnotation arrow = new ArrowAnnotation();
        arrow.startPoint = new Point(250, 250);
        arrow.endPoint = new Point(280, 220);
        arrow.labelBoundingBox = new Rectangle(280, 200, 40, 12);
        arrow.labelAnchor = true;
        arrow.label = "Lesion";
        arrow.labelHighlight = true;
        arrow.thickness = 2;
        arrow.endPointHighlight = true;
        state.arrows.add(arrow);

        state.spineLabels.add(vertebra("L1", 100, 100, false));
        VertebraSpineLabelAnnotation odd = vertebra("L2", 100, 200, true);
        odd.editState = true;
        odd.crossHairLength = 4;
        odd.labelHighlight = true;
        state.spineLabels.add(odd);
        state.spineLabels.add(null);
        state.spineLabels.add(diskLabel("L2/L3", 100, 250, true));
        state.spineLabels.add(vertebra("L3", 100, 300, false));

        PlumbLineAnnotation plumb = new PlumbLineAnnotation();
        plumb.startPoint = new Point(600, 0);
        plumb.endPoint = new Point(600, 800);
        plumb.thickness = 2;
        state.plumbLines.add(plumb);

        state.transicialLines.add(transicial());

        JointLineAnnotation joint = new JointLineAnnotation();
        joint.firstEndPoint = new Point(0, 400);
        joint.secondEndPoint = new Point(100, 400);
        joint.vertex = new Point(50, 350);
        joint.tLineStartPoint = new Point(50, 350);
        joint.tLineEndPoint = new Point(50, 450);
        joint.labelBoundingBox = new Rectangle(60, 340, 30, 12);
        joint.label = "135";
        joint.tLineEndPointHighlight = true;
        state.jointLines.add(joint);

        USRegionAnnotation region = new USRegionAnnotation();
        region.bounds = new Rectangle(10, 20, 300, 200);
        region.highlight = true;
        state.usRegions.add(region);
        USRegionArrowAnnotation usArrow = new USRegionArrowAnnotation();
        usArrow.startPoint = new Point(20, 30);
        usArrow.endPoint = new Point(40, 50);
        usArrow.labelBoundingBox = new Rectangle(40, 50, 20, 10);
        usArrow.label = "A";
        state.usRegionArrows.add(usArrow);
        USRegionLineAnnotation usLine = new USRegionLineAnnotation();
        usLine.startPoint = new Point(60, 70);
        usLine.endPoint = new Point(60, 70);
        state.usRegionLines.add(usLine);
        return state;
    }

    /** A state of n measurements and labels of the common kinds, in turn, with no glass. */
    public static GrayscalePresentationState many(int n) {
        GrayscalePresentationState state = new GrayscalePresentationState();
        state.zoomFactor = 0.5;
        state.windowWidth = 4096;
        state.windowCenter = 2048;
        state.dicomTextOverlayShown = true;
        state.dicomOverlay = new DICOMOverlay("Patient", "ID", null, "Study", null, "Series", null, "Image");
        state.patientOrientation = new String[] {"A", "P", "R", "L"};
        state.overlayDisplaySettings = new int[12];
        state.viewCode = "LMLO";
        GraphicAnnotationObject graphics = new GraphicAnnotationObject();
        state.graphicAnnotations.add(graphics);
        for (int i = 0; i < n; ++i) {
            int x = (i * 37) % 2000;
            int y = (i * 53) % 2500;
            switch (i % 8) {
            case 0: state.lines.add(line(x, y, x + 40, y + 30, "50.0 mm")); break;
            case 1: {
                AngleAnnotation angle = new AngleAnnotation();
                angle.firstEndPoint = new Point(x, y + 40);
                angle.secondEndPoint = new Point(x + 40, y);
                angle.vertex = new Point(x, y);
                angle.labelBoundingBox = new Rectangle(x + 5, y + 5, 30, 12);
                angle.label = "90.0";
                state.angles.add(angle);
                break;
            }
            case 2: state.rois.add(roi(x, y, x + 60, y + 40, i % 16 == 2)); break;
            case 3: state.texts.add(textAnnotation("Text " + i, x, y)); break;
            case 4: {
                ArrowAnnotation arrow = new ArrowAnnotation();
                arrow.startPoint = new Point(x, y);
                arrow.endPoint = new Point(x + 30, y - 30);
                arrow.labelBoundingBox = new Rectangle(x + 30, y - 45, 40, 12);
                arrow.label = "Arrow";
                state.arrows.add(arrow);
                break;
            }
            case 5: graphics.graphicObjects.add(new GraphicObject("POLYLINE", x, y, x + 10, y, x + 10, y + 10, x, y + 10)); break;
            case 6: graphics.graphicObjects.add(new GraphicObject("CIRCLE", x, y, x + 8, y + 6)); break;
            default: state.cadMarkings.add(new GraphicObject("POLYLINE", x, y, x + 12, y + 12)); break;
            }
        }
        return state;
    }

    public static ProbeAnnotation probe(int x, int y, String label, boolean background) {
        ProbeAnnotation probe = new ProbeAnnotation();
        probe.probePoint = new Point(x, y);
        probe.labelBoundingBox = new Rectangle(x - 10, y + 10, 60, 14);
        probe.label = label;
        probe.textBackground = background;
        return probe;
    }

    public static LineAnnotation line(int x1, int y1, int x2, int y2, String label) {
        LineAnnotation line = new LineAnnotation();
        line.startPoint = new Point(x1, y1);
        line.endPoint = new Point(x2, y2);
        line.label = label;
        line.labelBoundingBox = new Rectangle(x2 + 5, y2 - 6, 60, 12);
        return line;
    }

    public static ThrowingLine throwingLine() {
        ThrowingLine line = new ThrowingLine();
        line.startPoint = new Point(1, 2);
        line.endPoint = new Point(3, 4);
        return line;
    }

    public static ROIAnnotation roi(int x1, int y1, int x2, int y2, boolean selected) {
        ROIAnnotation roi = new ROIAnnotation();
        roi.firstBoundsPoint = new Point(x1, y1);
        roi.secondBoundsPoint = new Point(x2, y2);
        roi.pointSelected = selected;
        roi.labelBoundingBox = new Rectangle(x2 + 4, y1, 80, 28);
        roi.label = "Mean 12\nSD 3";
        roi.multiLineLabel = true;
        roi.labelAnchor = true;
        return roi;
    }

    public static TextAnnotation textAnnotation(String text, int x, int y) {
        TextAnnotation annotation = new TextAnnotation();
        annotation.labelBoundingBox = new Rectangle(x, y, 60, 14);
        annotation.text = text;
        return annotation;
    }

    public static TextObject textObject(String text, Rectangle box, Point anchor, boolean anchorShown) {
        TextObject object = new TextObject();
        object.unformattedTextValue = text;
        object.boundingBox = box;
        object.anchorPoint = anchor;
        object.anchorPointVisibility = anchorShown;
        return object;
    }

    public static CutLineAnnotation cutLine(int x1, int y1, int x2, int y2, String label, boolean selected,
                                            boolean underMouse) {
        CutLineAnnotation cutLine = new CutLineAnnotation();
        cutLine.startPoint = new Point(x1, y1);
        cutLine.endPoint = new Point(x2, y2);
        cutLine.labelBoundingBox = new Rectangle(x2, y2, 40, 12);
        cutLine.label = label;
        cutLine.selected = selected;
        cutLine.selectedOnMouseOver = underMouse;
        return cutLine;
    }

    public static IWOverlayIcon icon(String name, int width, int height, int x, int y, int[] pixels) {
        IWOverlayIcon icon = new IWOverlayIcon();
        icon.name = name;
        icon.width = width;
        icon.height = height;
        icon.coordinate = new Point(x, y);
        icon.pixelData = pixels;
        return icon;
    }

    /** A cross hair of four lines of the given half length around (x, y). */
    public static ThreeDCursorIcon crossHair(int x, int y, int half) {
        ThreeDCursorIcon cursor = new ThreeDCursorIcon();
        cursor.crossHair = true;
        cursor.topLineStartPoint = new Point(x, y - half);
        cursor.topLineEndPoint = new Point(x, y - 2);
        cursor.bottomLineStartPoint = new Point(x, y + 2);
        cursor.bottomLineEndPoint = new Point(x, y + half);
        cursor.leftLineStartPoint = new Point(x - half, y);
        cursor.leftLineEndPoint = new Point(x - 2, y);
        cursor.rightLineStartPoint = new Point(x + 2, y);
        cursor.rightLineEndPoint = new Point(x + half, y);
        return cursor;
    }

    /** The cursor as an icon of width x height opaque pixels. */
    public static ThreeDCursorIcon cursorIcon(String name, int width, int height, int x, int y) {
        ThreeDCursorIcon cursor = new ThreeDCursorIcon();
        cursor.iconName = name;
        cursor.width = width;
        cursor.height = height;
        cursor.pixelData = new int[width * height];
        java.util.Arrays.fill(cursor.pixelData, 0xFF00FF00);
        cursor.location = new Point(x, y);
        return cursor;
    }

    public static VertebraSpineLabelAnnotation vertebra(String label, int x, int y, boolean odd) {
        VertebraSpineLabelAnnotation vertebra = new VertebraSpineLabelAnnotation();
        vertebra.label = label;
        vertebra.oddVertebra = odd;
        vertebra.startPoint = new Point(x, y);
        vertebra.endPoint = new Point(x + 40, y);
        vertebra.arrowEndPoint = new Point(x + 60, y);
        vertebra.labelBoundingBox = new Rectangle(x + 62, y - 6, 30, 12);
        return vertebra;
    }

    public static DiskLabelAnnotation diskLabel(String text, int x, int y, boolean highlight) {
        DiskLabelAnnotation disk = new DiskLabelAnnotation();
        disk.text = text;
        disk.highlight = highlight;
        disk.labelBoundingBox = new Rectangle(x, y, 40, 12);
        return disk;
    }

    public static TransicialLineAnnotation transicial() {
        TransicialLineAnnotation line = new TransicialLineAnnotation();
        line.baseLine.startPoint = new Point(0, 500);
        line.baseLine.endPoint = new Point(200, 500);
        line.baseLine.labelBoundingBox = new Rectangle(210, 494, 40, 12);
        line.baseLine.label = "base";
        line.firstLine.startPoint = new Point(50, 500);
        line.firstLine.endPoint = new Point(50, 450);
        line.firstLine.labelBoundingBox = new Rectangle(55, 440, 40, 12);
        line.firstLine.labelAnchor = true;
        line.firstLine.label = "12 mm";
        line.firstLine.startPointHighlight = true;
        line.secondLine.startPoint = new Point(150, 500);
        line.secondLine.endPoint = new Point(150, 470);
        line.secondLine.axisPoint = new Point(150, 490);
        line.secondLine.labelBoundingBox = new Rectangle(155, 460, 40, 12);
        line.secondLine.label = "7 mm";
        line.secondLine.startPointHighlight = true;
        line.secondLine.endPointHighlight = true;
        line.warningLabel = true;
        line.thickness = 2;
        return line;
    }

    public static Vector<Object> vectorOf(Object... elements) {
        Vector<Object> vector = new Vector<>();
        for (Object element : elements) {
            vector.add(element);
        }
        return vector;
    }
}
