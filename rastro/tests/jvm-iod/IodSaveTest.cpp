// The saving direction: a Java presentation-state IOD converted into the grayscale IOD, each case of the
// conversion shown on the containers or the data set they write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modulon/presentation/DisplayedAreaModule.h"
#include "modulon/presentation/DisplayedAreaSelectionSequence.h"
#include "modulon/presentation/DisplayedAreaSelectionSequenceItem.h"
#include "modulon/presentation/GraphicAnnotationModule.h"
#include "modulon/presentation/GraphicAnnotationSequence.h"
#include "modulon/presentation/GraphicAnnotationSequenceItem.h"
#include "modulon/presentation/GraphicObjectSequence.h"
#include "modulon/presentation/GraphicObjectSequenceItem.h"
#include "modulon/presentation/SharpenModule.h"
#include "modulon/presentation/TextObjectSequence.h"
#include "modulon/presentation/TextObjectSequenceItem.h"
#include "rastro/base/QNException.h"
#include "rastro/tests/jvm-iod/IodJvmTest.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/element/VR.h"

namespace {

// The value of an element as text, "<absent>" when the data set lacks it.
std::string Value(const DICOMDataObject& dataSet, unsigned short group, unsigned short element) {
    RWCString value;
    return dataSet.GetString(group, element, value) ? std::string(value.data()) : std::string("<absent>");
}

// The number of items of a sequence element, -1 when the data set lacks it.
int Items(const DICOMDataObject& dataSet, unsigned short group, unsigned short element) {
    const VR* found = dataSet.GetVR(group, element);
    const SequenceVR* sequence = found ? found->GetAsSequenceVR() : nullptr;
    if (!sequence)
        return -1;
    return sequence->GetSequenceArray() ? static_cast<int>(sequence->GetSequenceArray()->entries()) : 0;
}

class IodSaveTest : public IodJvmTest {
protected:
    std::unique_ptr<DICOMDataObject> saved(jobject state) {
        auto dataSet = std::make_unique<DICOMDataObject>();
        toGSPS(state)->save(*dataSet);
        return dataSet;
    }
    jfloatArray floats(std::vector<jfloat> values) {
        jfloatArray array = env()->NewFloatArray(static_cast<jsize>(values.size()));
        env()->SetFloatArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
        return array;
    }
    static constexpr const char* kState = ")Lcom/quorin/renderer/presentation/GrayScalePresentationStateIOD;";
    jobject state(const char* factory, const std::string& arguments, ...) {
        jclass factories = findClass(kIODs);
        jmethodID method =
            env()->GetStaticMethodID(factories, factory, ("(" + arguments + kState).c_str());
        va_list list;
        va_start(list, arguments);
        jobject made = env()->CallStaticObjectMethodV(factories, method, list);
        va_end(list);
        EXPECT_EQ(takeException(), "");
        return made;
    }
};

// A state whose getters all answer null, empty or 0: no text attribute set (the patient module writes its Type 2
// name and ID empty, the creator's name is written empty), the numbers and the fixed values written, the
// presentation LUT shape IDENTITY, the creation date and time of the save, the Referenced Series Sequence
// empty and no VOI sequence without an item.
TEST_F(IodSaveTest, AllNullGettersGiveOnlyTheFixedValues) {
    std::unique_ptr<DICOMDataObject> dataSet = saved(state("empty", ""));
    struct Case {
        unsigned short group, element;
        std::string value;
    };
    const Case cases[] = {
        {0x0010, 0x0010, ""},         {0x0010, 0x0020, ""},         {0x0020, 0x000D, "<absent>"},
        {0x0008, 0x0060, "<absent>"}, {0x0020, 0x000E, "<absent>"}, {0x0008, 0x0016, "<absent>"},
        {0x0008, 0x0018, "<absent>"}, {0x0070, 0x0080, "<absent>"}, {0x2050, 0x0020, "IDENTITY"},
        {0x0020, 0x0011, "0"},        {0x0020, 0x0013, "0"},        {0x0070, 0x0041, "N"},
        {0x0070, 0x0084, ""},         {0x0008, 0x0005, "<absent>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(*dataSet, c.group, c.element), c.value) << std::hex << c.group << "," << c.element;
    unsigned short rotation = 0xFFFF;
    EXPECT_EQ(dataSet->GetUINT16(0x0070, 0x0042, rotation), 1);
    EXPECT_EQ(rotation, 0);
    EXPECT_EQ(Items(*dataSet, 0x0008, 0x1115), 0) << "Referenced Series Sequence present and empty";
    EXPECT_EQ(Items(*dataSet, 0x0028, 0x3110), -1) << "no Softcopy VOI LUT Sequence without items";
    EXPECT_EQ(Items(*dataSet, 0x2050, 0x0010), -1) << "no presentation LUT table";
    EXPECT_EQ(Value(*dataSet, 0x0070, 0x0082).size(), 8u) << Value(*dataSet, 0x0070, 0x0082);
    EXPECT_EQ(Value(*dataSet, 0x0070, 0x0083).size(), 6u) << Value(*dataSet, 0x0070, 0x0083);
    EXPECT_EQ(Items(*dataSet, 0x0070, 0x005A), -1);
    EXPECT_EQ(Items(*dataSet, 0x0070, 0x0001), -1);
    EXPECT_EQ(Items(*dataSet, 0x0028, 0x3000), -1) << "never a modality LUT";
    EXPECT_EQ(dataSet->GetVR(RWCString("QUORIN0"), 0x46, 0x0023), nullptr) << "no sharpen module";
}

// The magnification ratio goes with the size mode "MAGNIFY" written exactly so.
TEST_F(IodSaveTest, MagnificationOnlyForMagnify) {
    struct Case {
        const char* mode;
        bool ratio;
    };
    for (const Case c : {Case{"MAGNIFY", true}, Case{"magnify", false}, Case{"TRUE SIZE", false}}) {
        auto iod = toGSPS(state("displayArea", "Ljava/lang/String;D", newString(c.mode), 2.5));
        const DisplayedAreaSelectionSequence& areas =
            presentation(*iod).getDisplayedAreaModule()->getDisplayedAreaSelectionSequenceElement();
        ASSERT_EQ(areas.length(), 1u);
        const DisplayedAreaSelectionSequenceItem* area = areas.at(0);
        EXPECT_EQ(std::string(area->getPresentationSizeModeElement().data()), c.mode);
        EXPECT_EQ(area->isPresentationPixelMagnificationRatioElementPresent() != 0, c.ratio) << c.mode;
        if (c.ratio) {
            EXPECT_FLOAT_EQ(area->getPresentationPixelMagnificationRatioElement(), 2.5f);
        }
        EXPECT_FALSE(area->isDisplayedAreaTLHCElementPresent()) << "a null corner stays absent";
        EXPECT_FALSE(area->isReferencedImageSequenceElementPresent());
        ASSERT_EQ(area->getPresentationPixelSpacingElementLength(), 2u);
        EXPECT_DOUBLE_EQ(area->getPresentationPixelSpacingElement(0u), 0.1);
        EXPECT_DOUBLE_EQ(area->getPresentationPixelSpacingElement(1u), 0.085);
    }
}

// A graphic object: dimensions 2, not filled, and one point per pair of floats; an odd float left over belongs to
// no point and is not written.
TEST_F(IodSaveTest, GraphicPointsArePairsOfFloats) {
    struct Case {
        int floats;
        unsigned short points;
    };
    for (const Case c : {Case{10, 5}, Case{11, 5}, Case{2, 1}}) {
        std::vector<jfloat> values(static_cast<std::size_t>(c.floats));
        for (int i = 0; i < c.floats; ++i)
            values[static_cast<std::size_t>(i)] = static_cast<jfloat>(i) * 1.5f;
        auto iod = toGSPS(state("graphic", "[F", floats(values)));
        const GraphicAnnotationSequence& annotations =
            presentation(*iod).getGraphicAnnotationModule()->getGraphicAnnotationSequenceElement();
        ASSERT_EQ(annotations.length(), 1u);
        const GraphicObjectSequenceItem* graphic = annotations.at(0)->getGraphicObjectSequenceElement().at(0);
        ASSERT_NE(graphic, nullptr);
        EXPECT_EQ(graphic->getNumberOfGraphicPointsElement(), c.points) << c.floats;
        EXPECT_EQ(graphic->getGraphicDimensionsElement(), 2);
        EXPECT_EQ(std::string(graphic->getGraphicFilledElement().data()), "N");
        EXPECT_EQ(std::string(graphic->getGraphicTypeElement().data()), "POLYLINE");
        ASSERT_EQ(graphic->getGraphicDataElementLength(), 2u * c.points);
        EXPECT_FLOAT_EQ(graphic->getGraphicDataElement(2u * c.points - 1), values[2u * c.points - 1]);
        EXPECT_FALSE(annotations.at(0)->isReferencedImageSequenceElementPresent()) << "written only with images";
        EXPECT_FALSE(annotations.at(0)->isTextObjectSequenceElementPresent()) << "written only with text objects";
    }
}

// More points than Number of Graphic Points can hold are refused with the reason, never written truncated.
TEST_F(IodSaveTest, AMillionPointsAreRefused) {
    std::vector<jfloat> values(2000000, 1.0f);
    jobject big = state("graphic", "[F", floats(values));
    EXPECT_THROW(toGSPS(big), QNException);
    const std::vector<LogLine> lines = takeLogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().level, "error");
    EXPECT_EQ(lines.front().text, "QNPresentationStateIOD::getGraphicObjectSequenceItem : Caught exception Graphic Data "
                                  "of 1000000 points is more than Number of Graphic Points can hold.");
    EXPECT_EQ(lines.back().text, "QNPresentationStateIOD::convertToGSPSIOD : Caught exception Graphic Data of 1000000 "
                                 "points is more than Number of Graphic Points can hold.");
    EXPECT_FALSE(std::filesystem::exists(dir() / "big.dcm"));
    EXPECT_THROW(save(big, dir() / "big.dcm"), QNException);
    EXPECT_FALSE(std::filesystem::exists(dir() / "big.dcm"));
    takeLogLines();
}

// A bounding box is written by its corners; without an anchor point none of the anchor attributes is.
TEST_F(IodSaveTest, BoundingBoxCornersAndNoAnchor) {
    auto iod = toGSPS(state("textBox", "FFFF", 10.0, 20.0, 30.0, 40.0));
    const GraphicAnnotationSequence& annotations =
        presentation(*iod).getGraphicAnnotationModule()->getGraphicAnnotationSequenceElement();
    const TextObjectSequenceItem* text = annotations.at(0)->getTextObjectSequenceElement().at(0);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->getBoundingBoxTLHCElementLength(), 2u);
    ASSERT_EQ(text->getBoundingBoxBRHCElementLength(), 2u);
    EXPECT_EQ(std::vector<float>({text->getBoundingBoxTLHCElement(0u), text->getBoundingBoxTLHCElement(1u),
                                  text->getBoundingBoxBRHCElement(0u), text->getBoundingBoxBRHCElement(1u)}),
              std::vector<float>({10, 20, 40, 60}));
    EXPECT_EQ(std::string(text->getUnformattedTextValueElement().data()), "box");
    EXPECT_FALSE(text->isAnchorPointElementPresent());
    EXPECT_FALSE(text->isAnchorPointVisibilityElementPresent());
    EXPECT_FALSE(text->isAnchorPointAnnotationUnitsElementPresent()) << "units without a point are not written";
    EXPECT_FALSE(text->isBoundingBoxAnnotationUnitsElementPresent()) << "Java gave no box units";
}

// Java's references of one image merge into one item with every frame Java names; a frame below 1 (the whole
// image) leaves Referenced Frame Number out, and so does an image without frames.
TEST_F(IodSaveTest, FramesOfAnImageMergeIntoOneItem) {
    struct Case {
        std::vector<jint> frames;
        const char* written;
    };
    const Case cases[] = {{{-1}, "<absent>"}, {{0}, "<absent>"}, {{3}, "3"}, {{1, 3, 7}, "1\\3\\7"},
                          {{7, 3, 7}, "7\\3"}, {{3, -1}, "<absent>"}};
    for (const Case& c : cases) {
        jintArray frames = env()->NewIntArray(static_cast<jsize>(c.frames.size()));
        env()->SetIntArrayRegion(frames, 0, static_cast<jsize>(c.frames.size()), c.frames.data());
        std::unique_ptr<DICOMDataObject> dataSet = saved(state("frames", "[I", frames));
        const SequenceVR* series = dataSet->GetVR(0x0008, 0x1115)->GetAsSequenceVR();
        ASSERT_EQ(series->GetSequenceArray()->entries(), 1u);
        const DICOMDataObject* item = (*series->GetSequenceArray())[0];
        const SequenceVR* images = item->GetVR(0x0008, 0x1140)->GetAsSequenceVR();
        ASSERT_EQ(images->GetSequenceArray()->entries(), 2u) << "image A once, image B once";
        EXPECT_EQ(Value(*(*images->GetSequenceArray())[0], 0x0008, 0x1160), c.written) << c.written;
        EXPECT_EQ(Value(*(*images->GetSequenceArray())[1], 0x0008, 0x1160), "<absent>");
    }
}

// Java's texts are saved as standard UTF-8, declared by ISO_IR 192 when one is outside ASCII: a supplementary
// character in four bytes (Java hands it over as two encoded surrogates), a NUL character left out.
TEST_F(IodSaveTest, TextsAreSavedAsUtf8) {
    struct Case {
        std::u16string description;
        const char* written;
        const char* characterSet;
    };
    const Case cases[] = {{u"plain", "plain", "<absent>"},
                          {u"L\u00e4sion", "L\xc3\xa4sion", "ISO_IR 192"},
                          {std::u16string(u"a\0b\U0001F600", 5), "ab\xf0\x9f\x98\x80", "ISO_IR 192"}};
    for (const Case& c : cases) {
        jobject made = state("empty", "");
        jstring text = env()->NewString(reinterpret_cast<const jchar*>(c.description.data()),
                                        static_cast<jsize>(c.description.size()));
        jclass stateClass = env()->GetObjectClass(made);
        env()->SetObjectField(made, env()->GetFieldID(stateClass, "contentDescription", "Ljava/lang/String;"), text);
        std::unique_ptr<DICOMDataObject> dataSet = saved(made);
        EXPECT_EQ(Value(*dataSet, 0x0070, 0x0081), c.written);
        EXPECT_EQ(Value(*dataSet, 0x0008, 0x0005), c.characterSet) << c.written;
    }
}

// Sharpening: no kernel without columns; a module with nothing in it is not written at all.
TEST_F(IodSaveTest, SharpenWithoutColumns) {
    struct Case {
        const char* type;
        int columns;
        bool module;
        bool kernel;
    };
    for (const Case c : {Case{"UNSHARP", 0, true, false}, Case{"", 0, false, false}, Case{"", 3, true, true},
                         Case{"UNSHARP", 3, true, true}}) {
        auto iod = toGSPS(state("sharpen", "Ljava/lang/String;I", newString(c.type), c.columns));
        SharpenModule* module = presentation(*iod).getSharpenModule();
        ASSERT_EQ(module != nullptr, c.module) << c.type << " " << c.columns;
        if (!module)
            continue;
        EXPECT_EQ(module->isQUORINSharpenKernelRowsElementPresent() != 0, c.kernel);
        EXPECT_EQ(module->isQUORINSharpenKernelColsElementPresent() != 0, c.kernel);
        EXPECT_EQ(module->getQUORINSharpenKernelDataElementLength(), c.kernel ? 9u : 0u);
        EXPECT_EQ(module->isQUORINSharpenTypeElementPresent() != 0, c.type[0] != 0);
    }
}

}  // namespace
