// Verification and storage against dcmtk's storescp on 127.0.0.1: C-ECHO, and C-STORE of files in the
// three uncompressed encodings and JPEG, sent whole and streamed from the file. storescp keeps what it
// received bit for bit (+B): its dcmdump must equal the source's outside the meta information, and the
// data set bytes must be the source's.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/dimse/RunTimeClassStorage.h"
#include "tagcore/dimse/Verification.h"
#include "tagcore/element/VR.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tagcore/tests/ObjectTestSupport.h"
#include "tests/interop/dimse/DcmtkPeer.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShellCommand.h"

namespace {

using namespace dimse_interop;

const std::string kFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";
const char* const kExplicitLE = "1.2.840.10008.1.2.1";

struct SourceFile {
    const char* name;
    const char* sopClass;
    const char* transferSyntax;
};

const SourceFile kSources[] = {
    {"MR_small_implicit.dcm", "1.2.840.10008.5.1.4.1.1.4", "1.2.840.10008.1.2"},
    {"MR_small.dcm", "1.2.840.10008.5.1.4.1.1.4", "1.2.840.10008.1.2.1"},
    {"MR_small_bigendian.dcm", "1.2.840.10008.5.1.4.1.1.4", "1.2.840.10008.1.2.2"},
    {"SC_rgb_jpeg_dcmtk.dcm", "1.2.840.10008.5.1.4.1.1.7", "1.2.840.10008.1.2.4.50"},
};

// One JPEG baseline file and three uncompressed ones of the Secondary Capture class, each its own instance.
const char* const kOneCompressedThreeNative[] = {"SC_rgb_jpeg_dcmtk.dcm", "SC_rgb_small_odd.dcm",
                                                 "SC_ybr_full_422_uncompressed.dcm", "SC_rgb_jpeg_dcmd.dcm"};

class StorageInterop : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadShippedDictionaries(); }

    // An association to the peer proposing the class with the file's syntax and explicit VR little endian.
    static bool Associate(PDU_Service& association, SocketDULStreamFactory& factory, const Storescp& peer,
                          const char* sopClass, const char* transferSyntax) {
        association.SetLocalAddress("QUORINSCU");
        association.SetRemoteAddress("STORESCP");
        association.ClearProposedPresentationContexts();
        association.AddPresentationContextProposal(sopClass, transferSyntax);
        association.AddPresentationContextProposal(sopClass, kExplicitLE);
        return association.RequestAssociation(factory.GetConnectedDULStream("127.0.0.1", peer.Port().c_str())) == 1;
    }

    // The one file the peer stored, compared with the source; removed afterwards. The element readers
    // drop a Data Set Trailing Padding element, so the source counts without it. An object sent whole
    // writes its sequences with undefined lengths (the object in memory keeps no length form): with
    // lengthForm false the two forms count as equal, and the bytes are compared only when the source
    // uses undefined lengths too.
    static void CheckStored(const Storescp& peer, const std::string& source, bool lengthForm) {
        const std::vector<std::string> files = peer.Files();
        ASSERT_EQ(files.size(), 1u);
        const std::string sourceDump = DumpOfDataSet(source);
        EXPECT_EQ(Normalised(DumpOfDataSet(files[0]), lengthForm), Normalised(sourceDump, lengthForm));
        const bool explicitLengths = sourceDump.find("with explicit length") != std::string::npos;
        if (lengthForm || !explicitLengths) {
            EXPECT_TRUE(DataSetBytes(ReadFile(files[0])) == WithoutTrailingPadding(DataSetBytes(ReadFile(source))))
                << "data set bytes differ from " << source;
        }
        std::remove(files[0].c_str());
    }
};

