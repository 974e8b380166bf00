package com.quorin.testing.presentation;

import com.quorin.renderer.presentation.ColorPresentationStateIOD;
import com.quorin.renderer.presentation.DisplayArea;
import com.quorin.renderer.presentation.GraphicAnnotationObject;
import com.quorin.renderer.presentation.GraphicLayer;
import com.quorin.renderer.presentation.GraphicObject;
import com.quorin.renderer.presentation.GrayScalePresentationStateIOD;
import com.quorin.renderer.presentation.PresentationStateIOD;
import com.quorin.renderer.presentation.ReferencedImage;
import com.quorin.renderer.presentation.ReferencedSeriesSequenceElement;
import com.quorin.renderer.presentation.SoftcopyPresentationLUT;
import com.quorin.renderer.presentation.SoftcopyVOILUTSequenceElement;
import com.quorin.renderer.presentation.StudyGSPSContainer;
import com.quorin.renderer.presentation.TextObject;
import com.quorin.renderer.presentation.VOILUTSequence;
import java.awt.Point;

/**
 * Presentation-state IODs as the viewer fills them before a save: a fully populated grayscale and colour state
 * for a mammogram, and states that each show one case of the conversion.
 */
public final class PresentationStateIODs {
    private PresentationStateIODs() {}

    public static final String MAMMOGRAM_CLASS = "1.2.840.10008.5.1.4.1.1.1.2";
    public static final String IMAGE_A = "1.2.826.0.1.3680043.2.1143.10.1";
    public static final String IMAGE_B = "1.2.826.0.1.3680043.2.1143.10.2";
    public static final String SERIES = "1.2.826.0.1.3680043.2.1143.20";

    public static GrayScalePresentationStateIOD fullGrayscale() {
        GrayScalePresentationStateIOD state = fill(new GrayScalePresentationStateIOD());
        state.sopClassUID = "1.2.840.10008.5.1.4.1.1.11.1";
        state.presentationLUT = new SoftcopyPresentationLUT("IDENTITY");
        SoftcopyVOILUTSequenceElement voi = new SoftcopyVOILUTSequenceElement();
        voi.addReferencedImage(MAMMOGRAM_CLASS, IMAGE_A, 1);
        voi.setVOILUTSequence(new VOILUTSequence(4096.5, 2047.25));
        state.softCopyVOILUTSequence.add(voi);
        return state;
    }

    public static ColorPresentationStateIOD fullColor() {
        ColorPresentationStateIOD state = fill(new ColorPresentationStateIOD());
        state.sopClassUID = "1.2.840.10008.5.1.4.1.1.11.2";
        state.sopInstanceUID = "1.2.826.0.1.3680043.2.1143.30.2";
        return state;
    }

    /** Every getter null, empty or zero. */
    public static GrayScalePresentationStateIOD empty() { return new GrayScalePresentationStateIOD(); }

