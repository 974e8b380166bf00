// The DICOMDIR containers against independent DICOM tools. DICOMDIRs made by dcmtk's dcmmkdir (with and
// without icons) and dcmgpdir over a tree of pydicom's test images, and pydicom's own DICOMDIR test files
// (both byte orders, implicit VR, reordered records, without patients, without records, and the TINY_ALPHA
// set), are read into the basic directory IOD, saved into a new data set, written and compared with their
// source in dcmtk's dcmdump. A DICOMDIR built from scratch as the DICOMDIR writer builds one, with its
// offsets filled by the toolkit, passes dicom3tools' dciodvfy and dcdirdmp, dcmtk's dcmdump and pydicom's
// FileSet.
#include <gtest/gtest.h>

#include "modulon/directory/BasicDirectoryCompositeIOD.h"
#include "modulon/directory/DirectoryInformationEntity.h"
#include "modulon/directory/DirectoryInformationModule.h"
#include "modulon/directory/DirectoryRecordSequence.h"
#include "modulon/directory/FileSetIdentificationModule.h"
#include "modulon/framework/ReferencedImageSequence.h"
#include "modulon/interop/InteropSupport.h"
#include "modulon/patient/FileInformationEntity.h"
#include "modulon/patient/FileMetaInformationModule.h"
#include "modulon/patient/IconImageSequence.h"
#include "modulon/patient/ReferencedSeriesSequence.h"
#include "modulon/tests/DirectorySupport.h"
#include "platform/rw/RWInteger.h"
#include "tagcore/files/DICOMDirUtilities.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace interop;