TEST_F(StorageInterop, EchoToStorescp) {
    Storescp peer({});
    ASSERT_TRUE(peer.Started());
    SocketDULStreamFactory factory;
    PDU_Service association(factory);
    association.SetLocalAddress("QUORINSCU");
    association.SetRemoteAddress("STORESCP");
    association.AddPresentationContextProposal("1.2.840.10008.1.1", kExplicitLE);
    ASSERT_EQ(association.RequestAssociation(factory.GetConnectedDULStream("127.0.0.1", peer.Port().c_str())), 1);
    Verification echo;
    EXPECT_EQ(echo.Write(association), 1) << TCResult::Describe(association.GetResultCode());
    EXPECT_EQ(echo.Write(association), 1);
    association.Close();
    EXPECT_EQ(association.GetAssociationStatus(), PDU_Service::AssociationReleasedLocally);
}

TEST_F(StorageInterop, StoreWholeAndStreamedIsBitIdentical) {
    Storescp peer({"+B", "+xa"});
    ASSERT_TRUE(peer.Started());
    for (const SourceFile& source : kSources) {
        const std::string path = kFiles + source.name;
        SCOPED_TRACE(source.name);
        SocketDULStreamFactory factory;
        PDU_Service association(factory);
        ASSERT_TRUE(Associate(association, factory, peer, source.sopClass, source.transferSyntax));
        const unsigned char id = association.GetBestPresentationContextID(source.sopClass, source.transferSyntax, true);
        ASSERT_NE(id, 0);
        UID accepted;
        ASSERT_EQ(association.GetUsableTransferSyntaxUID(id, accepted), 1);
        EXPECT_STREQ(static_cast<const char*>(accepted), source.transferSyntax);

        RunTimeClassStorage storage{RWCString(source.sopClass)};
        {
            SCOPED_TRACE("whole");
            DICOMDataObject object(TCEndian::LittleEndian);
            TCResultCode result = TCNoError;
            int systemError = 0;
            ASSERT_EQ(object.LoadFromFile(RWCString(path.c_str()), result, systemError), 1);
            DICOMCommandObject response(TCEndian::LittleEndian);
            ASSERT_EQ(storage.Write(association, object, response, id), 1)
                << TCResult::Describe(association.GetResultCode());
            unsigned short status = 0xFFFF;
            EXPECT_EQ(response.GetUINT16(0x0000, 0x0900, status), 1);
            EXPECT_EQ(status, 0x0000);
            CheckStored(peer, path, false);
        }
        {
            SCOPED_TRACE("streamed");
            DICOMCommandObject response(TCEndian::LittleEndian);
            ASSERT_EQ(storage.WriteFile(association, RWCString(path.c_str()), response), 1)
                << TCResult::Describe(association.GetResultCode());
            unsigned short status = 0xFFFF;
            EXPECT_EQ(response.GetUINT16(0x0000, 0x0900, status), 1);
            EXPECT_EQ(status, 0x0000);
            CheckStored(peer, path, true);
        }
        association.Close();
    }
}

TEST_F(StorageInterop, WholeObjectWriteChoosesTheContextBySOPClass) {
    Storescp peer({"+B"});
    ASSERT_TRUE(peer.Started());
    const std::string path = kFiles + "CT_small.dcm";
    SocketDULStreamFactory factory;
    PDU_Service association(factory);
    ASSERT_TRUE(Associate(association, factory, peer, "1.2.840.10008.5.1.4.1.1.2", kExplicitLE));
    DICOMDataObject object(TCEndian::LittleEndian);
    ASSERT_EQ(object.LoadFromFile(path.c_str()), 1);
    RunTimeClassStorage storage{RWCString("1.2.840.10008.5.1.4.1.1.2")};
    EXPECT_EQ(storage.Write(association, object), 1) << TCResult::Describe(association.GetResultCode());
    CheckStored(peer, path, false);
    association.Close();
}

