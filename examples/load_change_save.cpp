// Loads a DICOM Part 10 file, reads a value, changes it and saves the file in another transfer syntax.
//
//   load_change_save DATA_FOLDER INPUT.dcm OUTPUT.dcm
//     DATA_FOLDER  the folder of the shipped dictionaries (data/ of the source tree)
//
// It prints the file's transfer syntax, the patient's name and the image size, renames the patient
// "EXAMPLE^CHANGED" and writes the result as explicit VR big endian; a compressed image (JPEG, JPEG-LS,
// JPEG 2000, RLE) keeps its own transfer syntax and its compressed pixel data byte for byte.
#include <cstdio>
#include <string>

#include "tagcore/datamodel/DICOMDataObject.h"   // the data set: LoadFromFile, Get..., ReplaceVR, SaveToFile
#include "tagcore/datamodel/DICOMFileType.h"     // the encodings SaveToFile writes
#include "tagcore/datamodel/MVRFactory.h"        // makes typed elements from plain values
#include "tagcore/dictionary/TransferSyntaxType.h" // which transfer syntaxes are uncompressed
#include "tagcore/dictionary/UID.h"
#include "tagcore/files/Part10FileInputStream.h" // a file's meta information
#include "tagcore/foundation/ExceptionBase.h"    // the root of the toolkit's exceptions
#include "tagcore/foundation/TCResult.h"         // result codes and their texts
#include "tagcore/toolkit/TCKInitializer.h"      // the process-wide set-up

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: load_change_save DATA_FOLDER INPUT.dcm OUTPUT.dcm\n");
        return 2;
    }
    const std::string data = argv[1];
    try {
        // 1. The dictionaries first, once per process and before anything else. The data dictionary gives
        //    every element of an implicit VR file its value representation; without it such elements stay
        //    UN (unknown) and cannot be saved in another byte order.
        if (!TCKInitializer::SetDataDictionary(RWCString((data + "/datadict.txt").c_str())) ||
            !TCKInitializer::SetUIDDictionary(RWCString((data + "/uiddict.txt").c_str()))) {
            std::fprintf(stderr, "cannot load the dictionaries of %s\n", data.c_str());
            return 1;
        }

        // 2. Load. On failure the result code says why (its text from TCResult::Describe), and systemError
        //    holds the errno of a failed open or read.
        DICOMDataObject dataSet;
        TCResultCode result = TCNoError;
        int systemError = 0;
        if (!dataSet.LoadFromFile(RWCString(argv[2]), result, systemError)) {
            std::fprintf(stderr, "cannot load %s: %s (system error %d)\n", argv[2],
                         TCResult::Describe(result).data(), systemError);
            return 1;
        }

        // 3. The file's transfer syntax. The loaded object holds the data set only, not the file's meta
        //    information (group 0002): a Part 10 input stream reads that (the two 1s: lenient about the
        //    meta information's version and its missing elements, as LoadFromFile is).
        RWCString syntax;
        {
            Part10FileInputStream file(RWCString(argv[2]), 1, 1);
            syntax = file.GetTransferSyntaxUID();
            std::printf("Transfer syntax: %s\n", syntax.data());
            file.Close();
        }

        // 4. Read values. Every getter answers 1 with the value, or 0 when the element is missing or its
        //    value does not fit the type asked for. Elements are named by group and element number (or by
        //    the dictionary's keyword: GetString(RWCString("PatientName"), name)).
        RWCString name;
        if (dataSet.GetString(0x0010, 0x0010, name))
            std::printf("Patient's Name: %s\n", name.data());
        else
            std::printf("Patient's Name: (none)\n");
        unsigned short rows = 0, columns = 0;
        if (dataSet.GetUINT16(0x0028, 0x0010, rows) && dataSet.GetUINT16(0x0028, 0x0011, columns))
            std::printf("Image: %u x %u\n", columns, rows);

        // 5. Change a value. The factory makes an element typed by the object's dictionary (PN here) in the
        //    object's byte order; ReplaceVR takes it over and drops the element it replaces. Strings are
        //    padded to an even length with the pad character given (' ' for text, '\0' for UIDs).
        MVRFactory<VR> factory(dataSet);
        dataSet.ReplaceVR(factory.GetVR(0x0010, 0x0010, RWCString("EXAMPLE^CHANGED"), ' '));

        // 6. Save in another transfer syntax: DICOMFileImplicitLittleEndian, DICOMFileExplicitLittleEndian or
        //    DICOMFileExplicitBigEndian. The file meta information is made anew ("EXAMPLE" is the source
        //    AE title written into it); the target is replaced only by a complete file. Compressed pixel
        //    data is carried, never decoded: it can be saved only under its own transfer syntax, which
        //    DICOMFileExplicitLittleEndian takes as its last argument (another is refused, and writes nothing).
        const bool compressed = !TransferSyntaxType::IsUncompressed(syntax);
        const UID own(syntax);
        if (!dataSet.SaveToFile(argv[3], compressed ? DICOMFileExplicitLittleEndian : DICOMFileExplicitBigEndian,
                                RWCString("EXAMPLE"), result, systemError, 0u, compressed ? &own : nullptr)) {
            std::fprintf(stderr, "cannot save %s: %s (system error %d)\n", argv[3],
                         TCResult::Describe(result).data(), systemError);
            return 1;
        }
        std::printf("Saved %s as %s\n", argv[3], compressed ? syntax.data() : "explicit VR big endian");
        return 0;
    } catch (const ExceptionBase& failure) {
        // The toolkit reports what is no plain failure (a malformed dictionary, a value of the wrong type)
        // with exceptions derived from ExceptionBase.
        std::fprintf(stderr, "failed: %s\n", failure.why());
        return 1;
    }
}
