package com.quorin.renderer.presentation;

import java.util.Vector;

/**
 * The grayscale presentation states of one study, saved together as the files folder/series/n.dcm (n counting
 * from 1 in list order), with two study blobs the viewer keeps in the first file.
 */
public class StudyGSPSContainer {
    public String folder;
    public String seriesInstanceUID;
    public byte[] studyWindowStateBlob;
    public byte[] studyPresentationStateBlob;
    public final Vector<PresentationStateIOD> presentationStateIODs = new Vector<>();
    public String contentLabel;
    public String contentDescription;

    public StudyGSPSContainer() {}

    public StudyGSPSContainer(String folder, String seriesInstanceUID) {
        this.folder = folder;
        this.seriesInstanceUID = seriesInstanceUID;
    }

    public String getFolder() { return folder; }
    public String getSeriesInstanceUID() { return seriesInstanceUID; }
    public byte[] getStudyWindowStateBlob() { return studyWindowStateBlob; }
    public byte[] getStudyPresentationStateBlob() { return studyPresentationStateBlob; }
    public Vector<PresentationStateIOD> getPresentationStateIODs() { return presentationStateIODs; }
    public void setStudyWindowStateBlob(byte[] blob) { studyWindowStateBlob = blob; }
    public void setStudyPresentationStateBlob(byte[] blob) { studyPresentationStateBlob = blob; }
    public void setContentLabel(String label) { contentLabel = label; }
    public void setContentDescription(String description) { contentDescription = description; }
}
