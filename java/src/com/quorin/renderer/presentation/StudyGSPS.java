package com.quorin.renderer.presentation;

import java.util.Vector;

/** The presentation-state files of one study, in the order they are to be loaded. */
public class StudyGSPS {
    public final Vector<String> gspsFiles = new Vector<>();

    public StudyGSPS() {}

    public Vector<String> getGSPSFiles() { return gspsFiles; }
}
