// The print SOP class messages against dcmtk's dcmprscp on a free port of 127.0.0.1, configured by the test
// from Debian's printer description in /etc/dcmtk: a film session, a film box whose image box comes from
// the printer's (2010,0510), a 12-bit image set into it, a print and the deletes, with the Basic
// Grayscale Print Management meta SOP class proposed. dcmprscp's debug log stays in the build folder as the
// evidence of what it received and answered.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/rw/RWTPtrSlist.h"
#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/BasicFilmBox.h"
#include "tagcore/dimse/BasicFilmSession.h"
#include "tagcore/dimse/BasicGrayscaleImageBox.h"
#include "tagcore/element/VR.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tagcore/tests/ObjectTestSupport.h"
#include "tagcore/tests/PrintLoopback.h"
#include "tests/support/ChildProcess.h"

namespace {

using namespace print_test;

const std::string kWork = QN_BINARY_DIR "/print-interop";

// The [IHEFULL] printer of Debian's printers.cfg on the given port, with the folders under kWork.
std::string WriteConfiguration(int port) {
    std::ifstream debian("/etc/dcmtk/printers.cfg");
    std::string line, printer;
    bool inside = false;
    while (std::getline(debian, line)) {
        if (!line.empty() && line[0] == '[')
            inside = line.rfind("[IHEFULL]", 0) == 0;
        if (!inside)
            continue;
        if (line.rfind("Port", 0) == 0)
            line = "Port = " + std::to_string(port);
        printer += line + "\n";
    }
    if (printer.empty())
        return std::string();
    for (const char* folder : {"", "/db", "/spool", "/lut"})
        mkdir((kWork + folder).c_str(), 0755);
    const std::string path = kWork + "/dcmprscp.cfg";
    std::ofstream out(path);
    out << "[[GENERAL]]\n[DATABASE]\nDirectory = " << kWork << "/db\n[PRINT]\nDirectory = " << kWork
        << "/spool\n[LUT]\nDirectory = " << kWork << "/lut\n[[COMMUNICATION]]\n"
        << printer;
    return path;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void PutText(DICOMObject& data, unsigned short group, unsigned short element, const char* text,
             char pad = ' ') {
    MVRFactory<VR> factory(data);
    data.Push(factory.GetVR(group, element, RWCString(text), pad));
}

void PutUS(DICOMObject& data, unsigned short group, unsigned short element, unsigned short value) {
    MVRFactory<VR> factory(data);
    data.Push(factory.InternalGetVR(group, element, value, nullptr));
}

// (2020,0110) with one 12-bit MONOCHROME2 image of rows x columns: a ramp over the 4096 values.
void PutImage(DICOMDataObject& box, unsigned short rows, unsigned short columns) {
    DICOMDataObject probe(TCEndian::LittleEndian);
    MVRFactory<VR> factory(probe);
    std::vector<unsigned char> pixels(static_cast<size_t>(rows) * columns * 2);
    for (size_t i = 0; i < pixels.size() / 2; ++i) {
        const unsigned value = static_cast<unsigned>(i * 4095 / (pixels.size() / 2 - 1));
        pixels[2 * i] = static_cast<unsigned char>(value & 0xFF);
        pixels[2 * i + 1] = static_cast<unsigned char>(value >> 8);
    }
    RWTPtrSlist<VR> item;
    item.append(factory.InternalGetVR(0x0028, 0x0002, static_cast<unsigned short>(1), nullptr));
    item.append(factory.GetVR(0x0028, 0x0004, RWCString("MONOCHROME2"), ' '));
    item.append(factory.InternalGetVR(0x0028, 0x0010, rows, nullptr));
    item.append(factory.InternalGetVR(0x0028, 0x0011, columns, nullptr));
    item.append(factory.GetVR(0x0028, 0x0034, RWCString("1\\1"), ' '));
    item.append(factory.InternalGetVR(0x0028, 0x0100, static_cast<unsigned short>(16), nullptr));
    item.append(factory.InternalGetVR(0x0028, 0x0101, static_cast<unsigned short>(12), nullptr));
    item.append(factory.InternalGetVR(0x0028, 0x0102, static_cast<unsigned short>(11), nullptr));
    item.append(factory.InternalGetVR(0x0028, 0x0103, static_cast<unsigned short>(0), nullptr));
    VR* data = factory.InternalGetVR(0x7FE0, 0x0010, pixels.data(), pixels.size(), '\0', nullptr);
    data->SetTypeCode(VR::MakeTypeCode('O', 'W'));
    item.append(data);
    ASSERT_EQ(box.AddSequenceItem(0x2020, 0x0110, item), 1);
}

// The first item's (0008,1155) of a sequence.
std::string FirstReference(const DICOMDataObject& data, unsigned short group, unsigned short element) {
    VR* found = data.GetVR(group, element);
    SequenceVR* sequence = found ? found->GetAsSequenceVR() : nullptr;
    if (!sequence || sequence->Entries() == 0)
        return std::string();
    RWCString uid;
    (*sequence->GetSequenceArray())[0]->GetString(0x0008, 0x1155, uid);
    return uid.data();
}

TEST(PrintInterop, GrayscaleFilmSessionAgainstDcmprscp) {
    LoadShippedDictionaries();
    const int port = test_support::FreePort();
    const std::string configuration = WriteConfiguration(port);
    ASSERT_FALSE(configuration.empty()) << "no [IHEFULL] printer in /etc/dcmtk/printers.cfg";
    const std::string logPath = kWork + "/dcmprscp.log";
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(log, 0);
    {
        test_support::ChildProcess peer({"dcmprscp", "-d", "-c", configuration, "-p", "IHEFULL"}, log, log);
        ASSERT_TRUE(peer.Started());
        ASSERT_TRUE(test_support::WaitUntilListening(port)) << ReadAll(logPath);

        PDU_Service scu(SocketDULStreamFactory::GetInstance());
        scu.SetLocalAddress("PRINTSCU");
        scu.SetRemoteAddress("IHEFULL");
        scu.AddPresentationContextProposal(kGrayscaleMeta, "1.2.840.10008.1.2.1");
        scu.AddPresentationContextProposal(kGrayscaleMeta, "1.2.840.10008.1.2");
        ASSERT_EQ(scu.RequestAssociation(SocketDULStreamFactory::GetInstance().GetConnectedDULStream(
                      "127.0.0.1", std::to_string(port).c_str())),
                  1)
            << TCResult::Describe(scu.GetResultCode()) << "\n"
            << ReadAll(logPath);
        AliasPrintClasses(scu);
        scu.SetTimeout(20);

        RecordingMeta meta;
        meta.carryOn = 1; // warnings are reported and the session goes on
        BasicFilmSession filmSession;
        BasicFilmBox filmBox;
        BasicGrayscaleImageBox imageBox;

        // The printer assigns the film session's instance.
        UID session;
        DICOMDataObject sessionData(TCEndian::LittleEndian);
        PutText(sessionData, 0x2000, 0x0010, "1");
        PutText(sessionData, 0x2000, 0x0030, "PAPER");
        ASSERT_EQ(filmSession.WriteCreate(scu, session, sessionData, meta), 1) << ReadAll(logPath);
        ASSERT_FALSE(session.IsNull());

        UID box;
        DICOMDataObject boxData(TCEndian::LittleEndian);
        PutText(boxData, 0x2010, 0x0010, "STANDARD\\1,1");
        PutText(boxData, 0x2010, 0x0050, "8INX10IN");
        boxData.AddReferenceSequence(0x2010, 0x0500, RWCString(kSession),
                                     RWCString(static_cast<const char*>(session)));
        ASSERT_EQ(filmBox.WriteCreate(scu, box, boxData, meta), 1) << ReadAll(logPath);
        ASSERT_FALSE(box.IsNull());
        const std::string imageBoxUID = FirstReference(boxData, 0x2010, 0x0510);
        ASSERT_FALSE(imageBoxUID.empty()) << "the printer names the film box's image box";

        DICOMDataObject image(TCEndian::LittleEndian);
        PutUS(image, 0x2020, 0x0010, 1);
        PutImage(image, 64, 48);
        ASSERT_EQ(imageBox.Write(scu, UID(RWCString(imageBoxUID.c_str())), image, meta), 1)
            << ReadAll(logPath);

        ASSERT_EQ(filmBox.WritePrint(scu, box, meta), 1) << ReadAll(logPath);
        ASSERT_EQ(filmBox.WriteDelete(scu, box, meta), 1);
        ASSERT_EQ(filmSession.WriteDelete(scu, session, meta), 1);
        for (const Report& report : meta.reports) {
            ADD_FAILURE() << report.className << "::" << report.method << " status " << std::hex
                          << report.status << ": " << report.message;
        }
        scu.Close();
    }
    close(log);
    // dcmprscp's log shows each request and its Success answer.
    const std::string evidence = ReadAll(logPath);
    size_t successes = 0;
    for (size_t at = evidence.find("0x0000: Success"); at != std::string::npos;
         at = evidence.find("0x0000: Success", at + 1))
        ++successes;
    EXPECT_EQ(successes, 6u) << "six requests answered with Success, see " << logPath;
    for (const char* seen : {"N-CREATE RQ", "N-SET RQ", "N-ACTION RQ", "N-DELETE RQ"})
        EXPECT_NE(evidence.find(seen), std::string::npos) << seen << " missing from " << logPath;
    std::cout << "dcmprscp log: " << logPath << std::endl;
}

} // namespace
