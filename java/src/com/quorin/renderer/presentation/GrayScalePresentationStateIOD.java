package com.quorin.renderer.presentation;

import java.util.Vector;

/** A grayscale softcopy presentation state: a presentation-state IOD with VOI and presentation lookup tables. */
public class GrayScalePresentationStateIOD extends PresentationStateIOD {
    public SoftcopyPresentationLUT presentationLUT;
    public final Vector<SoftcopyVOILUTSequenceElement> softCopyVOILUTSequence = new Vector<>();

    public GrayScalePresentationStateIOD() {}

    public SoftcopyPresentationLUT getPresentationLUT() { return presentationLUT; }
    public Vector<SoftcopyVOILUTSequenceElement> getSoftCopyVOILUTSequence() { return softCopyVOILUTSequence; }

    public void setPresentationLUT(SoftcopyPresentationLUT lut) { presentationLUT = lut; }
    public void addSoftCopyVOILUTSequenceElement(SoftcopyVOILUTSequenceElement element) {
        softCopyVOILUTSequence.add(element);
    }

    @Override
    public String describe() {
        return super.describe() + "luts " + presentationLUT + " " + softCopyVOILUTSequence + "\n";
    }
}