// A whole object whose pixel data cannot travel on the context it would go on is refused before any byte
// of its request leaves: the association stays in step and serves the objects that follow.
TEST_F(StorageInterop, PixelDataTheContextCannotCarryIsRefusedBeforeSending) {
    Storescp peer({"+xa"});
    ASSERT_TRUE(peer.Started());
    const char* const kMR = "1.2.840.10008.5.1.4.1.1.4";
    const char* const kSC = "1.2.840.10008.5.1.4.1.1.7";
    const char* const kJPEGBaseline = "1.2.840.10008.1.2.4.50";
    DICOMDataObject jpeg(TCEndian::LittleEndian);
    ASSERT_EQ(jpeg.LoadFromFile((kFiles + "SC_rgb_jpeg_dcmtk.dcm").c_str()), 1);
    DICOMDataObject native(TCEndian::LittleEndian);
    ASSERT_EQ(native.LoadFromFile((kFiles + "MR_small.dcm").c_str()), 1);
    struct Case {
        const char* name;
        DICOMDataObject* object;
        const char* sopClass;
        const char* contextSyntax; // the context it is sent on; null: chosen by SOP class
        TCResultCode code;
    };
    const Case cases[] = {
        {"encapsulated, context chosen by SOP class", &jpeg, kSC, nullptr, TCEncapsulatedOverNative},
        {"encapsulated on explicit VR little endian", &jpeg, kSC, kExplicitLE, TCEncapsulatedOverNative},
        {"native on JPEG baseline", &native, kMR, kJPEGBaseline, TCNativeOverEncapsulated},
    };
    int stored = 0;
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        SocketDULStreamFactory factory;
        PDU_Service association(factory);
        association.SetLocalAddress("QUORINSCU");
        association.SetRemoteAddress("STORESCP");
        association.ClearProposedPresentationContexts();
        for (const char* sopClass : {kSC, kMR}) {
            association.AddPresentationContextProposal(sopClass, kExplicitLE);
            association.AddPresentationContextProposal(sopClass, kJPEGBaseline);
        }
        ASSERT_EQ(
            association.RequestAssociation(factory.GetConnectedDULStream("127.0.0.1", peer.Port().c_str())),
            1);
        const unsigned char id =
            entry.contextSyntax ? association.GetUsablePresentationContextID(
                                      UID(RWCString(entry.sopClass)), UID(RWCString(entry.contextSyntax)))
                                : 0;
        ASSERT_TRUE(!entry.contextSyntax || id != 0);
        RunTimeClassStorage storage{RWCString(entry.sopClass)};
        DICOMCommandObject response(TCEndian::LittleEndian);
        EXPECT_EQ(storage.Write(association, *entry.object, response, id), 0);
        EXPECT_EQ(association.GetResultCode(), entry.code) << TCResult::Describe(association.GetResultCode());
        // The next objects go on the same association and are all stored.
        RunTimeClassStorage mr{RWCString(kMR)};
        for (int i = 0; i < 3; ++i) {
            DICOMDataObject next(native);
            MVRFactory<VR> factory(next);
            next.ReplaceVR(factory.GetVR(
                0x0008, 0x0018,
                RWCString(("1.2.826.0.1.3680043.2.1143.7." + std::to_string(++stored)).c_str()), '\0'));
            EXPECT_EQ(mr.Write(association, next), 1) << TCResult::Describe(association.GetResultCode());
        }
        association.Close();
        EXPECT_EQ(association.GetAssociationStatus(), PDU_Service::AssociationReleasedLocally);
    }
    EXPECT_EQ(peer.Files().size(), static_cast<size_t>(stored));
}