    private static <T extends PresentationStateIOD> T fill(T state) {
        state.patientName = "Doe^Jane";
        state.patientID = "MG-0001";
        state.patientBirthDate = "19600101";
        state.patientSex = "F";
        state.studyInstanceUID = "1.2.826.0.1.3680043.2.1143.1";
        state.studyDate = "20240315";
        state.studyTime = "101500";
        state.studyID = "S1";
        state.referringPhysicianName = "Smith^John";
        state.accessionNumber = "A123";
        state.modality = "PR";
        state.seriesInstanceUID = "1.2.826.0.1.3680043.2.1143.2";
        state.seriesNumber = 7;
        state.seriesDescription = "Reading";
        state.seriesCreatedDate = "20240316";
        state.seriesCreatedTime = "093000";
        state.manufacturer = "Quorin";
        state.currentSoftwareVersion = "5.2.1";
        state.currentManufacturerModelName = "Quorin Viewer";
        state.contentLabel = "READING";
        state.contentDescription = "First reading";
        state.presentationCreatedDate = "20240316";
        state.presentationCreatedTime = "093001";
        state.contentCreatorName = "Reader^One";
        state.sopInstanceNumber = 3;
        state.sopInstanceUID = "1.2.826.0.1.3680043.2.1143.30.1";

        ReferencedSeriesSequenceElement series = new ReferencedSeriesSequenceElement(SERIES);
        series.addReferencedImage(MAMMOGRAM_CLASS, IMAGE_A, 1);
        state.referencedSeriesSequence.add(series);

        DisplayArea area = new DisplayArea();
        area.topLeftHandCorner = new Point(1, 1);
        area.bottomRightHandCorner = new Point(2048, 2560);
        area.presentationMode = "MAGNIFY";
        area.presentationPixelMagnificationRatio = 2.5;
        area.presentationPixelSpacing = new double[] {0.07, 0.07};
        area.addReferencedImage(MAMMOGRAM_CLASS, IMAGE_A, 1);
        state.displayAreaObjects.add(area);

        state.imageRotation = 90;
        state.flip = true;

        GraphicAnnotationObject marks = new GraphicAnnotationObject();
        marks.addReferencedImage(MAMMOGRAM_CLASS, IMAGE_A, 1);
        marks.graphicLayerName = "MARKS";
        marks.addGraphicObject("PIXEL", new float[] {10, 20, 110, 20, 110, 120, 10, 120, 10, 20}, "POLYLINE");
        marks.addGraphicObject("PIXEL", new float[] {500.5f, 600.25f, 520.5f, 600.25f}, "CIRCLE");
        state.annotationObjects.add(marks);

        GraphicAnnotationObject notes = new GraphicAnnotationObject();
        notes.graphicLayerName = "NOTES";
        TextObject boxed = new TextObject();
        boxed.setUnformattedTextValue("Mass, 12 mm");
        boxed.setBoundingBoxCoordinates(100, 200, 150, 40);
        boxed.setBoundingBoxAnnotationUnits("PIXEL");
        boxed.setBoundingBoxTextHorizontalJustification("LEFT");
        boxed.setAnchorPoint(300.5f, 400.5f);
        boxed.setAnchorPointAnnotationUnits("PIXEL");
        boxed.setAnchorPointVisibility(true);
        notes.addTextObject(boxed);
        TextObject plain = new TextObject();
        plain.setUnformattedTextValue("Calcifications");
        plain.setBoundingBoxCoordinates(0.125f, 0.25f, 0.375f, 0.0625f);
        plain.setBoundingBoxAnnotationUnits("DISPLAY");
        plain.setBoundingBoxTextHorizontalJustification("CENTER");
        notes.addTextObject(plain);
        state.annotationObjects.add(notes);

        state.graphicLayers.add(new GraphicLayer("MARKS", 1, 65535));
        state.graphicLayers.add(new GraphicLayer("NOTES", 2, 32768));

        state.spineLabelXMLBlob = "<labels/>";
        state.imageViewerLayoutInfo = "<layout rows=\"1\" columns=\"2\"/>";
        state.studyPresentationStepInfo = "step 2";

        state.sharpenType = "UNSHARP";
        state.kernelRows = 3;
        state.kernelColumn = 3;
        state.sharpenKernel = new float[] {0, -1, 0, -1, 5, -1, 0, -1, 0};
        return state;
    }

    /** A displayed area of the size mode and magnification. */
    public static GrayScalePresentationStateIOD displayArea(String mode, double ratio) {
        GrayScalePresentationStateIOD state = empty();
        DisplayArea area = new DisplayArea();
        area.presentationMode = mode;
        area.presentationPixelMagnificationRatio = ratio;
        area.presentationPixelSpacing = new double[] {0.1, 0.085};
        state.displayAreaObjects.add(area);
        return state;
    }

