package com.quorin.dicomdir;

/** What the DICOMDIR library is asked to do: the DICOMDIR's folder and, for writing, its records. */
public class DicomDirRequest {
    public String ddrLocation;
    public boolean annotationIncluded;
    public boolean reportsIncluded;
    public DicomDirIOD dicomDirIOD;

    public DicomDirRequest() {}

    public DicomDirRequest(String ddrLocation, DicomDirIOD dicomDirIOD) {
        this.ddrLocation = ddrLocation;
        this.dicomDirIOD = dicomDirIOD;
    }

    public String getDDRLocation() { return ddrLocation; }
    public boolean isAnnotationIncluded() { return annotationIncluded; }
    public boolean isReportsIncluded() { return reportsIncluded; }
    public DicomDirIOD getDicomDirIOD() { return dicomDirIOD; }
}
