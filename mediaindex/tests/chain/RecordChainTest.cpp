// The record-chain check on pydicom's DICOMDIR test files as loaded (sound chains), and on the same records
// with their offsets changed: a root offset of 0, a record reached twice, a cycle, an offset that names no
// record, and records no chain reaches. Also the reader's path handling without a Java VM.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mediaindex/DicomDir.h"
#include "mediaindex/DicomDirRequest.h"
#include "mediaindex/DicomDirResult.h"
#include "modulon/directory/BasicDirectoryCompositeIOD.h"
#include "modulon/directory/DirectoryInformationEntity.h"
#include "modulon/directory/DirectoryInformationModule.h"
#include "modulon/directory/DirectoryRecordSequence.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/files/DICOMDirUtilities.h"
#include "tagcore/files/Part10FileInputStream.h"
#include "tagcore/foundation/TCRuntimeException.h"

namespace {

// Loads pydicom's sample directories into an object model with a parallel list of record offsets,
// changes links in the model and compares the verdict of VerifyOffsetValues with an exact text.
// Load fills a Loaded, a test edits it through its accessors, and Check turns a thrown message
// into a string, so an empty string stands for sound chains. The data dictionary is loaded once
// for the suite and shared by its tests. The reader test at the end bypasses the model: it hands a
// folder to GetReferencedFiles and looks at the result object instead.
const std::string kTests = "/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests/";

// Entry i of offsets belongs to record i of the sequence, so a test that adds a record must append
// its offset as well. The vector holds pointers to heap integers, which the destructor deletes
// through clearAndDestroy. The unique_ptr member rules out copying, which would otherwise delete
// those integers twice.
struct Loaded {
    std::unique_ptr<BasicDirectoryCompositeIOD> iod;
    RWTPtrOrderedVector<RWInteger> offsets;
    ~Loaded() { offsets.clearAndDestroy(); }
    // Dereferences iod without a test, so Load must have filled the structure first.
    DirectoryInformationModule& information() {
        return *iod->getDirectoryInformationEntity()->getDirectoryInformationModule();
    }
    DirectoryRecordSequenceItem& record(unsigned i) { return *information().getDirectoryRecordSequenceElement().at(i); }
    // The stored integer is read as an int and then made unsigned to match the record getters; a
    // stored -16, for example, comes back as 4294967280.
    unsigned offset(unsigned i) const { return static_cast<unsigned>(static_cast<int>(*offsets[i])); }
};

class RecordChain : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The implicit encoding among the samples carries no value representations in the file, so
        // reading it depends on a dictionary being loaded beforehand.
        ASSERT_TRUE(MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt")));
    }

    // Fills an out parameter because gtest's ASSERT macros need a function that returns void. A
    // failed assertion returns before iod is set.
    static void Load(const std::string& name, Loaded& loaded) {
        DICOMDataObject dataSet;
        Part10FileInputStream file(RWCString((kTests + name).c_str()), 0, 0);
        TCResultCode code = TCNoError;
        int systemError = 0;
        // The offsets are collected by the same load that fills the data set, which keeps them in
        // step with the records built from it below.
        ASSERT_EQ(1, DICOMDirUtilities::LoadFromStream(dataSet, file, code, systemError, loaded.offsets));
        loaded.iod.reset(BasicDirectoryCompositeIOD::create(dataSet));
    }

    // The check's message, or "" when it passes.
    static std::string Check(Loaded& loaded) {
        // Only TCRuntimeException becomes text; an exception of another type escapes and fails the
        // test by itself. An empty return therefore means that nothing was thrown.
        try {
            DicomDir().VerifyOffsetValues(loaded.iod.get(), &loaded.offsets);
            return "";
        } catch (const TCRuntimeException& e) {
            return e.why();
        }
    }
};

TEST_F(RecordChain, SoundFilesPassInEveryEncoding) {
    for (const char* name : {"DICOMDIR", "DICOMDIR-bigEnd", "DICOMDIR-implicit", "DICOMDIR-reordered"}) {
        Loaded loaded;
        Load(name, loaded);
        EXPECT_EQ("", Check(loaded)) << name;
    }
}