    /** One annotation of one graphic object. */
    public static GrayScalePresentationStateIOD graphic(float[] data) {
        GrayScalePresentationStateIOD state = empty();
        GraphicAnnotationObject annotation = new GraphicAnnotationObject();
        annotation.graphicObjects.add(new GraphicObject("POLYLINE", data));
        state.annotationObjects.add(annotation);
        return state;
    }

    /** One annotation of one text object with the box, and no anchor point but its units. */
    public static GrayScalePresentationStateIOD textBox(float x, float y, float width, float height) {
        GrayScalePresentationStateIOD state = empty();
        GraphicAnnotationObject annotation = new GraphicAnnotationObject();
        TextObject text = new TextObject();
        text.setUnformattedTextValue("box");
        text.setBoundingBoxCoordinates(x, y, width, height);
        text.setAnchorPointAnnotationUnits("PIXEL");
        text.setAnchorPointVisibility(true);
        annotation.addTextObject(text);
        state.annotationObjects.add(annotation);
        return state;
    }

    /** Image A referenced once for each of the frames, in the order given, then image B without a frame. */
    public static GrayScalePresentationStateIOD frames(int[] frames) {
        GrayScalePresentationStateIOD state = empty();
        ReferencedSeriesSequenceElement series = new ReferencedSeriesSequenceElement(SERIES);
        for (int frame : frames)
            series.referencedImages.add(new ReferencedImage(MAMMOGRAM_CLASS, IMAGE_A, frame));
        series.referencedImages.add(new ReferencedImage(MAMMOGRAM_CLASS, IMAGE_B, -1));
        state.referencedSeriesSequence.add(series);
        return state;
    }

    /** A sharpening of the type and columns, 3 rows and a kernel of nine values. */
    public static GrayScalePresentationStateIOD sharpen(String type, int columns) {
        GrayScalePresentationStateIOD state = empty();
        state.sharpenType = type;
        state.kernelRows = 3;
        state.kernelColumn = columns;
        state.sharpenKernel = new float[] {1, 1, 1, 1, 1, 1, 1, 1, 1};
        return state;
    }

    /**
     * Two graphic annotations (the first on image A, the second on image B frame 2), two displayed areas and two
     * VOI items likewise: what an import selects by image.
     */
    public static GrayScalePresentationStateIOD twoImages() {
        GrayScalePresentationStateIOD state = empty();
        state.sopClassUID = "1.2.840.10008.5.1.4.1.1.11.1";
        String[] images = {IMAGE_A, IMAGE_B};
        int[] frames = {1, 2};
        for (int i = 0; i < 2; i++) {
            GraphicAnnotationObject annotation = new GraphicAnnotationObject();
            annotation.addReferencedImage(MAMMOGRAM_CLASS, images[i], frames[i]);
            annotation.graphicLayerName = "LAYER" + i;
            state.annotationObjects.add(annotation);
            DisplayArea area = new DisplayArea();
            area.addReferencedImage(MAMMOGRAM_CLASS, images[i], frames[i]);
            area.presentationMode = "SCALE TO FIT";
            area.bottomRightHandCorner = new Point(100 + i, 200 + i);
            area.topLeftHandCorner = new Point(1, 1);
            state.displayAreaObjects.add(area);
            SoftcopyVOILUTSequenceElement voi = new SoftcopyVOILUTSequenceElement();
            voi.addReferencedImage(MAMMOGRAM_CLASS, images[i], frames[i]);
            voi.setVOILUTSequence(new VOILUTSequence(100 + i, 50 + i));
            state.softCopyVOILUTSequence.add(voi);
        }
        return state;
    }

    /** A study container of the folder and series holding the states and blobs. */
    public static StudyGSPSContainer study(String folder, String series, PresentationStateIOD[] states,
                                           byte[] windowState, byte[] presentationState) {
        StudyGSPSContainer container = new StudyGSPSContainer(folder, series);
        for (PresentationStateIOD state : states) {
            container.presentationStateIODs.add(state);
        }
        container.studyWindowStateBlob = windowState;
        container.studyPresentationStateBlob = presentationState;
        return container;
    }
}