// One JPEG file and three uncompressed ones of one SOP class, sent by WriteFile to a peer that takes only
// uncompressed syntaxes (storescp +x=): the JPEG file is refused before its request leaves, the three others
// are stored, and a C-ECHO on the same association is answered afterwards.
TEST_F(StorageInterop, AFileThePeerCannotTakeIsRefusedAndTheAssociationServesOn) {
    Storescp peer({"+x="});
    ASSERT_TRUE(peer.Started());
    const char* const kSC = "1.2.840.10008.5.1.4.1.1.7";
    SocketDULStreamFactory factory;
    PDU_Service association(factory);
    association.SetLocalAddress("QUORINSCU");
    association.SetRemoteAddress("STORESCP");
    association.AddPresentationContextProposal(kSC, "1.2.840.10008.1.2.4.50");
    association.AddPresentationContextProposal(kSC, kExplicitLE);
    association.AddPresentationContextProposal("1.2.840.10008.1.1", kExplicitLE);
    ASSERT_EQ(association.RequestAssociation(factory.GetConnectedDULStream("127.0.0.1", peer.Port().c_str())), 1);
    RunTimeClassStorage storage{RWCString(kSC)};
    int stored = 0;
    for (const char* name : kOneCompressedThreeNative) {
        SCOPED_TRACE(name);
        DICOMCommandObject response(TCEndian::LittleEndian);
        const int sent = storage.WriteFile(association, RWCString((kFiles + name).c_str()), response);
        if (std::string(name) == kOneCompressedThreeNative[0]) {
            EXPECT_EQ(sent, 0);
            EXPECT_EQ(association.GetResultCode(), TCEncapsulatedOverNative)
                << TCResult::Describe(association.GetResultCode());
            EXPECT_EQ(peer.Files().size(), 0u);
            continue;
        }
        EXPECT_EQ(sent, 1) << TCResult::Describe(association.GetResultCode());
        unsigned short status = 0xFFFF;
        response.GetUINT16(0x0000, 0x0900, status);
        stored += sent && status == 0x0000 ? 1 : 0;
    }
    EXPECT_EQ(stored, 3);
    Verification echo;
    EXPECT_EQ(echo.Write(association), 1) << TCResult::Describe(association.GetResultCode());
    association.Close();
    EXPECT_EQ(association.GetAssociationStatus(), PDU_Service::AssociationReleasedLocally);
    EXPECT_EQ(peer.Files().size(), 3u);
}

// A file under the JPEG label that holds no pixel data (its Pixel Data removed by pydicom) can travel in an
// uncompressed syntax: WriteFile reads ahead to the end of its data set, finds no pixel data and sends it.
TEST_F(StorageInterop, AFileUnderACompressedSyntaxWithoutPixelDataGoesOnAnUncompressedContext) {
    const std::filesystem::path folder = test_support::ProcessScratch("storage-interop");
    std::filesystem::create_directories(folder);
    const std::string path = folder / "jpeg-label-no-pixels.dcm";
    ASSERT_EQ(test_support::Shell("/usr/bin/python3 -c \"import sys, pydicom; d = pydicom.dcmread(sys.argv[1]); del d.PixelData; "
                    "d.save_as(sys.argv[2])\" '" + kFiles + "SC_rgb_jpeg_dcmtk.dcm' '" + path + "'"),
              0);
    Storescp peer({"+x="});
    ASSERT_TRUE(peer.Started());
    const char* const kSC = "1.2.840.10008.5.1.4.1.1.7";
    SocketDULStreamFactory factory;
    PDU_Service association(factory);
    association.SetLocalAddress("QUORINSCU");
    association.SetRemoteAddress("STORESCP");
    association.AddPresentationContextProposal(kSC, "1.2.840.10008.1.2.4.50");
    association.AddPresentationContextProposal(kSC, kExplicitLE);
    ASSERT_EQ(association.RequestAssociation(factory.GetConnectedDULStream("127.0.0.1", peer.Port().c_str())), 1);
    RunTimeClassStorage storage{RWCString(kSC)};
    DICOMCommandObject response(TCEndian::LittleEndian);
    ASSERT_EQ(storage.WriteFile(association, RWCString(path.c_str()), response), 1)
        << TCResult::Describe(association.GetResultCode());
    unsigned short status = 0xFFFF;
    response.GetUINT16(0x0000, 0x0900, status);
    EXPECT_EQ(status, 0x0000);
    association.Close();
    ASSERT_EQ(peer.Files().size(), 1u);
    const std::string dump = test_support::RunCommand("dcmdump -q '" + peer.Files()[0] + "'").output;
    EXPECT_EQ(dump.find("(7fe0,0010)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("(0008,0018)"), std::string::npos) << dump;
}

} // namespace
