// The print SOP class messages against dcmtk's dcmprscp on a free port of 127.0.0.1, configured by the test
// from Debian's printer description in /etc/dcmtk: a film session, a film box whose image box comes from
// the printer's (2010,0510), a 12-bit image set into it, a print and the deletes, with the Basic
// Grayscale Print Management meta SOP class proposed. dcmprscp's debug log stays in the build folder as the
// evidence of what it received and answered.

#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <memory>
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
#include "tagcore/dimse/AbstractFilmBox.h"
#include "tagcore/dimse/AbstractImageBox.h"
#include "tagcore/dimse/BasicFilmBox.h"
#include "tagcore/dimse/BasicFilmSession.h"
#include "tagcore/dimse/BasicGrayscaleImageBox.h"
#include "tagcore/element/VR.h"
#include "tagcore/network/PDU_Service.h"
#include "tagcore/network/SocketDULStreamFactory.h"
#include "tagcore/tests/ObjectTestSupport.h"
#include "tagcore/tests/PrintLoopback.h"
#include "tagcore/tests/RawDimsePeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ShellCommand.h"

namespace {

using namespace print_test;

// The running test's own folder under build/<preset>/print-interop (tests may run at once), made when missing.
std::string Work() {
    const std::string root = QN_BINARY_DIR "/print-interop";
    mkdir(root.c_str(), 0755);
    const std::string folder = root + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    mkdir(folder.c_str(), 0755);
    return folder;
}

// The [IHEFULL] printer of Debian's printers.cfg on 127.0.0.1 and the given port, with the folders under
// the running test's folder.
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
        if (line.rfind("Hostname", 0) == 0)
            line = "Hostname = 127.0.0.1";
        printer += line + "\n";
    }
    if (printer.empty())
        return std::string();
    for (const char* folder : {"", "/db", "/spool", "/lut"})
        mkdir((Work() + folder).c_str(), 0755);
    const std::string path = Work() + "/dcmprscp.cfg";
    std::ofstream out(path);
    out << "[[GENERAL]]\n[DATABASE]\nDirectory = " << Work() << "/db\n[PRINT]\nDirectory = " << Work()
        << "/spool\n[LUT]\nDirectory = " << Work() << "/lut\n[[COMMUNICATION]]\n"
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

// Every file of a folder, removed.
void Empty(const std::string& folder) {
    if (DIR* listing = opendir(folder.c_str())) {
        while (dirent* entry = readdir(listing))
            if (entry->d_name[0] != '.')
                std::remove((folder + "/" + entry->d_name).c_str());
        closedir(listing);
    }
}

// The files of a folder whose names start with the prefix.
std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> found;
    if (DIR* listing = opendir(folder.c_str())) {
        while (dirent* entry = readdir(listing))
            if (std::string(entry->d_name).rfind(prefix, 0) == 0)
                found.push_back(folder + "/" + entry->d_name);
        closedir(listing);
    }
    return found;
}

