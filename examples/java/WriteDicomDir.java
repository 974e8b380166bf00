import com.quorin.dicomdir.DicomDirException;
import com.quorin.dicomdir.DicomDirIOD;
import com.quorin.dicomdir.DicomDirRequest;
import com.quorin.dicomdir.DicomDirResult;
import com.quorin.dicomdir.DirectoryRecordSequence;
import com.quorin.dicomdir.DirectoryRecordSequenceItem;
import com.quorin.dicomdir.NativeDicomDir;
import com.quorin.dicomproxy.DICOMDataObjectProxy;
import com.quorin.dicomproxy.DICOMObjectProxy;
import com.quorin.dicomproxy.Tagbridge;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;

/**
 * Exports one DICOM file with its DICOMDIR: the file is copied to FOLDER/DICOM/IMG1, its attributes are read
 * through the Java bridge (libTagbridge.so) and the DICOMDIR library (libMediaindex.so) writes FOLDER/DICOMDIR
 * with a patient, a study, a series and an image record.
 *
 * <pre>java -Djava.library.path=BUILD/lib -cp classes:QuorinViewer.jar WriteDicomDir DATADICT INPUT FOLDER</pre>
 */
public final class WriteDicomDir {
    public static void main(String[] arguments) throws IOException {
        if (arguments.length != 3) {
            System.err.println("usage: WriteDicomDir DATADICT INPUT.dcm FOLDER");
            System.exit(2);
        }
        // 1. The toolkit's data dictionary, once per process: the DICOMDIR library writes with it too.
        if (!Tagbridge.nativeSetDefaultDataDictionary(arguments[0])) {
            System.err.println("cannot load the data dictionary " + arguments[0]);
            System.exit(1);
        }
        Path folder = Paths.get(arguments[2]).toAbsolutePath();
        Path image = folder.resolve("DICOM").resolve("IMG1");
        Files.createDirectories(image.getParent());
        Files.copy(Paths.get(arguments[1]), image, StandardCopyOption.REPLACE_EXISTING);

        // 2. The records, in the order they are linked: a patient, its studies, each study's series, each
        //    series' instances. Their values come from the file; a value left null is written empty.
        DirectoryRecordSequence records = new DirectoryRecordSequence();
        long object = DICOMDataObjectProxy.nativeCreateInstance(0);
        try {
            if (!DICOMObjectProxy.nativeLoadFromFile(object, image.toString())) {
                System.err.println("cannot load " + arguments[1]);
                System.exit(1);
            }
            DirectoryRecordSequenceItem patient = new DirectoryRecordSequenceItem("PATIENT");
            patient.patientName = text(object, 0x0010, 0x0010);
            patient.patientID = text(object, 0x0010, 0x0020);
            patient.patientBirthDate = text(object, 0x0010, 0x0030);
            patient.patientSex = text(object, 0x0010, 0x0040);
            DirectoryRecordSequenceItem study = new DirectoryRecordSequenceItem("STUDY");
            study.studyInstanceUID = text(object, 0x0020, 0x000d);
            study.studyDate = text(object, 0x0008, 0x0020);
            study.studyTime = text(object, 0x0008, 0x0030);
            study.studyID = text(object, 0x0020, 0x0010);
            study.accessionNumber = text(object, 0x0008, 0x0050);
            DirectoryRecordSequenceItem series = new DirectoryRecordSequenceItem("SERIES");
            series.seriesInstanceUID = text(object, 0x0020, 0x000e);
            series.modality = text(object, 0x0008, 0x0060);
            series.seriesNumber = text(object, 0x0020, 0x0011);
            // The instance: its file below the DICOMDIR's folder as a file ID ("\" between the components),
            // and its path on disk, from which the library reads the transfer syntax into the record.
            DirectoryRecordSequenceItem instance = new DirectoryRecordSequenceItem("IMAGE");
            instance.referencedFileID = "DICOM\\IMG1";
            instance.dicomImageFilePath = image.toString();
            instance.referencedSOPClassUIDInFile = text(object, 0x0008, 0x0016);
            instance.referencedSOPInstanceUIDInFile = text(object, 0x0008, 0x0018);
            instance.imageNumber = text(object, 0x0020, 0x0013);
            records.add(patient).add(study).add(series).add(instance);
        } finally {
            DICOMObjectProxy.nativeFreeInstance(object, null);
        }

        // 3. Write. The request names the folder; the result says whether it worked: result code 0, else the
        //    toolkit's result code (with the system's error number for code 1) and, where there is one, a
        //    message. A DicomDirException carries only what the result cannot, such as a record type the
        //    library does not know.
        DicomDirResult result = new DicomDirResult();
        try {
            new NativeDicomDir().createDicomDir(new DicomDirRequest(folder.toString(), new DicomDirIOD(records)),
                                                result);
        } catch (DicomDirException failure) {
            System.err.println("failed: " + failure.getMessage());
            System.exit(1);
        }
        System.out.println("Result code " + result.tcResultCode + ", system error " + result.systemError
                           + ", message \"" + result.message + "\"");
        boolean written = result.tcResultCode == 0 && Files.exists(folder.resolve("DICOMDIR"));
        System.out.println(written ? "Wrote " + folder.resolve("DICOMDIR") : "No DICOMDIR written");
        System.exit(written ? 0 : 1);
    }

    /** An element's value as text, trailing padding dropped; null when the element is absent. */
    private static String text(long object, int group, int element) {
        return DICOMObjectProxy.nativeGetString(object, group, element);
    }
}
