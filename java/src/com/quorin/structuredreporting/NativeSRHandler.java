package com.quorin.structuredreporting;

/**
 * Mammography CAD structured reports for the viewer: whether a file is one, and its XML dump, from which the
 * viewer reads the CAD marks. The dump of a file or of a data object goes to the path followed by ".xml". Nothing
 * is reported back: a file that cannot be read or written gives no dump.
 */
public final class NativeSRHandler {
    static {
        System.loadLibrary("Cadtrans");
    }

    private NativeSRHandler() {}

    /** Whether the file holds a Mammography CAD SR (SOP class 1.2.840.10008.5.1.4.1.1.88.50). */
    public static native boolean isMGCADSRFile(String path);

    /** Writes the XML dump of a Mammography CAD SR file to path + ".xml". */
    public static native void createCADSRXML(String path);

    /**
     * Writes the XML dump of a data object held by the DICOM bridge (a DICOMDataObjectProxy handle, which stays
     * the caller's) to path + ".xml". Handle 0 writes nothing.
     */
    public static native void createCADSRXMLDDO(long dataObject, String path);
}