// dcmprscp with the test's configuration, its debug log in Work()/<log>; an association to it.
class Dcmprscp {
public:
    explicit Dcmprscp(const std::string& log)
        : itsPort(test_support::FreePort()), itsConfiguration(WriteConfiguration(itsPort)),
          itsLogPath(Work() + "/" + log) {
        Empty(Work() + "/db");
        itsLog = open(itsLogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (!itsConfiguration.empty() && itsLog >= 0)
            itsPeer.reset(new test_support::ChildProcess(
                {"dcmprscp", "-d", "-c", itsConfiguration, "-p", "IHEFULL"}, itsLog, itsLog));
    }
    ~Dcmprscp() {
        itsPeer.reset();
        if (itsLog >= 0)
            close(itsLog);
    }
    bool Started() const {
        return itsPeer && itsPeer->Started() && test_support::WaitUntilListening(itsPort);
    }
    int Associate(PDU_Service& scu) const {
        scu.SetLocalAddress("PRINTSCU");
        scu.SetRemoteAddress("IHEFULL");
        scu.AddPresentationContextProposal(kGrayscaleMeta, "1.2.840.10008.1.2.1");
        scu.AddPresentationContextProposal(kGrayscaleMeta, "1.2.840.10008.1.2");
        if (!scu.RequestAssociation(SocketDULStreamFactory::GetInstance().GetConnectedDULStream(
                "127.0.0.1", std::to_string(itsPort).c_str())))
            return 0;
        AliasPrintClasses(scu);
        scu.SetTimeout(20);
        return 1;
    }
    // Ends the peer and gives its log.
    std::string Stop() {
        itsPeer.reset();
        return ReadAll(itsLogPath);
    }
    std::string Log() const { return ReadAll(itsLogPath); }
    int Port() const { return itsPort; }
    const std::string& LogPath() const { return itsLogPath; }

private:
    int itsPort;
    std::string itsConfiguration;
    std::string itsLogPath;
    int itsLog = -1;
    std::unique_ptr<test_support::ChildProcess> itsPeer;
};

// The pixel data of a file as dcmdump writes it out (+W); empty when there is none.
std::string PixelDataOf(const std::string& file) {
    const std::string raw = Work() + "/raw";
    mkdir(raw.c_str(), 0755);
    Empty(raw);
    test_support::RunCommand("dcmdump -q +W '" + raw + "' '" + file + "' > /dev/null 2>&1");
    const std::vector<std::string> written = FilesStartingWith(raw, file.substr(file.rfind('/') + 1));
    return written.size() == 1 ? ReadAll(written[0]) : std::string();
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(PrintInterop, GrayscaleFilmSessionAgainstDcmprscp) {
    LoadShippedDictionaries();
    Dcmprscp peer("dcmprscp-messages.log");
    ASSERT_TRUE(peer.Started()) << peer.Log();
    {
        PDU_Service scu(SocketDULStreamFactory::GetInstance());
        ASSERT_EQ(peer.Associate(scu), 1) << TCResult::Describe(scu.GetResultCode()) << "\n" << peer.Log();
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
        ASSERT_EQ(filmSession.WriteCreate(scu, session, sessionData, meta), 1) << peer.Log();
        ASSERT_FALSE(session.IsNull());

        UID box;
        DICOMDataObject boxData(TCEndian::LittleEndian);
        PutText(boxData, 0x2010, 0x0010, "STANDARD\\1,1");
        PutText(boxData, 0x2010, 0x0050, "8INX10IN");
        boxData.AddReferenceSequence(0x2010, 0x0500, RWCString(kSession),
                                     RWCString(static_cast<const char*>(session)));
        ASSERT_EQ(filmBox.WriteCreate(scu, box, boxData, meta), 1) << peer.Log();
        ASSERT_FALSE(box.IsNull());
        const std::string imageBoxUID = FirstReference(boxData, 0x2010, 0x0510);
        ASSERT_FALSE(imageBoxUID.empty()) << "the printer names the film box's image box";

        DICOMDataObject image(TCEndian::LittleEndian);
        PutUS(image, 0x2020, 0x0010, 1);
        PutImage(image, 64, 48);
        ASSERT_EQ(imageBox.Write(scu, UID(RWCString(imageBoxUID.c_str())), image, meta), 1) << peer.Log();

        ASSERT_EQ(filmBox.WritePrint(scu, box, meta), 1) << peer.Log();
        ASSERT_EQ(filmBox.WriteDelete(scu, box, meta), 1);
        ASSERT_EQ(filmSession.WriteDelete(scu, session, meta), 1);
        for (const Report& report : meta.reports) {
            ADD_FAILURE() << report.className << "::" << report.method << " status " << std::hex
                          << report.status << ": " << report.message;
        }
        scu.Close();
    }
    // dcmprscp's log shows each request and its Success answer.
    const std::string evidence = peer.Stop();
    EXPECT_EQ(Count(evidence, "0x0000: Success"), 6u)
        << "six requests answered with Success, see " << peer.LogPath();
    for (const char* seen : {"N-CREATE RQ", "N-SET RQ", "N-ACTION RQ", "N-DELETE RQ"})
        EXPECT_NE(evidence.find(seen), std::string::npos) << seen << " missing from " << peer.LogPath();
}

// A whole film session as the grayscale meta class sends it: the session, a film box whose image box gets a
// 12-bit image, the print and the deletes. dcmprscp keeps the printed image as a hardcopy file in its
// database folder: its pixel data are the bytes we sent.
TEST(PrintInterop, MetaClassPrintsASessionThatDcmprscpStores) {
    LoadShippedDictionaries();
    Dcmprscp peer("dcmprscp-session.log");
    ASSERT_TRUE(peer.Started()) << peer.Log();
    std::vector<unsigned char> sent;
    {
        PDU_Service scu(SocketDULStreamFactory::GetInstance());
        ASSERT_EQ(peer.Associate(scu), 1) << peer.Log();
        RecordingMeta meta;
        PutText(meta, 0x2000, 0x0010, "1");
        PutText(meta, 0x2000, 0x0040, "MAGAZINE");
        AbstractFilmBox* box = new AbstractFilmBox(meta);
        PutText(*box, 0x2010, 0x0010, "STANDARD\\1,1");
        PutText(*box, 0x2010, 0x0050, "14INX17IN");
        AbstractImageBox* image = new AbstractImageBox(meta);
        PutUS(*image, 0x2020, 0x0010, 1);
        PutImage(*image, 40, 30);
        VR* sequence = image->GetVR(0x2020, 0x0110);
        ASSERT_NE(sequence, nullptr);
        const VR* pixels = (*sequence->GetAsSequenceVR()->GetSequenceArray())[0]->GetVR(0x7FE0, 0x0010);
        sent.assign(pixels->GetData(), pixels->GetData() + pixels->GetLength());
        box->Add(image);
        meta.Add(box);

        UID job;
        ASSERT_EQ(meta.PrintFilm(scu, job, 0xFFFF), 1) << peer.Log();
        EXPECT_FALSE(meta.State().InstanceUID().IsNull());
        EXPECT_FALSE(box->State().InstanceUID().IsNull());
        ASSERT_EQ(meta.DeleteFilm(scu), 1);
        EXPECT_EQ(meta.GetFilmBoxes().entries(), 0u);
        ASSERT_EQ(meta.Delete(scu), 1);
        for (const Report& report : meta.reports) {
            ADD_FAILURE() << report.className << "::" << report.method << " status " << std::hex
                          << report.status << ": " << report.message;
        }
        scu.Close();
    }
    const std::string evidence = peer.Stop();
    EXPECT_EQ(Count(evidence, "0x0000: Success"), 6u) << peer.LogPath();
    const std::vector<std::string> hardcopies = FilesStartingWith(Work() + "/db", "HG_");
    ASSERT_EQ(hardcopies.size(), 1u) << "one stored hardcopy image, see " << peer.LogPath();
    const std::string stored = PixelDataOf(hardcopies[0]);
    EXPECT_EQ(stored.size(), sent.size());
    EXPECT_TRUE(stored == std::string(sent.begin(), sent.end())) << "the printed pixels are the ones sent";
    EXPECT_NE(test_support::RunCommand("dcmdump '" + hardcopies[0] + "'").output.find("(0028,0101) US 12"),
              std::string::npos);
}

// dcmtk's print client against our provider: dcmpsprt renders pydicom's CT_small.dcm into a stored print
// and a hardcopy image, dcmprscu sends them as a film session to the grayscale meta class of ours, which
// answers every request; the image box it keeps holds the hardcopy's pixels.
TEST(PrintInterop, DcmprscuPrintsOnOurProvider) {
    LoadShippedDictionaries();
    class Printer : public RecordingMeta {
    public:
        std::string printed;
        int ActionPrintFilmBox(AbstractFilmBox* box, DICOMDataObject& information) override {
            if (box && box->GetImageBoxes().entries() != 0) {
                VR* sequence = box->GetImageBoxes()[0]->GetVR(0x2020, 0x0110);
                if (sequence && sequence->GetAsSequenceVR() && sequence->GetAsSequenceVR()->Entries() != 0)
                    if (const VR* pixels =
                            (*sequence->GetAsSequenceVR()->GetSequenceArray())[0]->GetVR(0x7FE0, 0x0010))
                        printed.assign(reinterpret_cast<const char*>(pixels->GetData()), pixels->GetLength());
            }
            return RecordingMeta::ActionPrintFilmBox(box, information);
        }
    } printer;
    int handled = 0, refused = 0;
    PrintLoopback provider([&](PDU_Service& scp) {
        for (;;) {
            DICOMCommandObject command(TCEndian::LittleEndian);
            if (!scp.ReadCommand(command))
                return;
            if (printer.Read(scp, command))
                ++handled;
            else
                ++refused;
        }
    });
    // Our printer in dcmtk's configuration: Debian's [IHEFULL] description without presentation LUTs.
    const std::string debian = WriteConfiguration(provider.Port());
    ASSERT_FALSE(debian.empty());
    std::string text = ReadAll(debian);
    const size_t at = text.find("SupportsPresentationLUT = true");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string("SupportsPresentationLUT = true").size(), "SupportsPresentationLUT = false");
    const std::string configuration = Work() + "/dcmprscu.cfg";
    std::ofstream(configuration) << text;
    Empty(Work() + "/db");
    const std::string source = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";
    const test_support::CommandResult rendered =
        test_support::RunCommand("dcmpsprt -c '" + configuration + "' -p IHEFULL '" + source + "' 2>&1");
    const std::vector<std::string> stored = FilesStartingWith(Work() + "/db", "SP_");
    ASSERT_EQ(stored.size(), 1u) << rendered.output;
    const std::vector<std::string> hardcopies = FilesStartingWith(Work() + "/db", "HG_");
    ASSERT_EQ(hardcopies.size(), 1u);

    const std::string log = Work() + "/dcmprscu.log";
    test_support::RunCommand("dcmprscu -d -c '" + configuration + "' -p IHEFULL '" + stored[0] + "' > '" +
                             log + "' 2>&1");
    provider.Join();
    EXPECT_EQ(refused, 0) << ReadAll(log);
    EXPECT_GE(handled, 4) << "session, film box, image box and print at least; " << log;
    EXPECT_EQ(printer.printedBoxes, 1) << ReadAll(log);
    EXPECT_EQ(Count(ReadAll(log), "0x0000: Success"), 7u)
        << "printer status, two creates, set, print, two deletes";
    const std::string expected = PixelDataOf(hardcopies[0]);
    EXPECT_FALSE(expected.empty());
    EXPECT_TRUE(printer.printed == expected)
        << "the image box holds the hardcopy's pixels (" << printer.printed.size() << " bytes against "
        << expected.size() << ")";
}

// One answer a printer gave the raw requester: its command field, its status and whether it names the
// request's message ID.
struct Answer {
    int field, status;
    bool inStep;
    bool operator==(const Answer& other) const {
        return field == other.field && status == other.status && inStep == other.inStep;
    }
};

std::ostream& operator<<(std::ostream& out, const Answer& answer) {
    return out << std::hex << "{0x" << answer.field << ", 0x" << answer.status
               << (answer.inStep ? "}" : ", out of step}");
}

// The raw requester's film session against the printer on the port: it creates a session, sends an N-SET
// (with its modification list), an N-ACTION print and an N-DELETE for a session the printer does not have,
// then an N-SET and the N-DELETE of its own session. The answers until the first that does not come.
std::vector<Answer> RequestsForAnotherSession(int port) {
    raw_dimse::Peer printer(network_test::ConnectTo(port), 3);
    const unsigned char context =
        printer.Associate("PRINTSCU", "IHEFULL", {kGrayscaleMeta}, "1.2.840.10008.1.2.1");
    EXPECT_NE(context, 0);
    std::vector<Answer> answers;
    unsigned short messageID = 0;
    std::string session;
    auto exchange = [&](raw_dimse::Command request, const raw_dimse::Bytes* data) {
        request.PutUS(0x0110, ++messageID).PutUS(0x0800, data ? 0x0102 : 0x0101);
        printer.Send(context, request, data);
        raw_dimse::Message answer;
        if (!printer.Receive(answer))
            return false;
        answers.push_back({answer.command.GetUS(0x0100), answer.command.GetUS(0x0900),
                           answer.command.GetUS(0x0120) == messageID});
        if (request.GetUS(0x0100) == 0x0140)
            session = answer.command.GetText(0x1000);
        return true;
    };
    auto toSession = [&](unsigned short field, const std::string& instance) {
        raw_dimse::Command request;
        request.PutUI(0x0003, kSession).PutUS(0x0100, field).PutUI(0x1001, instance);
        if (field == 0x0130)
            request.PutUS(0x1008, 1);
        return request;
    };
    raw_dimse::Bytes copies, medium;
    pdu_test::AppendElement(copies, 0x2000, 0x0010, "IS", raw_dimse::Text("1"), true, 2);
    pdu_test::AppendElement(medium, 0x2000, 0x0030, "CS", raw_dimse::Text("PAPER"), true, 6);
    const std::string other = "1.2.826.0.1.3680043.9.7.404";
    raw_dimse::Command create;
    create.PutUI(0x0002, kSession).PutUS(0x0100, 0x0140);
    if (context && exchange(create, &copies) && exchange(toSession(0x0120, other), &medium) &&
        exchange(toSession(0x0130, other), nullptr) && exchange(toSession(0x0150, other), nullptr) &&
        exchange(toSession(0x0120, session), &medium) && exchange(toSession(0x0150, session), nullptr)) {
        EXPECT_TRUE(printer.Release());
    }
    return answers;
}

// Requests for a film session other than the open one, from a requester of the test's own made of bytes:
// dcmprscp answers each with 0x0112 (no such instance) and goes on serving; so does our provider, which
// reads the N-SET's data set instead of taking it for the next command.
TEST(PrintInterop, RequestsForAnotherFilmSessionAreAnsweredAsDcmprscpAnswersThem) {
    LoadShippedDictionaries();
    const std::vector<Answer> expected = {{0x8140, 0x0000, true}, {0x8120, 0x0112, true},
                                          {0x8130, 0x0112, true}, {0x8150, 0x0112, true},
                                          {0x8120, 0x0000, true}, {0x8150, 0x0000, true}};
    {
        Dcmprscp peer("dcmprscp-other-session.log");
        ASSERT_TRUE(peer.Started()) << peer.Log();
        EXPECT_EQ(RequestsForAnotherSession(peer.Port()), expected) << peer.LogPath();
    }
    RecordingMeta provider;
    int refused = 0;
    PrintLoopback loopback([&](PDU_Service& scp) {
        for (DICOMCommandObject command(TCEndian::LittleEndian); scp.ReadCommand(command);)
            refused += provider.Read(scp, command) ? 0 : 1;
    });
    EXPECT_EQ(RequestsForAnotherSession(loopback.Port()), expected);
    loopback.Join();
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(provider.GetFilmBoxes().entries(), 0u);
}

// dcmprscp refuses an N-GET of an attribute its printer does not have (0x0105) and an N-DELETE of a film
// session it does not hold (0x0112): our requester's calls fail and report the status, whatever the error
// handler answers; the calls it answers with Success succeed.
TEST(PrintInterop, GetAndDeleteThatDcmprscpRefusesFail) {
    LoadShippedDictionaries();
    Dcmprscp peer("dcmprscp-refusals.log");
    ASSERT_TRUE(peer.Started()) << peer.Log();
    PDU_Service scu(SocketDULStreamFactory::GetInstance());
    ASSERT_EQ(peer.Associate(scu), 1) << peer.Log();
    RecordingMeta meta;
    meta.carryOn = 1;
    PutText(meta, 0x2000, 0x0010, "1");
    ASSERT_EQ(meta.Write(scu), 1) << peer.Log();
    // N-GET of the printer's status, with a patient's name asked too when odd is set.
    auto printerStatus = [&](bool odd) {
        DICOMDataObject asked(TCEndian::LittleEndian);
        PutText(asked, 0x2110, 0x0010, "");
        if (odd)
            PutText(asked, 0x0010, 0x0010, "");
        return meta.GetPrinter(scu, asked);
    };
    auto deleteOther = [&] {
        return meta.GetFilmSessionMessage().WriteDelete(scu, UID(RWCString("1.2.826.0.1.3680043.9.7.404")),
                                                        meta);
    };
    // The film box stays in the session when the printer refuses to delete it.
    auto deleteUnknownFilm = [&] {
        AbstractFilmBox* box = new AbstractFilmBox(meta);
        box->State().InstanceUID().Set(RWCString("1.2.826.0.1.3680043.9.7.405"));
        meta.Add(box);
        const int result = meta.DeleteFilm(scu);
        EXPECT_EQ(meta.GetFilmBoxes().entries(), 1u);
        return result;
    };
    struct Case {
        const char* name;
        std::function<int()> call;
        int result;
        int status; // of the report; -1 for none
        const char* method;
        const char* message;
        int operation;
    } cases[] = {
        {"printer status", [&] { return printerStatus(false); }, 1, -1, nullptr, nullptr, 0},
        {"printer status and a patient's name", [&] { return printerStatus(true); }, 0, 0x0105, "WriteGet",
         "No such attribute", 22},
        {"delete of another film session", deleteOther, 0, 0x0112, "WriteDelete", "No such object instance",
         14},
        {"delete of a film box the printer does not have", deleteUnknownFilm, 0, 0x0112, "WriteDelete",
         "No such object instance", 14},
        {"delete of the open film session", [&] { return meta.Delete(scu); }, 1, -1, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        meta.reports.clear();
        EXPECT_EQ(c.call(), c.result) << peer.LogPath();
        if (c.status < 0) {
            EXPECT_TRUE(meta.reports.empty());
            continue;
        }
        if (meta.reports.size() != 1u) {
            ADD_FAILURE() << meta.reports.size() << " reports";
            continue;
        }
        const Report& report = meta.reports[0];
        EXPECT_EQ(report.method, c.method);
        EXPECT_EQ(report.status, c.status);
        EXPECT_EQ(report.message, c.message);
        EXPECT_EQ(report.errorType, 8);
        EXPECT_EQ(report.operation, c.operation);
        EXPECT_TRUE(report.hasCommand);
    }
    scu.Close();
}

// One N-SET without its modification list ((0000,0800) = 0x0101), as our requester sends it for an empty
// data set: the status the printer answered (reported to the error handler) and how long the answer took.
struct EmptySetAnswer {
    int status; // -1: no report
    double seconds;
};

// A film session with one film box, then an empty N-SET of the session, of the film box, of its image box
// and of a session the printer does not hold, each answered before the next goes.
std::vector<EmptySetAnswer> EmptySets(PDU_Service& scu) {
    RecordingMeta meta;
    meta.carryOn = 1;
    BasicFilmSession filmSession;
    BasicFilmBox filmBox;
    BasicGrayscaleImageBox imageBox;
    std::vector<EmptySetAnswer> answers;
    UID session, box;
    DICOMDataObject sessionData(TCEndian::LittleEndian);
    PutText(sessionData, 0x2000, 0x0010, "1");
    DICOMDataObject boxData(TCEndian::LittleEndian);
    PutText(boxData, 0x2010, 0x0010, "STANDARD\\1,1");
    if (filmSession.WriteCreate(scu, session, sessionData, meta) != 1)
        return answers;
    boxData.AddReferenceSequence(0x2010, 0x0500, RWCString(kSession), RWCString(static_cast<const char*>(session)));
    if (filmBox.WriteCreate(scu, box, boxData, meta) != 1)
        return answers;
    const UID image(RWCString(FirstReference(boxData, 0x2010, 0x0510).c_str()));
    const std::vector<std::function<int(DICOMDataObject&)>> sets = {
        [&](DICOMDataObject& empty) { return filmSession.WriteSet(scu, session, empty, meta); },
        [&](DICOMDataObject& empty) { return filmBox.WriteSet(scu, box, empty, meta); },
        [&](DICOMDataObject& empty) { return imageBox.Write(scu, image, empty, meta); },
        [&](DICOMDataObject& empty) {
            return filmSession.WriteSet(scu, UID(RWCString("1.2.826.0.1.3680043.9.7.404")), empty, meta);
        },
    };
    for (const auto& set : sets) {
        meta.reports.clear();
        DICOMDataObject empty(TCEndian::LittleEndian);
        const auto start = std::chrono::steady_clock::now();
        set(empty);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        answers.push_back({meta.reports.empty() ? -1 : static_cast<int>(meta.reports[0].status), seconds});
    }
    return answers;
}

// An N-SET that announces no modification list is answered at once with a failure (0x0110, processing
// failure), by dcmprscp and by our provider alike, and our requester reports the status; the association goes
// on, each set answered in step.
TEST(PrintInterop, AnNSetWithoutModificationsIsAnsweredAsDcmprscpAnswersIt) {
    LoadShippedDictionaries();
    std::vector<EmptySetAnswer> printer;
    {
        Dcmprscp peer("dcmprscp-empty-set.log");
        ASSERT_TRUE(peer.Started()) << peer.Log();
        PDU_Service scu(SocketDULStreamFactory::GetInstance());
        ASSERT_EQ(peer.Associate(scu), 1) << peer.Log();
        printer = EmptySets(scu);
        scu.Close();
        EXPECT_EQ(Count(peer.Stop(), "0x0110: Processing failure"), 3u) << peer.LogPath();
    }
    RecordingMeta provider;
    PrintLoopback loopback([&](PDU_Service& scp) {
        for (DICOMCommandObject command(TCEndian::LittleEndian); scp.ReadCommand(command);)
            provider.Read(scp, command);
    });
    PDU_Service scu(SocketDULStreamFactory::GetInstance());
    ASSERT_EQ(ConnectPrintRequester(scu, std::to_string(loopback.Port())), 1);
    const std::vector<EmptySetAnswer> ours = EmptySets(scu);
    scu.Close();
    loopback.Join();
    ASSERT_EQ(printer.size(), 4u);
    ASSERT_EQ(ours.size(), 4u);
    // A session the printer does not hold is "no such instance" first.
    const char* const targets[] = {"film session", "film box", "image box", "another film session"};
    const int statuses[] = {0x0110, 0x0110, 0x0110, 0x0112};
    for (size_t i = 0; i < printer.size(); ++i) {
        SCOPED_TRACE(targets[i]);
        EXPECT_EQ(printer[i].status, statuses[i]);
        EXPECT_EQ(ours[i].status, printer[i].status);
        EXPECT_LT(printer[i].seconds, 1.0);
        EXPECT_LT(ours[i].seconds, 1.0);
    }
}

} // namespace
