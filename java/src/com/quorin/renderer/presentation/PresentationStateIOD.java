package com.quorin.renderer.presentation;

import java.util.Arrays;
import java.util.Vector;

/**
 * A softcopy presentation state as the viewer saves it to and reads it from a DICOM presentation-state object:
 * patient, study, series and equipment, the state's identification, the images it applies to, displayed areas,
 * rotation and flip, annotations and their layers, the viewer's own state and the sharpening filter. The
 * getters are what a save reads; the setters are what a load fills (a loaded state names the equipment that
 * created it apart from the viewer's own).
 */
public abstract class PresentationStateIOD {
    public String patientName;
    public String patientID;
    public String patientBirthDate;
    public String patientSex;

    public String studyInstanceUID;
    public String studyDate;
    public String studyTime;
    public String studyID;
    public String referringPhysicianName;
    public String accessionNumber;

    public String modality;
    public String seriesInstanceUID;
    public int seriesNumber;
    public String seriesDescription;
    public String seriesCreatedDate;
    public String seriesCreatedTime;

    public String manufacturer;
    public String currentSoftwareVersion;
    public String currentManufacturerModelName;
    public String createdGSPSManufacturer;
    public String createdGSPSSoftwareVersion;
    public String createdGSPSManufacturerModelName;

    public String contentLabel;
    public String contentDescription;
    public String presentationCreatedDate;
    public String presentationCreatedTime;
    public String contentCreatorName;
    public int sopInstanceNumber;
    public String sopClassUID;
    public String sopInstanceUID;

    public final Vector<ReferencedSeriesSequenceElement> referencedSeriesSequence = new Vector<>();
    public final Vector<DisplayArea> displayAreaObjects = new Vector<>();
    public short imageRotation;
    public boolean flip;
    public final Vector<GraphicAnnotationObject> annotationObjects = new Vector<>();
    public final Vector<GraphicLayer> graphicLayers = new Vector<>();

    public String spineLabelXMLBlob;
    public String imageViewerLayoutInfo;
    public String studyPresentationStepInfo;

    public String sharpenType;
    public int kernelRows;
    public int kernelColumn;
    public float[] sharpenKernel;

    public String getPatientName() { return patientName; }
    public String getPatientID() { return patientID; }
    public String getPatientBirthDate() { return patientBirthDate; }
    public String getPatientSex() { return patientSex; }
    public String getStudyInstanceUID() { return studyInstanceUID; }
    public String getStudyDate() { return studyDate; }
    public String getStudyTime() { return studyTime; }
    public String getStudyID() { return studyID; }
    public String getReferringPhysicianName() { return referringPhysicianName; }
    public String getAccessionNumber() { return accessionNumber; }
    public String getModality() { return modality; }
    public String getSeriesInstanceUID() { return seriesInstanceUID; }
    public int getSeriesNumber() { return seriesNumber; }
    public String getSeriesDescription() { return seriesDescription; }
    public String getSeriesCreatedDate() { return seriesCreatedDate; }
    public String getSeriesCreatedTime() { return seriesCreatedTime; }
    public String getManufacturer() { return manufacturer; }
    public String getCurrentSoftwareVersion() { return currentSoftwareVersion; }
    public String getCurrentManufacturerModelName() { return currentManufacturerModelName; }
    public String getContentLabel() { return contentLabel; }
    public String getContentDescription() { return contentDescription; }
    public String getPresentationCreatedDate() { return presentationCreatedDate; }
    public String getPresentationCreatedTime() { return presentationCreatedTime; }
    public String getContentCreatorName() { return contentCreatorName; }
    public int getSOPInstanceNumber() { return sopInstanceNumber; }
    public String getSOPClassUID() { return sopClassUID; }
    public String getSOPInstanceUID() { return sopInstanceUID; }
    public Vector<ReferencedSeriesSequenceElement> getReferencedSeriesSequence() { return referencedSeriesSequence; }
    public Vector<DisplayArea> getDisplayAreaObjects() { return displayAreaObjects; }
    public short getImageRotation() { return imageRotation; }
    public boolean isFlip() { return flip; }
    public Vector<GraphicAnnotationObject> getAnnotationObjects() { return annotationObjects; }
    public Vector<GraphicLayer> getGraphicLayers() { return graphicLayers; }
    public String getSpineLabelXMLBlob() { return spineLabelXMLBlob; }
    public String getImageViewrLayoutInfo() { return imageViewerLayoutInfo; }
    public String getStudyPresentationStepInfo() { return studyPresentationStepInfo; }
    public String getSharpenType() { return sharpenType; }
    public int getKernelRows() { return kernelRows; }
    public int getKernelColumn() { return kernelColumn; }
    public float[] getSharpenKernel() { return sharpenKernel == null ? null : sharpenKernel.clone(); }

