// The study container: a study's grayscale states written as folder/series/n.dcm with the study blobs in the
// first file, and read back as new Java states.
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "rastro/base/QNException.h"
#include "rastro/iod/QNStudyGSPSContainer.h"
#include "rastro/tests/jvm-iod/IodJvmTest.h"

namespace {

namespace fs = std::filesystem;

class StudyContainerTest : public IodJvmTest {
protected:
    static constexpr const char* kContainer = "com/quorin/renderer/presentation/StudyGSPSContainer";
    static constexpr const char* kStudy = "com/quorin/renderer/presentation/StudyGSPS";

    jbyteArray bytes(const std::string& value) {
        jbyteArray array = env()->NewByteArray(static_cast<jsize>(value.size()));
        env()->SetByteArrayRegion(array, 0, static_cast<jsize>(value.size()),
                                  reinterpret_cast<const jbyte*>(value.data()));
        return array;
    }
    std::string bytesOf(jobject array) {
        if (!array)
            return "<null>";
        auto typed = static_cast<jbyteArray>(array);
        std::string out(static_cast<std::size_t>(env()->GetArrayLength(typed)), '\0');
        env()->GetByteArrayRegion(typed, 0, static_cast<jsize>(out.size()), reinterpret_cast<jbyte*>(out.data()));
        return out;
    }
    // A container of the states (null entries allowed) and blobs (null: none).
    jobject container(const fs::path& folder, const std::string& series, std::vector<jobject> states,
                      jbyteArray windowState = nullptr, jbyteArray presentationState = nullptr) {
        jclass stateClass = findClass("com/quorin/renderer/presentation/PresentationStateIOD");
        jobjectArray array = env()->NewObjectArray(static_cast<jsize>(states.size()), stateClass, nullptr);
        for (std::size_t i = 0; i < states.size(); ++i)
            env()->SetObjectArrayElement(array, static_cast<jsize>(i), states[i]);
        return make("study",
                    "(Ljava/lang/String;Ljava/lang/String;[Lcom/quorin/renderer/presentation/PresentationStateIOD;[B[B)"
                    "Lcom/quorin/renderer/presentation/StudyGSPSContainer;",
                    newString(folder.c_str()), newString(series.c_str()), array, windowState, presentationState);
    }
    bool saveStudy(jobject study) {
        QNStudyGSPSContainer saver;
        return saver.savePresentationStates(env(), findClass(kContainer), study);
    }
    // Loads the files into the container; the QNException's text, or "" when none is thrown.
    std::string loadStudy(jobject study, const std::vector<fs::path>& files, bool* result = nullptr) {
        jobject list = newObject(kStudy);
        jclass studyClass = findClass(kStudy);
        jobject vector = env()->CallObjectMethod(
            list, env()->GetMethodID(studyClass, "getGSPSFiles", "()Ljava/util/Vector;"));
        EXPECT_EQ(takeException(), "");
        jmethodID add = env()->GetMethodID(findClass("java/util/Vector"), "add", "(Ljava/lang/Object;)Z");
        for (const fs::path& file : files) {
            env()->CallBooleanMethod(vector, add, newString(file.c_str()));
            EXPECT_EQ(takeException(), "");
        }
        QNStudyGSPSContainer loader;
        try {
            const bool loaded = loader.loadPresentationStates(env(), findClass(kContainer), study, studyClass, list);
            if (result)
                *result = loaded;
        } catch (const QNException& failure) {
            return failure.why();
        }
        return "";
    }
    int stateCount(jobject study) {
        jclass containerClass = findClass(kContainer);
        jobject vector = env()->CallObjectMethod(
            study, env()->GetMethodID(containerClass, "getPresentationStateIODs", "()Ljava/util/Vector;"));
        EXPECT_EQ(takeException(), "");
        const int size = env()->CallIntMethod(vector, env()->GetMethodID(findClass("java/util/Vector"), "size", "()I"));
        EXPECT_EQ(takeException(), "");
        return size;
    }
    jobject stateAt(jobject study, int index) {
        jclass containerClass = findClass(kContainer);
        jobject vector = env()->CallObjectMethod(
            study, env()->GetMethodID(containerClass, "getPresentationStateIODs", "()Ljava/util/Vector;"));
        EXPECT_EQ(takeException(), "");
        jobject element = env()->CallObjectMethod(
            vector, env()->GetMethodID(findClass("java/util/Vector"), "elementAt", "(I)Ljava/lang/Object;"), index);
        EXPECT_EQ(takeException(), "");
        return element;
    }
    static std::vector<std::string> files(const fs::path& folder) {
        std::vector<std::string> out;
        if (!fs::exists(folder))
            return out;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            out.push_back(fs::relative(entry.path(), folder).string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Three states, the second null: files 1 and 3 in the series folder, which is made on the way.
TEST_F(StudyContainerTest, NullStatesKeepTheirNumbers) {
    const fs::path folder = dir();
    EXPECT_TRUE(saveStudy(container(folder, "1.2.3", {fullGrayscale(), nullptr, fullGrayscale()})));
    EXPECT_EQ(files(folder), (std::vector<std::string>{"1.2.3", "1.2.3/1.dcm", "1.2.3/3.dcm"}));
    std::unique_ptr<DICOMDataObject> third = loadFile(folder / "1.2.3/3.dcm");
    RWCString series;
    third->GetString(0x0020, 0x000E, series);
    EXPECT_STREQ(series.data(), "1.2.3") << "every state carries the container's series";
    const std::vector<LogLine> lines = takeLogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         LogLine{"info", "GrayscaleSoftcopyPresentationState saved successfully "}),
              2);
}

// A state that cannot be written makes the save false, though the others before and after are written.
TEST_F(StudyContainerTest, AnyFailedWriteMakesTheSaveFalse) {
    const fs::path folder = dir();
    fs::create_directories(folder / "1.2.3" / "2.dcm");  // a folder where the second file would go
    EXPECT_FALSE(saveStudy(container(folder, "1.2.3", {fullGrayscale(), fullGrayscale(), fullGrayscale()})));
    EXPECT_TRUE(fs::is_regular_file(folder / "1.2.3/1.dcm"));
    EXPECT_TRUE(fs::is_regular_file(folder / "1.2.3/3.dcm")) << "the last write succeeded, the save is still false";
    bool failure = false;
    for (const LogLine& line : takeLogLines())
        failure |= line.level == "error" &&
                   std::regex_match(line.text, std::regex("QNStudyGSPSContainer::SavePresentationStateIOD : Error "
                                                          "while saving PS: anRC = [0-9]+ sys error code = [0-9]+"));
    EXPECT_TRUE(failure);
}

// A colour state has no place in a study: nothing written for it, and the save is false.
TEST_F(StudyContainerTest, ColourStateIsNotWritten) {
    const fs::path folder = dir();
    EXPECT_FALSE(saveStudy(container(folder, "1.2.3", {fullGrayscale(), fullColor()})));
    EXPECT_EQ(files(folder), (std::vector<std::string>{"1.2.3", "1.2.3/1.dcm"}));
    EXPECT_FALSE(saveStudy(container(folder, "1.2.4", {})));
    EXPECT_FALSE(fs::exists(folder / "1.2.4"));
    takeLogLines();
}

// The series UID names a folder: anything but a UID is refused before anything is written.
TEST_F(StudyContainerTest, SeriesUIDMustBeAUID) {
    const fs::path folder = dir();
    const std::string tooLong = "1." + std::string(63, '2');
    ASSERT_EQ(tooLong.size(), 65u);
    for (const std::string& series : {std::string("../x"), std::string("1.2/3"), tooLong, std::string(""),
                                      std::string(".."), std::string("1..2"), std::string("1.2."),
                                      std::string("1.2\\3")}) {
        EXPECT_FALSE(saveStudy(container(folder, series, {fullGrayscale()}))) << series;
        EXPECT_EQ(files(folder), std::vector<std::string>()) << series;
        EXPECT_FALSE(fs::exists(folder.parent_path() / "x"));
    }
    EXPECT_TRUE(QNStudyGSPSContainer::isSeriesUID(RWCString(tooLong.substr(0, 64).c_str())));
    takeLogLines();
}

// The blobs go into the first file written and come back from it; the window state replaces the viewer layout.
TEST_F(StudyContainerTest, BlobsSurviveASaveAndALoad) {
    const fs::path folder = dir();
    const std::string window = std::string("window\0state\xff", 14);
    const std::string presentation = "<study presentation=\"1\"/> ";
    jobject saved = container(folder, "1.2.3", {nullptr, fullGrayscale(), fullGrayscale()}, bytes(window),
                              bytes(presentation));
    ASSERT_TRUE(saveStudy(saved));
    jobject loaded = container(folder, "1.2.3", {});
    bool result = false;
    EXPECT_EQ(loadStudy(loaded, {folder / "1.2.3/2.dcm", folder / "1.2.3/3.dcm"}, &result), "");
    EXPECT_TRUE(result);
    EXPECT_EQ(bytesOf(getField(loaded, "studyWindowStateBlob")), window);
    EXPECT_EQ(bytesOf(getField(loaded, "studyPresentationStateBlob")), presentation);
    ASSERT_EQ(stateCount(loaded), 2);
    std::unique_ptr<DICOMDataObject> third = loadFile(folder / "1.2.3/3.dcm");
    EXPECT_EQ(third->GetVR(RWCString("QUORIN0"), 0x52, 0x0023), nullptr) << "only the first file has the blobs";

    // Each state carries the two UIDs of its file and nothing else of it.
    jobject first = stateAt(loaded, 0);
    EXPECT_EQ(field(first, "sopInstanceUID", "Ljava/lang/String;"), "1.2.826.0.1.3680043.2.1143.30.1");
    EXPECT_EQ(field(first, "studyInstanceUID", "Ljava/lang/String;"), "1.2.826.0.1.3680043.2.1143.1");
    EXPECT_EQ(field(first, "contentLabel", "Ljava/lang/String;"), "null");
    EXPECT_EQ(field(loaded, "contentLabel", "Ljava/lang/String;"), "") << "the new state's label, empty";
    takeLogLines();
}

// Without a window-state blob the viewer layout stays at (0023,xx51) and is what a load hands back; a blob of
// odd length comes back with the blank that pads it.
TEST_F(StudyContainerTest, ViewerLayoutStaysWithoutWindowState) {
    const fs::path folder = dir();
    ASSERT_TRUE(saveStudy(container(folder, "1.2.3", {fullGrayscale()}, nullptr, bytes("P"))));
    jobject loaded = container(folder, "1.2.3", {});
    EXPECT_EQ(loadStudy(loaded, {folder / "1.2.3/1.dcm"}), "");
    EXPECT_EQ(bytesOf(getField(loaded, "studyWindowStateBlob")), "<layout rows=\"1\" columns=\"2\"/>");
    EXPECT_EQ(bytesOf(getField(loaded, "studyPresentationStateBlob")), "P ");
    takeLogLines();
}

// A missing second file ends the load with the error; the first state stays in the list.
TEST_F(StudyContainerTest, MissingSecondFileKeepsTheFirstState) {
    const fs::path folder = dir();
    ASSERT_TRUE(saveStudy(container(folder, "1.2.3", {fullGrayscale(), nullptr, fullGrayscale()})));
    jobject loaded = container(folder, "1.2.3", {});
    const std::string failure =
        loadStudy(loaded, {folder / "1.2.3/1.dcm", folder / "1.2.3/2.dcm", folder / "1.2.3/3.dcm"});
    EXPECT_TRUE(std::regex_match(failure, std::regex("Error while loading PS: anRC = [0-9]+ sys error code = 2")))
        << failure;
    EXPECT_EQ(stateCount(loaded), 1);
    takeLogLines();
}

}  // namespace
