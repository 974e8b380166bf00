// The print meta SOP classes of ours on both sides of one association on 127.0.0.1: a whole film session
// run by the requester meta against the provider meta, with the provider's state checked after each step,
// and the provider's answers to requests it must refuse.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/rw/RWTPtrSlist.h"
#include "tagcore/datamodel/DICOMCommandObject.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dimse/AbstractAnnotationBox.h"
#include "tagcore/dimse/AbstractFilmBox.h"
#include "tagcore/dimse/AbstractImageBox.h"
#include "tagcore/dimse/AbstractPrintOverlayBox.h"
#include "tagcore/dimse/CServiceCommand.h"
#include "tagcore/dimse/NServiceCommand.h"
#include "tagcore/element/VR.h"
#include "tagcore/tests/ObjectTestSupport.h"
#include "tagcore/tests/PrintLoopback.h"

namespace {

using namespace print_test;

std::string Str(const UID& uid) {
    return static_cast<const char*>(uid);
}

std::string Text(const DICOMObject& object, unsigned short group, unsigned short element) {
    RWCString value;
    return object.GetString(group, element, value) ? std::string(value.data()) : std::string("<none>");
}

void PutText(DICOMDataObject& data, unsigned short group, unsigned short element, const char* text) {
    MVRFactory<VR> factory(data);
    data.Push(factory.GetVR(group, element, RWCString(text), ' '));
}

// The provider: one annotation box per film box that asks for an annotation format, and a printer event
// before it answers a film box print.
class ProviderMeta : public RecordingMeta {
public:
    ProviderMeta() : RecordingMeta("1.2.826.0.1.3680043.9.7.2") {}
    std::atomic<int> handled{0}, refused{0};
    unsigned AnnotationPositions(const AbstractFilmBox& box) override {
        return box.HasAttribute(0x2010, 0x0030) ? 1 : 0;
    }
    int ReadBasicFilmBox(PDU_Service& association, const DICOMCommandObject& request, unsigned short field,
                         const UID& instance) override {
        if (field == 0x0130) {
            DICOMDataObject event(TCEndian::LittleEndian);
            PutText(event, 0x2110, 0x0010, "WARNING");
            GetPrinterMessage().WriteEventReport(association, GetPrinterObject().State().InstanceUID(), 2,
                                                 event);
        }
        return RecordingMeta::ReadBasicFilmBox(association, request, field, instance);
    }
};

void Serve(PDU_Service& scp, ProviderMeta& provider) {
    for (;;) {
        DICOMCommandObject command(TCEndian::LittleEndian);
        if (!scp.ReadCommand(command))
            return;
        if (provider.Read(scp, command))
            ++provider.handled;
        else
            ++provider.refused;
    }
}

class PrintMeta : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadShippedDictionaries(); }
};

