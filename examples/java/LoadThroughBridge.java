import com.quorin.dicomproxy.DICOMDataObjectProxy;
import com.quorin.dicomproxy.DICOMObjectProxy;
import com.quorin.dicomproxy.DICOMProxyException;
import com.quorin.dicomproxy.Tagbridge;

/**
 * Loads a DICOM file through the Java bridge (libTagbridge.so), reads two values, saves the object as
 * explicit VR little endian and frees it.
 *
 * <pre>java -Djava.library.path=BUILD/lib -cp classes:QuorinViewer.jar LoadThroughBridge DATADICT INPUT OUTPUT</pre>
 *
 * The bridge's natives are static methods that take the native object's handle (a long) as their first
 * argument; the Java side owns what it creates and must free it.
 */
public final class LoadThroughBridge {
    public static void main(String[] arguments) {
        if (arguments.length != 3) {
            System.err.println("usage: LoadThroughBridge DATADICT INPUT.dcm OUTPUT.dcm");
            System.exit(2);
        }
        // 1. The data dictionary first, once per process: it types the elements of implicit VR files.
        //    Loading the class Tagbridge loads libTagbridge.so from java.library.path.
        if (!Tagbridge.nativeSetDefaultDataDictionary(arguments[0])) {
            System.err.println("cannot load the data dictionary " + arguments[0]);
            System.exit(1);
        }

        // 2. A native data set: the handle is the object's address. 0 means little endian.
        long object = DICOMDataObjectProxy.nativeCreateInstance(0);
        if (object == 0) {
            System.err.println("no native object could be made");
            System.exit(1);
        }
        int status = 1;
        try {
            // 3. Load: false when the file cannot be read; the reason goes to the viewer's log class
            //    com.quorin.nativelogger.NativeLogger when the class path holds it.
            if (DICOMObjectProxy.nativeLoadFromFile(object, arguments[1])) {
                status = readAndSave(object, arguments[2]);
            } else {
                System.err.println("cannot load " + arguments[1]);
            }
        } catch (DICOMProxyException failure) {
            System.err.println("failed: " + failure.getMessage());
        } finally {
            // 6. Free the handle exactly once (null: no pending pixel stream). It is invalid afterwards.
            DICOMObjectProxy.nativeFreeInstance(object, null);
        }
        System.exit(status);
    }

    private static int readAndSave(long object, String output) {
        try {
            // 4. Read values by group and element: a text (null when absent) and a 16-bit number.
            String name = DICOMObjectProxy.nativeGetString(object, 0x0010, 0x0010);
            int rows = DICOMObjectProxy.nativeGetUINT16(object, 0x0028, 0x0010);
            System.out.println("Patient's Name: " + name);
            System.out.println("Rows: " + rows);

            // 5. Save. The format names: DICOM_CHAPTER_10_IMPLICIT, DICOM_CHAPTER_10_EXPLICIT_LITTLE_ENDIAN,
            //    DICOM_CHAPTER_10_EXPLICIT_BIG_ENDIAN. A failed save throws DICOMProxyException with the reason.
            DICOMObjectProxy.nativeSaveToFile(object, output, "DICOM_CHAPTER_10_EXPLICIT_LITTLE_ENDIAN", "EXAMPLE");
            System.out.println("Saved " + output);
            return 0;
        } catch (DICOMProxyException failure) {
            System.err.println("failed: " + failure.getMessage());
            return 1;
        }
    }
}