TEST_F(RecordChain, BrokenChainsGiveTheirMessage) {
    // Each case changes the links of DICOMDIR (record 0 a patient, 1 its study, 2 the study's first series,
    // 3 that series' image, 4 the next series, 5 its image, 6 the third series ...) and names the message the
    // check must give.
    struct Case {
        // Printed when the case fails, and also compared below to pick the case whose console
        // output is checked, so that label must stay the same in both places.
        const char* what;
        // A plain function pointer, so the lambdas may capture nothing; they take the real offsets
        // from the Loaded they are given.
        void (*change)(Loaded&);
        std::string message;
    };
    // A repeated visit is reported under the index of the record reached twice, not of the one
    // holding the changed link: record 3 is changed, yet the message says index 2. A link must hit
    // the exact start of a record: record 2 begins at 724, so 732 is refused. An offset of 0 ends
    // a chain but is refused at the root. Cutting the link from record 2 to record 4 leaves record
    // 4 as the first one not visited.
    const Case cases[] = {
        {"root offset 0", [](Loaded& l) { l.information().setRootDirectoryFirstRecordElement(0); },
         "First directory record offset is 0 in root directory entry"},
        {"root names no record", [](Loaded& l) { l.information().setRootDirectoryFirstRecordElement(7); },
         "Unable to find first directory record index for offset 7 in root directory record"},
        {"a record both lower target and next",
         [](Loaded& l) { l.record(3).setNextDirectoryRecordOffsetElement(l.offset(2)); },
         "FollowDirectoryRecordChains for record at index 2: record was previously referred to (each record may be "
         "referred to only once)"},
        {"a next chain back to its start",
         [](Loaded& l) { l.record(4).setNextDirectoryRecordOffsetElement(l.offset(2)); },
         "FollowDirectoryRecordChains for record at index 2: record was previously referred to (each record may be "
         "referred to only once)"},
        {"a lower level pointing at its own record",
         [](Loaded& l) { l.record(1).setLowerLevelDirectoryOffsetElement(l.offset(1)); },
         "FollowDirectoryRecordChains for record at index 1: record was previously referred to (each record may be "
         "referred to only once)"},
        {"a lower level naming no record", [](Loaded& l) { l.record(1).setLowerLevelDirectoryOffsetElement(3); },
         "While following lower-level record chain: Unable to find lower level directory record index for offset 3 "
         "in directory record at index 1"},
        {"a lower level into the middle of a record",
         [](Loaded& l) { l.record(1).setLowerLevelDirectoryOffsetElement(l.offset(2) + 8); },
         "While following lower-level record chain: Unable to find lower level directory record index for offset "
         "732 in directory record at index 1"},
        {"a next offset beyond the file",
         [](Loaded& l) { l.record(2).setNextDirectoryRecordOffsetElement(0xFFFFFFF0u); },
         "While following next-record chain: Unable to find next directory record index for offset 4294967280 in "
         "directory record at index 2"},
        {"an unreachable record", [](Loaded& l) { l.record(2).setNextDirectoryRecordOffsetElement(0); },
         "While verifying record chains: one or more records were not visited"},
    };
    for (const Case& c : cases) {
        // Loaded afresh for each case, so that one case's changed links cannot show up in the
        // next.
        Loaded loaded;
        Load("DICOMDIR", loaded);
        // These two links, 0 down to 1 and 2 on to 4, are the layout the cases build on. Should
        // the sample differ, the test stops here rather than with a puzzling message mismatch.
        ASSERT_EQ(loaded.offset(1), loaded.record(0).getLowerLevelDirectoryOffsetElement());
        ASSERT_EQ(loaded.offset(4), loaded.record(2).getNextDirectoryRecordOffsetElement());
        c.change(loaded);
        // The check prints unvisited records to standard output. The capture must be ended by
        // GetCapturedStdout before the next round starts another one.
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.message, Check(loaded)) << c.what;
        const std::string printed = testing::internal::GetCapturedStdout();
        // Position 0 asks that the output begins with record 4; lines about further stranded
        // records may follow.
        if (std::string(c.what) == "an unreachable record") {
            EXPECT_EQ(0u, printed.find("While verifying record chains: record 4 (Offset = " +
                                       std::to_string(loaded.offset(4)) + ") was never visited\n"))
                << printed;
        }
    }
}

