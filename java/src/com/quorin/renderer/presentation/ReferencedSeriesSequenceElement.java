package com.quorin.renderer.presentation;

/** A series that a presentation state applies to, with its images. */
public class ReferencedSeriesSequenceElement extends ReferencedImages {
    public String seriesInstanceUID;

    public ReferencedSeriesSequenceElement() {}

    public ReferencedSeriesSequenceElement(String seriesInstanceUID) { this.seriesInstanceUID = seriesInstanceUID; }

    public String getSeriesInstanceUID() { return seriesInstanceUID; }

    @Override
    public String toString() { return "series " + seriesInstanceUID + " " + referencedImages; }
}
