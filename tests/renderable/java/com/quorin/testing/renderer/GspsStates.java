package com.quorin.testing.renderer;

import com.quorin.renderer.presentation.GraphicAnnotationObject;
import com.quorin.renderer.presentation.GrayScalePresentationStateIOD;
import com.quorin.renderer.presentation.GrayscalePresentationState;
import com.quorin.renderer.presentation.SoftcopyVOILUTSequenceElement;
import com.quorin.renderer.presentation.TextObject;
import java.awt.Rectangle;

/**
 * Fills the viewer's display state of an image from a grayscale softcopy presentation state loaded into its Java
 * IOD object: the first window, the rotation, the horizontal flip and the text annotations, at zoom 1.
 */
public final class GspsStates {
    private GspsStates() {
    }

    public static GrayscalePresentationState fromIOD(GrayScalePresentationStateIOD iod) {
        GrayscalePresentationState state = new GrayscalePresentationState();
        state.zoomFactor = 1.0;
        state.interpolation = 2;
        state.windowLevelInsteadOfVOILUT = true;
        for (SoftcopyVOILUTSequenceElement element : iod.softCopyVOILUTSequence) {
            if (element.voiLUTSequence != null) {
                state.windowWidth = element.voiLUTSequence.windowWidth;
                state.windowCenter = element.voiLUTSequence.windowCenter;
                break;
            }
        }
        state.rotation = iod.imageRotation;
        state.horizontalFlip = iod.flip;
        for (GraphicAnnotationObject annotation : iod.annotationObjects) {
            if (annotation.textObjects.isEmpty()) {
                continue;
            }
            GraphicAnnotationObject texts = new GraphicAnnotationObject();
            texts.graphicLayerName = annotation.graphicLayerName;
            for (TextObject text : annotation.textObjects) {
                if (text.boundingBox == null && text.boundingBoxCoordinates != null) {
                    text.boundingBox = text.boundingBoxCoordinates.getBounds();
                }
                if (text.boundingBox == null) {
                    text.boundingBox = new Rectangle(0, 0, 0, 0);
                }
                texts.textObjects.add(text);
            }
            state.graphicAnnotations.add(texts);
        }
        return state;
    }
}