TEST_F(PrintMeta, WholeFilmSessionBetweenOurRequesterAndProvider) {
    ProviderMeta provider;
    PrintLoopback loopback([&](PDU_Service& scp) { Serve(scp, provider); });
    PDU_Service scu(SocketDULStreamFactory::GetInstance());
    ASSERT_EQ(loopback.Connect(scu), 1);
    RecordingMeta meta;
    int printerArgument = 0;
    meta.SetPrinterEventUserArg(&printerArgument);
    PutText(meta, 0x2000, 0x0010, "2");
    AbstractFilmBox* box = new AbstractFilmBox(meta);
    PutText(*box, 0x2010, 0x0010, "STANDARD\\2,1");
    PutText(*box, 0x2010, 0x0030, "ANNOTATION");
    for (int i = 0; i < 2; ++i) {
        AbstractImageBox* image = new AbstractImageBox(meta);
        MVRFactory<VR> factory(*image);
        image->Push(factory.InternalGetVR(0x2020, 0x0010, static_cast<unsigned short>(i + 1), nullptr));
        box->Add(image);
    }
    AbstractAnnotationBox* annotation = new AbstractAnnotationBox(meta);
    PutText(*annotation, 0x2030, 0x0020, "LEFT CC");
    box->Add(annotation);
    meta.Add(box);

    // Session, film box, both image boxes and the annotation box, then the session's print.
    UID job;
    ASSERT_EQ(meta.PrintSession(scu, job), 1);
    EXPECT_TRUE(job.IsNull());
    EXPECT_TRUE(meta.IsCreated());
    EXPECT_EQ(Str(meta.State().InstanceUID()), "1.2.826.0.1.3680043.9.7.2.1")
        << "the provider named the session";
    EXPECT_EQ(Text(provider, 0x2000, 0x0010), "2");
    ASSERT_EQ(provider.GetFilmBoxes().entries(), 1u);
    AbstractFilmBox& served = *provider.GetFilmBoxes()[0];
    EXPECT_EQ(Str(served.State().InstanceUID()), Str(box->State().InstanceUID()));
    ASSERT_EQ(served.GetImageBoxes().entries(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Str(served.GetImageBoxes()[i]->State().InstanceUID()),
                  Str(box->GetImageBoxes()[i]->State().InstanceUID()));
        EXPECT_EQ(served.GetImageBoxes()[i]->GetUINT16(0x2020, 0x0010), i + 1)
            << "the image box's attributes arrived";
    }
    ASSERT_EQ(served.GetAnnotationBoxes().entries(), 1u);
    EXPECT_EQ(Text(*served.GetAnnotationBoxes()[0], 0x2030, 0x0020), "LEFT CC");

    // A second Write sends nothing (counted at the end); the film box print brings a printer event first.
    ASSERT_EQ(meta.Write(scu), 1);
    EXPECT_EQ(meta.PrintFilm(scu, job, 1), 0) << "an index past the film boxes sends nothing";
    ASSERT_EQ(meta.PrintFilm(scu, job, 0xFFFF), 1);
    ASSERT_EQ(meta.printerEvents.size(), 1u);
    EXPECT_EQ(meta.printerEvents[0].userArg, &printerArgument);
    EXPECT_EQ(Text(meta.GetPrinterObject(), 0x2110, 0x0010), "WARNING");

    // One attribute of the session changes; the rest and its name stay.
    DICOMDataObject change(TCEndian::LittleEndian);
    PutText(change, 0x2000, 0x0030, "BLUE FILM");
    ASSERT_EQ(meta.GetFilmSessionMessage().WriteSet(scu, meta.State().InstanceUID(), change, meta), 1);
    EXPECT_EQ(Text(provider, 0x2000, 0x0030), "BLUE FILM");
    EXPECT_EQ(Text(provider, 0x2000, 0x0010), "2");
    EXPECT_EQ(Str(provider.State().InstanceUID()), Str(meta.State().InstanceUID()));

    // Another action type, and a film box the provider does not have.
    ASSERT_EQ(meta.GetFilmSessionMessage().NActionRQ::Write(scu, meta.State().InstanceUID(), 2), 1);
    DICOMCommandObject response(TCEndian::LittleEndian);
    ASSERT_EQ(scu.ReadCommand(response), 1);
    EXPECT_EQ(response.GetUINT16(0x0000, 0x0900), 0x0FFF);
    DICOMDataObject unknown(TCEndian::LittleEndian);
    PutText(unknown, 0x2010, 0x0040, "PORTRAIT");
    EXPECT_EQ(meta.GetFilmBoxMessage().WriteSet(scu, UID(RWCString("9.9.9")), unknown, meta), 0);
    ASSERT_EQ(meta.reports.size(), 1u);
    EXPECT_EQ(meta.reports[0].status, 0x0214);

    // The film box goes on both sides, then the session.
    ASSERT_EQ(meta.DeleteFilm(scu), 1);
    EXPECT_EQ(meta.GetFilmBoxes().entries(), 0u);
    EXPECT_EQ(provider.GetFilmBoxes().entries(), 0u);
    ASSERT_EQ(meta.Delete(scu), 1);
    EXPECT_EQ(Text(provider, 0x2000, 0x0030), "<none>") << "the deleted session's attributes are gone";
    scu.Close();
    loopback.Join();
    // Session, film box, two image boxes, annotation, session print, film print, session set, film box and
    // session deletes; refused: the other action type and the unknown film box.
    EXPECT_EQ(provider.handled.load(), 10);
    EXPECT_EQ(provider.refused.load(), 2);
    EXPECT_EQ(provider.printedBoxes, 1);
}