    public void setStudyInstanceUID(String uid) { studyInstanceUID = uid; }
    public void setSeriesInstanceUID(String uid) { seriesInstanceUID = uid; }
    public void setSOPInstanceUID(String uid) { sopInstanceUID = uid; }
    public void setSeriesCreatedDate(String date) { seriesCreatedDate = date; }
    public void setSeriesCreatedTime(String time) { seriesCreatedTime = time; }
    public void setModality(String modality) { this.modality = modality; }
    public void setCreatedGSPSManufacturer(String name) { createdGSPSManufacturer = name; }
    public void setCreatedGSPSSoftwareVersion(String version) { createdGSPSSoftwareVersion = version; }
    public void setCreatedGSPSManufacturerModelName(String name) { createdGSPSManufacturerModelName = name; }
    public void setInstanceNumber(int number) { sopInstanceNumber = number; }
    public void setContentLabel(String label) { contentLabel = label; }
    public void setContentDescription(String description) { contentDescription = description; }
    public void setPresentationCreatedDate(String date) { presentationCreatedDate = date; }
    public void setPresentationCreatedTime(String time) { presentationCreatedTime = time; }
    public void setContentCreatorName(String name) { contentCreatorName = name; }
    public void addReferencedSequenceElement(ReferencedSeriesSequenceElement element) {
        referencedSeriesSequence.add(element);
    }
    public void addDisplayArea(DisplayArea area) { displayAreaObjects.add(area); }
    public void addGraphicAnnotationObject(GraphicAnnotationObject annotation) { annotationObjects.add(annotation); }
    public void addGraphicLayer(GraphicLayer layer) { graphicLayers.add(layer); }
    public void setSpineLabelXMLBlob(String blob) { spineLabelXMLBlob = blob; }
    public void setImageViewerLayoutBlob(String blob) { imageViewerLayoutInfo = blob; }
    public void setStudyPresentationStepInfo(String info) { studyPresentationStepInfo = info; }
    public void setImageOrientation(short rotation, boolean flip) {
        imageRotation = rotation;
        this.flip = flip;
    }
    public void setSharpenType(String type) { sharpenType = type; }
    public void setKernelRows(int rows) { kernelRows = rows; }
    public void setKernelColumn(int columns) { kernelColumn = columns; }
    public void setSharpenKernel(float[] kernel) { sharpenKernel = kernel == null ? null : kernel.clone(); }

    /** What a presentation-state file keeps of this state and hands back on loading, one line per part. */
    public String describe() {
        StringBuilder out = new StringBuilder();
        out.append("series ").append(seriesInstanceUID).append(' ').append(modality).append(' ')
            .append(seriesCreatedDate).append(' ').append(seriesCreatedTime).append('\n');
        out.append("identification ").append(sopInstanceNumber).append(' ').append(contentLabel).append(' ')
            .append(contentDescription).append(' ').append(presentationCreatedDate).append(' ')
            .append(presentationCreatedTime).append(' ').append(contentCreatorName).append('\n');
        out.append("references ").append(referencedSeriesSequence).append('\n');
        out.append("areas ").append(displayAreaObjects).append('\n');
        out.append("orientation ").append(imageRotation).append(' ').append(flip).append('\n');
        out.append("annotations ").append(annotationObjects).append('\n');
        out.append("layers ").append(graphicLayers).append('\n');
        out.append("viewer ").append(spineLabelXMLBlob).append(' ').append(imageViewerLayoutInfo).append(' ')
            .append(studyPresentationStepInfo).append('\n');
        out.append("sharpen ").append(sharpenType).append(' ').append(kernelRows).append(' ').append(kernelColumn)
            .append(' ').append(Arrays.toString(sharpenKernel)).append('\n');
        return out.toString();
    }
}
