package com.quorin.viewer.service;

import com.quorin.dicomproxy.DICOMDataObjectProxy;
import com.quorin.dicomproxy.DICOMObjectProxy;
import com.quorin.dicomproxy.DICOMProxyException;
import com.quorin.dicomproxy.PDU_ServiceProxy;
import com.quorin.dicomproxy.Tagbridge;
import java.io.File;
import java.util.List;

/**
 * Sends DICOM files to a storage peer the way the viewer sends a study: each file's header part is loaded
 * into a native object, its pixel data left in the file, and the object goes in one C-STORE over one
 * association that renegotiates whenever a new kind of object comes.
 */
public final class StudySender {
    private StudySender() {}

    /** Loads the shipped dictionaries from the folder; the bridge needs them before any object is read. */
    public static void loadDictionaries(String folder) {
        if (!Tagbridge.nativeSetDefaultDataDictionary(new File(folder, "datadict.txt").getPath())
            || !Tagbridge.nativeSetDefaultUIDDictionary(new File(folder, "uiddict.txt").getPath())
            || !Tagbridge.nativeSetDefaultPrivateDictionary(new File(folder, "QUORIN0.dct").getPath())) {
            throw new IllegalStateException("the dictionaries in " + folder + " did not load");
        }
    }

    /** Sends the files in order; returns how many were stored. A failed file is reported and skipped. */
    public static int send(String host, String port, String callingTitle, String calledTitle, List<String> files) {
        PDU_ServiceProxy association = new PDU_ServiceProxy();
        long handle = association.getNativeHandle();
        int stored = 0;
        try {
            PDU_ServiceProxy.nativeSetLocalAddress(handle, callingTitle);
            PDU_ServiceProxy.nativeSetRemoteAddress(handle, calledTitle);
            for (String file : files) {
                long object = DICOMDataObjectProxy.nativeCreateInstance(1);
                long[] pending = null;
                try {
                    pending = DICOMObjectProxy.nativeLoadFromFileWithPendingPixelStream(object, file);
                    String sopClass = DICOMObjectProxy.nativeGetString(object, 0x0008, 0x0016);
                    DICOMObjectProxy.cStoreDICOMObject(handle, host, port, 2, 1, object, pending, null);
                    ++stored;
                    System.out.println("  sent " + new File(file).getName() + " (" + new File(file).length()
                        + " bytes, SOP class " + sopClass + ")");
                } catch (DICOMProxyException e) {
                    System.out.println("  FAILED " + new File(file).getName() + ": " + e.getMessage());
                } finally {
                    DICOMObjectProxy.nativeFreeInstance(object, pending);
                }
            }
            PDU_ServiceProxy.nativeClose(handle);
        } finally {
            association.free();
        }
        return stored;
    }
}
