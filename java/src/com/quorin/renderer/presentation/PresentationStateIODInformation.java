package com.quorin.renderer.presentation;

import java.util.Vector;

/** What the viewer lists of a presentation-state file without loading it into a state. */
public class PresentationStateIODInformation {
    public String transferSyntaxUID;
    public String sopClassUID;
    public String sopInstanceUID;
    public int instanceNumber;
    public String contentLabel;
    public String description;
    public final Vector<ReferencedSeriesSequenceElement> referencedSeries = new Vector<>();

    public PresentationStateIODInformation() {}

    public void setTransfersysntaxUID(String uid) { transferSyntaxUID = uid; }
    public void setSOPClassUID(String uid) { sopClassUID = uid; }
    public void setSOPInstanceUID(String uid) { sopInstanceUID = uid; }
    public void setInstanceNumber(int number) { instanceNumber = number; }
    public void setContentLabel(String label) { contentLabel = label; }
    public void setDescription(String text) { description = text; }
    public void addReferencedSequenceElement(ReferencedSeriesSequenceElement element) { referencedSeries.add(element); }

    @Override
    public String toString() {
        return transferSyntaxUID + " " + sopClassUID + " " + sopInstanceUID + " " + instanceNumber + " " + contentLabel
            + " " + description + " " + referencedSeries;
    }
}