namespace {

using DirectoryInterop = InteropTest;

const char kMediaStorageDirectory[] = "1.2.840.10008.1.3.10";

// dcmdump's lines of a file without group lengths (a data set written by the toolkit holds none) and
// without the record links (offsets, which name where the records stand in each file).
std::vector<std::string> DumpWithoutGroupLengths(const fs::path& file) {
    std::vector<std::string> out;
    for (const std::string& line : Dump(file)) {
        bool link = false;
        for (const char* tag : {"0004,1200 ", "0004,1202 ", "0004,1400 ", "0004,1420 "})
            link = link || line.find(tag) != std::string::npos;
        if (line.find(",0000 ") == std::string::npos && !link)
            out.push_back(line);
    }
    return out;
}

// What pydicom's FileSet and dicom3tools' dcdirdmp find by following a directory's links: the records
// reached from the root (pydicom, which refuses a directory with a record it finds incomplete) and
// dcdirdmp's complaint, if any.
std::string FollowedLinks(const fs::path& file) {
    const containers::CommandResult followed = containers::RunCommand(
        "/usr/bin/python3 -c \"import sys, warnings\nwarnings.simplefilter('ignore')\nfrom pydicom import dcmread\n"
        "from pydicom.fileset import FileSet\nfs = FileSet(dcmread(sys.argv[1]))\n"
        "print(sum(1 for _ in fs._tree))\" " + file.string() + " 2>/dev/null");
    const std::string records = followed.status == 0 ? followed.output : "refused by pydicom";
    const std::string tree = containers::RunCommand("dcdirdmp " + file.string() + " 2>&1").output;
    return records + (tree.find("offset invalid") == std::string::npos ? "" : "dcdirdmp: offset invalid");
}

// The records of a dump: one block of lines per top-level record, in order.
std::vector<std::vector<std::string>> Records(const std::vector<std::string>& dump) {
    std::vector<std::vector<std::string>> out;
    for (const std::string& line : dump) {
        if (line.rfind("1 fffe,e000 ", 0) == 0)
            out.emplace_back();
        else if (!out.empty() && line.rfind("0 ", 0) != 0)
            out.back().push_back(line);
    }
    return out;
}

// A tree of pydicom's images as dcmtk's general purpose profile takes them: explicit VR little endian
// files under conforming names.
fs::path ImageTree(const fs::path& dir) {
    const fs::path root = dir / "tree";
    fs::remove_all(root);
    const fs::path images = fs::path(kPydicom);
    const std::vector<std::pair<const char*, const char*>> files = {
        {"CT_small.dcm", "DICOM/CT/CT1"},        {"MR_small.dcm", "DICOM/MR/MR1"},
        {"liver_1frame.dcm", "DICOM/MR/LIVER1"}, {"SC_rgb_small_odd.dcm", "DICOM/CT/SC1"},
        {"rtplan.dcm", "DICOM/RT/PLAN"},         {"rtstruct.dcm", "DICOM/RT/STRUCT"},
        {"rtdose_1frame.dcm", "DICOM/RT/DOSE"},  {"test-SR.dcm", "DICOM/SR/SR1"},
        {"reportsi.dcm", "DICOM/SR/SR2"},
    };
    for (const auto& [source, target] : files) {
        fs::create_directories((root / target).parent_path());
        Command("dcmconv +te " + (images / source).string() + " " + (root / target).string());
    }
    return root;
}

std::vector<fs::path> Sources(const fs::path& dir) {
    const fs::path tree = ImageTree(dir);
    const std::string into = "cd " + tree.string() + " && ";
    Command(into + "dcmmkdir +r +I --output-file DICOMDIR DICOM");
    Command(into + "dcmmkdir +r +I +X --output-file DICOMDIRX DICOM");
    Command(into + "dcmgpdir +r +I +m --output-file DICOMDIRG DICOM");
    std::vector<fs::path> sources = {tree / "DICOMDIR", tree / "DICOMDIRX", tree / "DICOMDIRG"};
    const fs::path tests = fs::path(kPydicom) / "dicomdirtests";
    for (const char* name : {"DICOMDIR", "DICOMDIR-bigEnd", "DICOMDIR-implicit", "DICOMDIR-reordered",
                             "DICOMDIR-nopatient", "DICOMDIR-empty.dcm", "TINY_ALPHA/DICOMDIR"})
        sources.push_back(tests / name);
    return sources;
}

TEST_F(DirectoryInterop, IndependentDirectoriesGoThroughTheContainersUnchanged) {
    const fs::path dir = Dir();
    size_t images = 0, icons = 0;
    for (const fs::path& source : Sources(dir)) {
        SCOPED_TRACE(source.string());
        std::unique_ptr<DICOMDataObject> loaded = Load(source);
        std::unique_ptr<BasicDirectoryCompositeIOD> directory(BasicDirectoryCompositeIOD::create(*loaded));
        DICOMDataObject target;
        directory->save(target);
        const fs::path written =
            dir / ("ours-" + source.parent_path().filename().string() + "-" + source.filename().string());
        TCResultCode result;
        int systemError = 0;
        ASSERT_EQ(1, target.SaveToFile(written.c_str(), DICOMFileExplicitLittleEndian, RWCString("QUORIN"),
                                       result, systemError, RWCString(kMediaStorageDirectory),
                                       RWCString("1.2.840.987654.36.1"), nullptr));

        // The links lead to the same records in the written file as in the source (one record of pydicom's
        // DICOMDIR-nopatient is named by no link).
        EXPECT_EQ(FollowedLinks(source), FollowedLinks(written));
        if (source.parent_path().filename() == "tree" && source.filename() == "DICOMDIR") {
            // dcmmkdir appends an image to the written directory in its file set without an offset it cannot
            // resolve.
            const fs::path tree = source.parent_path();
            fs::create_directories(tree / "DICOM/EXTRA");
            fs::remove(tree / "DICOM/EXTRA/MR2");
            Command("dcmconv +te " + (fs::path(kPydicom) / "MR_small_implicit.dcm").string() + " " +
                    (tree / "DICOM/EXTRA/MR2").string());
            fs::copy_file(written, tree / "OURS", fs::copy_options::overwrite_existing);
            const containers::CommandResult appended = containers::RunCommand(
                "cd " + tree.string() + " && dcmmkdir +A --output-file OURS DICOM/EXTRA/MR2 2>&1");
            EXPECT_EQ(0, appended.status) << appended.output;
            EXPECT_EQ(std::string::npos, appended.output.find("offset")) << appended.output;
        }
        // Every element of every record, in record order.
        const std::vector<std::string> expected = DumpWithoutGroupLengths(source);
        const std::vector<std::string> actual = DumpWithoutGroupLengths(written);
        const std::vector<std::vector<std::string>> expectedRecords = Records(expected);
        const std::vector<std::vector<std::string>> actualRecords = Records(actual);
        ASSERT_EQ(expectedRecords.size(), actualRecords.size());
        for (size_t i = 0; i < expectedRecords.size(); ++i)
            EXPECT_EQ(expectedRecords[i], actualRecords[i]) << "record " << i;
        EXPECT_EQ(expected, actual);
        EXPECT_EQ(expectedRecords.size(), directory->getDirectoryInformationEntity()
                                              ->getDirectoryInformationModule()
                                              ->getDirectoryRecordSequenceElement()
                                              .length());
        if (source.filename() == "DICOMDIRX") {
            // dcmmkdir +X gave every image record an icon.
            for (const std::string& line : expected) {
                images += line == "2 0004,1430 CS [IMAGE]";
                icons += line.rfind("2 0088,0200 SQ #=1", 0) == 0;
            }
        }
    }
    EXPECT_GT(images, 0u);
    EXPECT_EQ(images, icons);
}

// The item's value as the file holds it: text without trailing blanks and NULs.
RWCString Text(const DICOMDataObject& dataSet, unsigned short group, unsigned short element) {
    RWCString value;
    dataSet.GetString(group, element, value);
    return value;
}

RWTValOrderedVector<RWCString> FileID(std::initializer_list<const char*> parts) {
    RWTValOrderedVector<RWCString> out;
    for (const char* part : parts)
        out.append(part);
    return out;
}

// A record referencing an instance file: its file ID, SOP class and instance, transfer syntax and instance
// number.
DirectoryRecordSequenceItem* InstanceRecord(const char* type, const fs::path& file,
                                            const RWTValOrderedVector<RWCString>& id) {
    std::unique_ptr<DICOMDataObject> dataSet = Load(file);
    std::unique_ptr<DICOMDataObject> meta = LoadMetaGroup(file);
    auto* record = new DirectoryRecordSequenceItem;
    record->setDirectoryRecordTypeElement(type);
    record->setReferencedFileIDElement(id);
    record->setReferencedSOPClassUIDInFileElement(Text(*dataSet, 0x0008, 0x0016));
    record->setReferencedSOPInstanceUIDInFileElement(Text(*dataSet, 0x0008, 0x0018));
    record->setReferencedTransferSyntaxUIDInFileElement(Text(*meta, 0x0002, 0x0010));
    record->setInstanceNumberElement(std::atoi(Text(*dataSet, 0x0020, 0x0013).data()));
    return record;
}

TEST_F(DirectoryInterop, ADirectoryBuiltFromScratchPassesTheIndependentTools) {
    const fs::path dir = Dir();
    fs::remove_all(dir / "DICOM");
    fs::create_directories(dir / "DICOM/CT");
    fs::create_directories(dir / "DICOM/PR");
    const fs::path image = dir / "DICOM/CT/IM1";
    const fs::path presentation = dir / "DICOM/PR/PR1";
    fs::copy_file(fs::path(kPydicom) / "CT_small.dcm", image);
    Command("dcmpsmk " + image.string() + " " + presentation.string());
    std::unique_ptr<DICOMDataObject> ct = Load(image);
    std::unique_ptr<DICOMDataObject> pr = Load(presentation);

    auto* patient = new DirectoryRecordSequenceItem;
    patient->setDirectoryRecordTypeElement("PATIENT");
    patient->setPatientNameElement(Text(*ct, 0x0010, 0x0010));
    patient->setPatientIDElement(Text(*ct, 0x0010, 0x0020));
    auto* study = new DirectoryRecordSequenceItem;
    study->setDirectoryRecordTypeElement("STUDY");
    study->setStudyDateElement(Text(*ct, 0x0008, 0x0020));
    study->setStudyTimeElement(Text(*ct, 0x0008, 0x0030));
    study->setStudyDescriptionElement("SCRATCH");
    study->setStudyInstanceUIDElement(Text(*ct, 0x0020, 0x000D));
    study->setStudyIDElement(Text(*ct, 0x0020, 0x0010));
    study->setAccessionNumberElement(Text(*ct, 0x0008, 0x0050));
    auto* ctSeries = new DirectoryRecordSequenceItem;
    ctSeries->setDirectoryRecordTypeElement("SERIES");
    ctSeries->setModalityElement(Text(*ct, 0x0008, 0x0060));
    ctSeries->setSeriesInstanceUIDElement(Text(*ct, 0x0020, 0x000E));
    ctSeries->setSeriesNumberElement(std::atoi(Text(*ct, 0x0020, 0x0011).data()));
    DirectoryRecordSequenceItem* ctImage = InstanceRecord("IMAGE", image, FileID({"DICOM", "CT", "IM1"}));
    // A 64 x 64 icon of 8-bit greys; the pixels stay this test's own.
    std::vector<unsigned char> pixels(64 * 64);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>((i % 64) * 4);
    auto* icon = new IconImageSequenceItem;
    icon->setSamplesPerPixelElement(1);
    icon->setPhotometricInterpretationElement("MONOCHROME2");
    icon->setRowsElement(64);
    icon->setColumnsElement(64);
    icon->setBitsAllocatedElement(8);
    icon->setBitsStoredElement(8);
    icon->setHighBitElement(7);
    icon->setPixelRepresentationElement(0);
    icon->setPixelDataElement(pixels.data(), static_cast<unsigned>(pixels.size()));
    icon->setPixelDataElementActualDataTypeCode("OB");
    ctImage->getIconImageSequenceElement().addItem(icon);
    auto* prSeries = new DirectoryRecordSequenceItem;
    prSeries->setDirectoryRecordTypeElement("SERIES");
    prSeries->setModalityElement("PR");
    prSeries->setSeriesInstanceUIDElement(Text(*pr, 0x0020, 0x000E));
    prSeries->setSeriesNumberElement(std::atoi(Text(*pr, 0x0020, 0x0011).data()));
    DirectoryRecordSequenceItem* prRecord =
        InstanceRecord("PRESENTATION", presentation, FileID({"DICOM", "PR", "PR1"}));
    prRecord->setContentLabelElement(Text(*pr, 0x0070, 0x0080));
    prRecord->setContentDescriptionElement(Text(*pr, 0x0070, 0x0081));
    prRecord->setPresentationCreationDateElement(Text(*pr, 0x0070, 0x0082));
    prRecord->setPresentationCreationTimeElement(Text(*pr, 0x0070, 0x0083));
    prRecord->setContentCreatorsNameElement(Text(*pr, 0x0070, 0x0084));
    auto* referenced = new ReferencedSeriesSequenceItem;
    referenced->setSeriesInstanceUIDElement(Text(*ct, 0x0020, 0x000E));
    auto* referencedImage = new ReferencedImageSequenceItem;
    referencedImage->setReferencedSOPClassUIDElement(Text(*ct, 0x0008, 0x0016));
    referencedImage->setReferencedSOPInstanceUIDElement(Text(*ct, 0x0008, 0x0018));
    referenced->getReferencedImageSequenceElement().addItem(referencedImage);
    prRecord->getReferencedSeriesSequenceElement().addItem(referenced);

    // Every record is in use. The links hold record indexes first: 0 patient, 1 study, 2 CT series, 3 image,
    // 4 PR series, 5 presentation.
    const std::vector<DirectoryRecordSequenceItem*> records = {patient, study,    ctSeries,
                                                               ctImage, prSeries, prRecord};
    const int next[] = {0, 0, 4, 0, 0, 0};
    const int lower[] = {1, 2, 3, 0, 5, 0};
    for (size_t i = 0; i < records.size(); ++i) {
        records[i]->setRecordInUseFlagElement(0xFFFF);
        records[i]->setNextDirectoryRecordOffsetElement(static_cast<unsigned>(next[i]));
        records[i]->setLowerLevelDirectoryOffsetElement(static_cast<unsigned>(lower[i]));
    }
    std::unique_ptr<BasicDirectoryCompositeIOD> built = containers::BuildDirectory("QUORIN_TEST", records);
    BasicDirectoryCompositeIOD& directory = *built;
    DirectoryInformationModule* information = &containers::InformationOf(directory);
    information->setRootDirectoryFirstRecordElement(0);
    information->setRootDirectoryLastRecordElement(0);

    // Saved once, the offsets of the file to be written replace the indexes, and saved again.
    DICOMDataObject dataSet;
    directory.save(dataSet);
    const RWCString instance("1.2.840.987654.36.2");
    RWTPtrOrderedVector<RWInteger> offsets;
    TCResultCode result;
    int systemError = 0;
    ASSERT_EQ(1, DICOMDirUtilities::CalculateDirectoryRecordOffsets(dataSet, instance, result, systemError,
                                                                    offsets));
    ASSERT_EQ(records.size(), offsets.entries());
    auto offsetOf = [&](int index) {
        return static_cast<unsigned>(static_cast<int>(*offsets[static_cast<size_t>(index)]));
    };
    for (size_t i = 0; i < records.size(); ++i) {
        records[i]->setNextDirectoryRecordOffsetElement(next[i] ? offsetOf(next[i]) : 0);
        records[i]->setLowerLevelDirectoryOffsetElement(lower[i] ? offsetOf(lower[i]) : 0);
    }
    information->setRootDirectoryFirstRecordElement(offsetOf(0));
    information->setRootDirectoryLastRecordElement(offsetOf(0));
    directory.save(dataSet);
    offsets.clearAndDestroy();
    const fs::path written = dir / "DICOMDIR";
    ASSERT_EQ(1,
              dataSet.SaveToFile(written.c_str(), DICOMFileExplicitLittleEndian, RWCString("QUORIN"), result,
                                 systemError, RWCString(kMediaStorageDirectory), instance, nullptr));

    // dciodvfy: no error.
    containers::CommandResult verified = containers::RunCommand("dciodvfy " + written.string() + " 2>&1");
    EXPECT_EQ(std::string::npos, verified.output.find("Error")) << verified.output;
    EXPECT_NE(std::string::npos, verified.output.find("BasicDirectory")) << verified.output;

    // dcdirdmp follows the links through the whole tree.
    const std::string tree = containers::RunCommand("dcdirdmp " + written.string() + " 2>&1").output;
    std::istringstream lines(tree);
    std::vector<std::string> kinds;
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of("\t ");
        if (start != std::string::npos)
            kinds.push_back(line.substr(start, line.find(' ', start) - start));
    }
    EXPECT_EQ((std::vector<std::string>{"PATIENT", "STUDY", "SERIES", "IMAGE", "->", "SERIES", "PRESENTATION",
                                        "->"}),
              kinds)
        << tree;
    EXPECT_NE(std::string::npos, tree.find("DICOM\\PR\\PR1")) << tree;

    // dcmdump: no warning, the icon and the referenced series in place.
    containers::CommandResult dumped =
        containers::RunCommand("dcmdump -q " + written.string() + " 2>&1 >/dev/null");
    EXPECT_EQ(0, dumped.status);
    EXPECT_EQ("", dumped.output);
    const std::vector<std::string> dump = Dump(written);
    EXPECT_EQ(6u, Records(dump).size());
    EXPECT_NE(std::find(dump.begin(), dump.end(), "2 0088,0200 SQ #=1"), dump.end());
    EXPECT_NE(std::find(dump.begin(), dump.end(), "2 0008,1115 SQ #=1"), dump.end());

    // pydicom's file-set: every instance with its path.
    const std::string listed = Command(
        "/usr/bin/python3 -c \"import sys\nfrom pydicom import dcmread\nfrom pydicom.fileset import FileSet\n"
        "for i in FileSet(dcmread(sys.argv[1])): print(i.path, i.SOPInstanceUID)\" " +
        written.string());
    EXPECT_EQ(image.string() + " " + Text(*ct, 0x0008, 0x0018).data() + "\n" + presentation.string() + " " +
                  Text(*pr, 0x0008, 0x0018).data() + "\n",
              listed);
}

} // namespace
