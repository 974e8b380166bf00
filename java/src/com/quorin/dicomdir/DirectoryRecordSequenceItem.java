package com.quorin.dicomdir;

import java.util.Vector;

/**
 * One directory record of a {@link DicomDirIOD}: its type ("PATIENT", "STUDY", "SERIES", "IMAGE",
 * "PRESENTATION", "SR DOCUMENT", "KEY OBJECT DOC", "ENCAP DOC" or "DICOM_PRESENTATION") and the values
 * of that type; for an instance, the path of its file on disk, whose transfer syntax the record takes.
 */
public class DirectoryRecordSequenceItem {
    public String type;
    public String patientName;
    public String patientID;
    public String patientBirthDate;
    public String patientSex;
    public String studyDate;
    public String studyTime;
    public String accessionNumber;
    public String studyDescription;
    public String referPhysician;
    public String patientAge;
    public String studyInstanceUID;
    public String studyID;
    public String seriesDate;
    public String seriesTime;
    public String modality;
    public String manufacturer;
    public String institutionName;
    public String institutionAddress;
    public String seriesDescription;
    public String seriesInstanceUID;
    public String seriesNumber;
    public String referencedFileID;
    public String referencedSOPInstanceUIDInFile;
    public String referencedSOPClassUIDInFile;
    public String referencedTransferSyntaxUIDInFile;
    public String contentLabel;
    public String presentationCreationDate;
    public String presentationCreationTime;
    public String contentDescription;
    public String contentCreatorName;
    public String dicomImageFilePath;
    public String imageNumber;
    public String imageType;
    public String imageSOPInstanceUID;
    public String contentDate;
    public String contentTime;
    public int instanceNumber;
    public Vector<Object> referencedSeriesSequence;

    public DirectoryRecordSequenceItem() {}

    public DirectoryRecordSequenceItem(String type) { this.type = type; }

    public String getType() { return type; }
    public String getPatientName() { return patientName; }
    public String getPatientID() { return patientID; }
    public String getPatientBirthDate() { return patientBirthDate; }
    public String getPatientSex() { return patientSex; }
    public String getStudyDate() { return studyDate; }
    public String getStudyTime() { return studyTime; }
    public String getAccessionNumber() { return accessionNumber; }
    public String getStudyDescription() { return studyDescription; }
    public String getReferPhysician() { return referPhysician; }
    public String getPatientAge() { return patientAge; }
    public String getStudyInstanceUID() { return studyInstanceUID; }
    public String getStudyID() { return studyID; }
    public String getSeriesDate() { return seriesDate; }
    public String getSeriesTime() { return seriesTime; }
    public String getModality() { return modality; }
    public String getManufacturer() { return manufacturer; }
    public String getInstitutionName() { return institutionName; }
    public String getInstitutionAddress() { return institutionAddress; }
    public String getSeriesDescription() { return seriesDescription; }
    public String getSeriesInstanceUID() { return seriesInstanceUID; }
    public String getSeriesNumber() { return seriesNumber; }
    public String getReferencedFileID() { return referencedFileID; }
    public String getReferencedSOPInstanceUIDInFile() { return referencedSOPInstanceUIDInFile; }
    public String getReferencedSOPClassUIDInFile() { return referencedSOPClassUIDInFile; }
    public String getReferencedTransferSyntaxUIDInFile() { return referencedTransferSyntaxUIDInFile; }
    public String getContentLabel() { return contentLabel; }
    public String getPresentationCreationDate() { return presentationCreationDate; }
    public String getPresentationCreationTime() { return presentationCreationTime; }
    public String getContentDescription() { return contentDescription; }
    public String getContentCreatorName() { return contentCreatorName; }
    public String getDicomImageFilePath() { return dicomImageFilePath; }
    public String getImageNumber() { return imageNumber; }
    public String getImageType() { return imageType; }
    public String getImageSOPInstanceUID() { return imageSOPInstanceUID; }
    public String getContentDate() { return contentDate; }
    public String getContentTime() { return contentTime; }
    public int getInstanceNumber() { return instanceNumber; }
    public Vector<Object> getReferencedSeriesSequence() { return referencedSeriesSequence; }
}
