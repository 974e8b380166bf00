package com.quorin.renderer.presentation;

/** A softcopy VOI LUT item: a window for the images it names (none: every image). */
public class SoftcopyVOILUTSequenceElement extends ReferencedImages {
    public VOILUTSequence voiLUTSequence;

    public SoftcopyVOILUTSequenceElement() {}

    public VOILUTSequence getVOILUTSequence() { return voiLUTSequence; }
    public void setVOILUTSequence(VOILUTSequence voiLUTSequence) { this.voiLUTSequence = voiLUTSequence; }

    @Override
    public String toString() { return "voi " + voiLUTSequence + " " + referencedImages; }
}
