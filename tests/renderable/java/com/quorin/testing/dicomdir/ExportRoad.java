package com.quorin.testing.dicomdir;

import com.quorin.dicomdir.DicomDirIOD;
import com.quorin.dicomdir.DicomDirRequest;
import com.quorin.dicomdir.DicomDirResult;
import com.quorin.dicomdir.DirectoryRecordSequence;
import com.quorin.dicomdir.DirectoryRecordSequenceItem;
import com.quorin.dicomdir.NativeBurner;
import com.quorin.dicomdir.NativeDicomDir;
import com.quorin.dicomproxy.Tagbridge;
import com.quorin.renderer.presentation.ReferencedSeriesSequenceElement;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Vector;

/**
 * The viewer's export road from Java, as the launcher starts it: the files of the render road (an image and its
 * presentation state) exported to a simulated recorder. The burner says the location is its recorder, the
 * DICOMDIR is written into the burner's staging folder beside the copied files, the viewer's tree is packed into
 * its cache file and staging folder and cache are burned into a disc image. Arguments are name=value:
 * dictionaryFolder, location (a folder of the recorder), stage, viewer (a small viewer tree), image and state with
 * their patientID, studyUID, seriesUID, imageUID, imageClass, and the state's stateUID, stateSyntax (its transfer
 * syntax), stateLabel, stateDate and stateTime (its content label and creation date and time). What was checked
 * goes to standard output; a failed check ends the program with an exception.
 */
public final class ExportRoad {
    private ExportRoad() {
    }

    /** The burner's progress target. */
    public static final class Progress {
        int last = -1;

        public void updateProgress(String message, int percent) {
            last = percent;
        }
    }

    static void check(boolean passed, String what) {
        if (!passed) {
            throw new IllegalStateException("export road: " + what);
        }
        System.out.println("  checked: " + what);
    }

    public static void main(String[] args) {
        int code = 1;
        try {
            run(args);
            code = 0;
        } catch (Throwable failure) {
            failure.printStackTrace();
        }
        System.exit(code);
    }

    static DirectoryRecordSequenceItem record(String type) {
        return new DirectoryRecordSequenceItem(type);
    }

    static void run(String[] args) throws Exception {
        Map<String, String> named = new HashMap<>();
        for (String arg : args) {
            int equals = arg.indexOf('=');
            if (equals > 0) {
                named.put(arg.substring(0, equals), arg.substring(equals + 1));
            }
        }
        System.out.println("Export road on Java " + System.getProperty("java.version"));
        Path dictionaries = Paths.get(named.getOrDefault("dictionaryFolder", "data"));
        check(Tagbridge.nativeSetDefaultDataDictionary(dictionaries.resolve("datadict.txt").toString()),
                "the toolkit took the shipped dictionary");
        String location = named.get("location");
        Path stage = Paths.get(named.get("stage"));
        Path viewer = Paths.get(named.get("viewer"));

        NativeBurner burner = new NativeBurner();
        long handle = burner.createBurner();
        try {
            burner.initializeBurner(handle);
            boolean toBurner = burner.isLocationBurner(handle, location);
            check(toBurner, "the export location " + location + " is on the simulated recorder");

            Files.createDirectories(stage.resolve("DICOM"));
            Files.copy(Paths.get(named.get("image")), stage.resolve("DICOM/IMG1"), StandardCopyOption.REPLACE_EXISTING);
            Files.copy(Paths.get(named.get("state")), stage.resolve("DICOM/PR1"), StandardCopyOption.REPLACE_EXISTING);

            DirectoryRecordSequenceItem patient = record("PATIENT");
            patient.patientName = "RENDER^ROAD";
            patient.patientID = named.getOrDefault("patientID", "");
            DirectoryRecordSequenceItem study = record("STUDY");
            study.studyInstanceUID = named.get("studyUID");
            study.studyDate = "20261217";
            study.studyTime = "120000";
            study.studyID = "1";
            DirectoryRecordSequenceItem series = record("SERIES");
            series.seriesInstanceUID = named.get("seriesUID");
            series.modality = "MG";
            series.seriesNumber = "1";
            DirectoryRecordSequenceItem image = record("IMAGE");
            image.referencedFileID = "DICOM\\IMG1";
            image.referencedSOPClassUIDInFile = named.get("imageClass");
            image.referencedSOPInstanceUIDInFile = named.get("imageUID");
            image.dicomImageFilePath = stage.resolve("DICOM/IMG1").toString();
            image.imageNumber = "1";
            DirectoryRecordSequenceItem state = record("PRESENTATION");
            state.referencedFileID = "DICOM\\PR1";
            state.referencedSOPClassUIDInFile = "1.2.840.10008.5.1.4.1.1.11.1";
            state.referencedSOPInstanceUIDInFile = named.get("stateUID");
            state.referencedTransferSyntaxUIDInFile = named.get("stateSyntax");
            state.instanceNumber = 1;
            state.contentLabel = named.get("stateLabel");
            state.presentationCreationDate = named.get("stateDate");
            state.presentationCreationTime = named.get("stateTime");
            ReferencedSeriesSequenceElement stateSeries = new ReferencedSeriesSequenceElement(named.get("seriesUID"));
            stateSeries.addReferencedImage(named.get("imageClass"), named.get("imageUID"), -1);
            state.referencedSeriesSequence = new Vector<>(List.of(stateSeries));
            DirectoryRecordSequence records = new DirectoryRecordSequence();
            records.add(patient).add(study).add(series).add(image).add(state);

            DicomDirResult result = new DicomDirResult();
            result.locationBurner = true;
            result.burnTempPath = stage.toString();
            new NativeDicomDir().createDicomDir(new DicomDirRequest(location, new DicomDirIOD(records)), result);
            check(result.tcResultCode == 0 && Files.isRegularFile(stage.resolve("DICOMDIR")),
                    "the DICOMDIR was written into the staging folder (result code " + result.tcResultCode + ")");

            Progress staging = new Progress();
            check(burner.updateCache(handle, staging, viewer.toString()) && staging.last == 100,
                    "the viewer tree was packed into " + viewer.resolve("Cache.mcb"));
            Progress burning = new Progress();
            check(burner.burnCD(handle, burning, stage.toString(), true, viewer.resolve("Cache.mcb").toString())
                    && burning.last == 100, "staging folder and cache file were burned");
        } finally {
            burner.deleteBurner(handle);
        }
    }
}