TEST_F(PrintMeta, WriteOfAnEmptySessionCreatesItOnce) {
    ProviderMeta provider;
    PrintLoopback loopback([&](PDU_Service& scp) { Serve(scp, provider); });
    PDU_Service scu(SocketDULStreamFactory::GetInstance());
    ASSERT_EQ(loopback.Connect(scu), 1);
    RecordingMeta meta;
    ASSERT_EQ(meta.Write(scu), 1);
    ASSERT_EQ(meta.Write(scu), 1);
    UID job;
    EXPECT_EQ(meta.PrintSession(scu, job), 0) << "nothing to print";
    EXPECT_EQ(meta.DeleteFilm(scu), 1) << "no film box to delete";
    scu.Close();
    loopback.Join();
    EXPECT_EQ(provider.handled.load(), 1);
    EXPECT_FALSE(meta.State().InstanceUID().IsNull());
}

// Requests the provider refuses without answering (an unconnected association would take an answer as a
// failed send).
TEST_F(PrintMeta, RefusalsSendNothing) {
    class Refusing : public ProviderMeta {
    public:
        int AcceptSOPClass(const UID& sopClass) override { return !(sopClass == kAnnotationBox); }
    } provider;
    SocketDULStreamFactory factory;
    PDU_Service association(factory);
    auto request = [](unsigned short field, const char* sopClass, const char* instance) {
        DICOMCommandObject command(TCEndian::LittleEndian);
        CServiceCommand::PutUID(command, 0x0003, sopClass);
        CServiceCommand::PutUS(command, 0x0100, field);
        CServiceCommand::PutUS(command, 0x0110, 1);
        CServiceCommand::PutUS(command, 0x0800, 0x0101);
        CServiceCommand::PutUID(command, 0x1001, instance);
        return command;
    };
    struct Case {
        const char* name;
        DICOMCommandObject command;
    } cases[] = {
        {"a class the gate refuses", request(0x0120, kAnnotationBox, "1.2")},
        {"a box nobody has", request(0x0120, kGrayImageBox, "1.2")},
        {"an N-GET of an image box", request(0x0110, kGrayImageBox, "1.2")},
        {"an N-GET of the film session", request(0x0110, kSession, "1.2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        association.SetResultCode(TCNoError);
        EXPECT_EQ(provider.Read(association, c.command), 0);
        EXPECT_EQ(association.GetResultCode(), TCNoError);
    }
}

// Data a provider cannot trust: values of the wrong type, pixel data larger than the image it describes,
// a thousand film boxes in one session. Every request is answered, the provider keeps what came, and
// deleting the session frees it all.
TEST_F(PrintMeta, ProviderTakesOddDataAndManyFilmBoxes) {
    ProviderMeta provider;
    PrintLoopback loopback([&](PDU_Service& scp) { Serve(scp, provider); });
    PDU_Service scu(SocketDULStreamFactory::GetInstance());
    ASSERT_EQ(loopback.Connect(scu), 1);
    RecordingMeta meta;
    const int boxes = 1000;
    for (int i = 0; i < boxes; ++i) {
        AbstractFilmBox* box = new AbstractFilmBox(meta);
        PutText(*box, 0x2010, 0x0010, "STANDARD\\1,1");
        AbstractImageBox* image = new AbstractImageBox(meta);
        if (i != 0) {
            MVRFactory<VR> factory(*image);
            image->Push(factory.InternalGetVR(0x2020, 0x0010, static_cast<unsigned short>(1), nullptr));
        } else {
            // (2020,0010) Image Box Position as text, and 1 MB of pixels for a 2 x 2 image.
            const char* const text = "ABC ";
            VR* position = new VR(0x2020, 0x0010, text, 4, TCEndian::LittleEndian);
            position->SetTypeCode(VR::MakeTypeCode('L', 'O'));
            image->Push(position);
            MVRFactory<VR> factory(*image);
            RWTPtrSlist<VR> item;
            item.append(factory.InternalGetVR(0x0028, 0x0010, static_cast<unsigned short>(2), nullptr));
            item.append(factory.InternalGetVR(0x0028, 0x0011, static_cast<unsigned short>(2), nullptr));
            const std::vector<unsigned char> pixels(1u << 20, 0x5A);
            VR* data = factory.InternalGetVR(0x7FE0, 0x0010, pixels.data(), pixels.size(), '\0', nullptr);
            data->SetTypeCode(VR::MakeTypeCode('O', 'W'));
            item.append(data);
            image->AddSequenceItem(0x2020, 0x0110, item);
        }
        box->Add(image);
        meta.Add(box);
    }
    ASSERT_EQ(meta.Write(scu), 1) << (meta.reports.empty() ? std::string() : meta.reports[0].message) << " "
                                  << TCResult::Describe(scu.GetResultCode()) << " refused "
                                  << provider.refused.load() << " handled " << provider.handled.load();
    ASSERT_EQ(provider.GetFilmBoxes().entries(), static_cast<size_t>(boxes));
    AbstractImageBox& odd = *provider.GetFilmBoxes()[0]->GetImageBoxes()[0];
    unsigned short position = 0;
    EXPECT_FALSE(odd.GetUINT16(0x2020, 0x0010, position)) << "text is no number";
    VR* sequence = odd.GetVR(0x2020, 0x0110);
    ASSERT_NE(sequence, nullptr);
    ASSERT_NE(sequence->GetAsSequenceVR(), nullptr);
    EXPECT_EQ((*sequence->GetAsSequenceVR()->GetSequenceArray())[0]->GetVR(0x7FE0, 0x0010)->GetLength(),
              1u << 20);
    ASSERT_EQ(meta.Delete(scu), 1);
    EXPECT_EQ(provider.GetFilmBoxes().entries(), 0u);
    scu.Close();
    loopback.Join();
    EXPECT_EQ(provider.refused.load(), 0);
}

// A printer that aborts the association halfway through a session: the requester fails cleanly, keeps what
// was created marked so, and nothing is left behind.
TEST_F(PrintMeta, PeerAbortingHalfway) {
    PrintLoopback loopback([](PDU_Service& scp) {
        ProviderMeta provider;
        DICOMCommandObject command(TCEndian::LittleEndian);
        if (scp.ReadCommand(command))
            provider.Read(scp, command); // the session
        if (scp.ReadCommand(command)) {  // the film box: abort instead of answering
            DICOMDataObject data(TCEndian::LittleEndian);
            scp.Read(data);
            scp.Abort(AAbortRQPDU::ServiceUser, AAbortRQPDU::NotSpecified);
        }
    });
    PDU_Service scu(SocketDULStreamFactory::GetInstance());
    ASSERT_EQ(loopback.Connect(scu), 1);
    RecordingMeta meta;
    AbstractFilmBox* box = new AbstractFilmBox(meta);
    PutText(*box, 0x2010, 0x0010, "STANDARD\\1,1");
    box->Add(new AbstractImageBox(meta));
    meta.Add(box);
    EXPECT_EQ(meta.Write(scu), 0);
    EXPECT_TRUE(meta.IsCreated());
    EXPECT_FALSE(box->IsCreated());
    ASSERT_EQ(meta.reports.size(), 1u);
    EXPECT_EQ(meta.reports[0].message, "thePDU::Read() failed");
    scu.Close();
    loopback.Join();
}

// What the requester sends for film boxes the printer answers differently: the first without (2010,0510)
// (its image box stays unsent, its annotation box is still set), the second with one image box that has two
// print overlay boxes (one N-CREATE, for the first).
TEST_F(PrintMeta, RequesterFollowsThePrintersFilmBoxAnswers) {
    std::vector<std::string> seen; // "<command field> <class>"
    PrintLoopback loopback([&](PDU_Service& scp) {
        int filmBoxes = 0;
        for (;;) {
            DICOMCommandObject command(TCEndian::LittleEndian);
            if (!scp.ReadCommand(command))
                return;
            DICOMDataObject data(TCEndian::LittleEndian);
            if (CServiceCommand::HasDataSet(command) && !scp.Read(data))
                return;
            const unsigned short field = command.GetUINT16(0x0000, 0x0100);
            RWCString sopClass;
            command.GetString(0x0000, field == 0x0140 ? 0x0002 : 0x0003, sopClass);
            seen.push_back(std::to_string(field) + " " + sopClass.data());
            DICOMDataObject answer(TCEndian::LittleEndian);
            std::string instance = "4.4." + std::to_string(seen.size());
            if (field == 0x0140 && sopClass == RWCString(kFilmBox)) {
                if (++filmBoxes == 1)
                    answer.AddReferenceSequence(0x2010, 0x0520, RWCString(kAnnotationBox),
                                                RWCString("4.5.1"));
                else
                    answer.AddReferenceSequence(0x2010, 0x0510, RWCString(kGrayImageBox), RWCString("4.6.1"));
            }
            DICOMCommandObject response(TCEndian::LittleEndian);
            NServiceCommand::BuildResponse(response, NServiceCommand::Create, 1, UID(sopClass), command,
                                           UID(RWCString(instance.c_str())), 0, 0, RWCString(),
                                           RWTValOrderedVector<MAttributeTag>(),
                                           answer.IsEmpty() ? 0x0101 : 0x0102);
            CServiceCommand::PutUS(response, 0x0100, static_cast<unsigned short>(field | 0x8000));
            const unsigned char context = scp.GetCurrentPresentationContextID();
            if (!scp.Write(response, context, answer.IsEmpty() ? 1 : 0) ||
                (!answer.IsEmpty() && !scp.Write(answer, context, 1)))
                return;
        }
    });
    PDU_Service scu(SocketDULStreamFactory::GetInstance());
    ASSERT_EQ(loopback.Connect(scu), 1);
    RecordingMeta meta;
    for (int b = 0; b < 2; ++b) {
        AbstractFilmBox* box = new AbstractFilmBox(meta);
        PutText(*box, 0x2010, 0x0010, "STANDARD\\1,1");
        AbstractImageBox* image = new AbstractImageBox(meta);
        MVRFactory<VR> factory(*image);
        image->Push(factory.InternalGetVR(0x2020, 0x0010, static_cast<unsigned short>(1), nullptr));
        if (b == 1) {
            for (int o = 0; o < 2; ++o) {
                AbstractPrintOverlayBox* overlay = new AbstractPrintOverlayBox(meta);
                PutText(*overlay, 0x2040, 0x0060, "REPLICATE");
                image->Add(overlay);
            }
        } else {
            AbstractAnnotationBox* annotation = new AbstractAnnotationBox(meta);
            PutText(*annotation, 0x2030, 0x0020, "RIGHT MLO");
            box->Add(annotation);
        }
        box->Add(image);
        meta.Add(box);
    }
    EXPECT_EQ(meta.Write(scu), 1) << TCResult::Describe(scu.GetResultCode());
    scu.Close();
    loopback.Join();
    const std::vector<std::string> expected = {
        "320 " + std::string(kSession), "320 " + std::string(kFilmBox), "288 " + std::string(kAnnotationBox),
        "320 " + std::string(kFilmBox), "320 1.2.840.10008.5.1.1.24.1", "288 " + std::string(kGrayImageBox)};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(
        Str(meta.GetFilmBoxes()[1]->GetImageBoxes()[0]->GetPrintOverlayBoxes()[0]->State().InstanceUID()),
        "4.4.5")
        << "the printer named the first print overlay box";
}

} // namespace
