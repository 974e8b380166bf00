package com.quorin.renderer.presentation;

import java.util.Vector;

/** The list of referenced images that several presentation-state objects keep. */
public class ReferencedImages {
    public final Vector<ReferencedImage> referencedImages = new Vector<>();

    public Vector<ReferencedImage> getReferencedImages() { return referencedImages; }

    public void addReferencedImage(String sopClassUID, String sopInstanceUID, int frameNumber) {
        referencedImages.add(new ReferencedImage(sopClassUID, sopInstanceUID, frameNumber));
    }
}
