package com.quorin.renderer.presentation;

/** One image (and frame) that a presentation-state item applies to; frame -1 means every frame. */
public class ReferencedImage {
    public String sopClassUID;
    public String sopInstanceUID;
    public int frameNumber = -1;

    public ReferencedImage() {}

    public ReferencedImage(String sopClassUID, String sopInstanceUID, int frameNumber) {
        this.sopClassUID = sopClassUID;
        this.sopInstanceUID = sopInstanceUID;
        this.frameNumber = frameNumber;
    }

    public String getSOPClassUID() { return sopClassUID; }
    public String getSOPInstanceUID() { return sopInstanceUID; }
    public int getFrameNumber() { return frameNumber; }

    @Override
    public String toString() { return sopClassUID + "|" + sopInstanceUID + "|" + frameNumber; }
}