TEST_F(RecordChain, ThousandLevelsDeepAndACycleAtTheBottom) {
    // 1000 records, each the lower level of the one before, at made-up offsets: walked without recursion.
    Loaded loaded;
    Load("DICOMDIR-empty.dcm", loaded);
    DirectoryRecordSequence& sequence = loaded.information().getDirectoryRecordSequenceElement();
    // Starting from no records makes the i-th one added below the record at index i, as the
    // expected message assumes.
    ASSERT_EQ(0u, sequence.length());
    const unsigned levels = 1000;
    for (unsigned i = 0; i < levels; ++i) {
        auto* record = new DirectoryRecordSequenceItem;
        // Record i sits at 1000 + 10 * i and points at the next: record 0 at 1000 names 1010, and
        // record 999 at 10990 gets 0, which ends the chain.
        record->setLowerLevelDirectoryOffsetElement(i + 1 < levels ? 1000 + 10 * (i + 1) : 0);
        sequence.addItem(record);
        loaded.offsets.append(new RWInteger(static_cast<int>(1000 + 10 * i)));
    }
    // The walk starts from the root's offset, so it has to name record 0 for the new chain to be
    // entered.
    loaded.information().setRootDirectoryFirstRecordElement(1000);
    EXPECT_EQ("", Check(loaded));
    // Closes the chain into a ring of 1000 records. The fault shows only when the walk comes back
    // to record 0, and the same Loaded is checked again, so the earlier passing run must leave
    // nothing behind.
    sequence.at(levels - 1)->setLowerLevelDirectoryOffsetElement(1000);
    EXPECT_EQ("FollowDirectoryRecordChains for record at index 0: record was previously referred to (each record "
              "may be referred to only once)",
              Check(loaded));
}

TEST_F(RecordChain, NextChainErrorsNameTheRecordWhereTheWalkBegan) {
    Loaded loaded;
    Load("DICOMDIR", loaded);
    // The chain of series began at record 2; its second member, record 4, names no record.
    loaded.record(4).setNextDirectoryRecordOffsetElement(11);
    // For a next chain the index is that of the record where the chain was entered, so the broken
    // link may sit in a later member; a lower-level message names the record that holds the link.
    EXPECT_EQ("While following next-record chain: Unable to find next directory record index for offset 11 in "
              "directory record at index 2",
              Check(loaded));
}

TEST_F(RecordChain, ReaderReportsThroughTheResultWithoutJava) {
    DicomDirRequest request;
    DicomDirResult result;
    // The trailing slash is cut off, so the path expected below shows that the reader puts a
    // separator between folder and file ID itself.
    request.SetDDRLocation(kTests.substr(0, kTests.size() - 1));
    DicomDir().GetReferencedFiles(&request, &result, "");
    EXPECT_EQ(0, result.GetResultCode()) << result.GetMessage();
    // An assertion rather than an expectation, because element 0 is read next.
    ASSERT_EQ(31u, result.GetReferencedFiles().size());
    EXPECT_EQ(kTests + "77654033/CR1/6154", result.GetReferencedFiles()[0]);

    // A folder that does not exist must come back as a message in the result with no files listed,
    // not as an exception.
    DicomDirRequest nowhere;
    DicomDirResult failed;
    nowhere.SetDDRLocation("/nonexistent/folder");
    DicomDir().GetReferencedFiles(&nowhere, &failed, "");
    EXPECT_FALSE(failed.GetMessage().empty());
    EXPECT_TRUE(failed.GetReferencedFiles().empty());
}

} // namespace
