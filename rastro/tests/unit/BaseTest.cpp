// The renderer's root object, exception, stopwatch, string joining and locale-free number text.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "rastro/base/Concatenate.h"
#include "rastro/base/QNException.h"
#include "rastro/base/QNFormat.h"
#include "rastro/base/QNObject.h"
#include "rastro/base/QNTickCounter.h"
#include "rastro/tests/unit/RastroTestSupport.h"

namespace {

// Its constructor body runs after QNObject's, so the name set here replaces "QNObject" in
// getClassName and in the prefix of each logged line.
class BufferRendererLike : public QNObject {
public:
    BufferRendererLike() { setClassName("QNBufferRenderer"); }
};

// Assigns no name of its own, so it keeps its base's.
class DerivedWithoutName : public BufferRendererLike {};

using BaseLogTest = RecordedLogTest;

} // namespace

TEST(QNExceptionTest, ThreeStringFormJoinsClassMethodAndText) {
    // The text comes first and the class and method after it, but why() puts them in front, joined
    // by "::" and followed by one space.
    QNException thrown("Invalid Renderer Instance.", "Rastro", "getBufferRenderer");
    EXPECT_STREQ(thrown.why(), "Rastro::getBufferRenderer Invalid Renderer Instance.");
    EXPECT_STREQ(thrown.GetType(), "QNException");
    EXPECT_EQ(std::string(thrown.ToString().data()), "QNException: Rastro::getBufferRenderer Invalid Renderer Instance.");

    // Clone hands over an object that the caller must delete. The pointer deletes it through
    // ExceptionBase, so that base needs a virtual destructor.
    std::unique_ptr<ExceptionBase> copy(thrown.Clone());
    EXPECT_STREQ(copy->why(), thrown.why());
    EXPECT_STREQ(copy->GetType(), "QNException");
    EXPECT_STREQ(QNException(thrown).Why(), thrown.why());
    EXPECT_STREQ(QNException("Invalid Data itsData == NULL").What(), "Invalid Data itsData == NULL");
    // EXPECT_STREQ tells an empty string from a null pointer, so an exception built without text
    // must still return readable text.
    EXPECT_STREQ(QNException().why(), "");

    try {
        throw QNException("Renderer Instance is null.", "Rastro", "getBufferRenderer");
    } catch (const ExceptionBase& caught) {
        EXPECT_STREQ(caught.why(), "Rastro::getBufferRenderer Renderer Instance is null.");
    }
}

TEST_F(BaseLogTest, LinesCarryTheClassNameAndReachTheirLevels) {
    BufferRendererLike renderer;
    renderer.log(QNR_LOG_INFO, "render : %d", 0);
    renderer.log(QNR_LOG_WARNING, "render : %d", 1);
    renderer.log(QNR_LOG_ERROR, "render : %d", 2);
    renderer.log(QNR_LOG_FATAL, "render : %d", 3);
    // Debug is level 4, above fatal at 3, so the level numbers are labels and must not be compared
    // as a scale of severity.
    renderer.log(QNR_LOG_DEBUG, "render : %d", 4);
    renderer.logInfo("info %s", "i");
    renderer.logWarning("warning %s", "w");
    renderer.logError("error %s", "e");
    renderer.logFatal("fatal %s", "f");
    const std::vector<LogLine> expected = {
        {0, "QNBufferRenderer::render : 0"}, {1, "QNBufferRenderer::render : 1"}, {2, "QNBufferRenderer::render : 2"},
        {3, "QNBufferRenderer::render : 3"}, {4, "QNBufferRenderer::render : 4"}, {0, "QNBufferRenderer::info i"},
        {1, "QNBufferRenderer::warning w"},  {2, "QNBufferRenderer::error e"},    {3, "QNBufferRenderer::fatal f"},
    };
    // The whole vector is compared, so a missing, extra, reordered or wrongly levelled line fails,
    // not just wrong text.
    EXPECT_EQ(lines(), expected);

    EXPECT_STREQ(QNObject().getClassName(), "QNObject");
    // Base constructors run first and the derived class sets nothing afterwards, so the last name
    // assigned is the one from BufferRendererLike.
    EXPECT_STREQ(DerivedWithoutName().getClassName(), "QNBufferRenderer");
    DerivedWithoutName().logInfo("kept");
    expectOnly(0, "QNBufferRenderer::kept");
}

TEST_F(BaseLogTest, OutsideTextIsLoggedLiterallyAndLongLinesAreCut) {
    QNObject object;
    // A file name with directives in it is an argument, never a format.
    object.logError("savePresentationStateIOD : could not write %s", "/studies/a%s%n%d.dcm");
    // The finished line must not be used as a format again: the %s, %n and %d from the path would
    // then read arguments that nobody passed.
    expectOnly(2, "QNObject::savePresentationStateIOD : could not write /studies/a%s%n%d.dcm");

    // 600 characters of text: the line, prefix included, holds 511.
    object.logInfo("%s", std::string(600, 'x').c_str());
    std::vector<LogLine> taken = lines();
    // This must stop the test on failure, because the next lines index the first element.
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].text.size(), 511u);
    // The prefix "QNObject::" takes 10 of the 511 characters, so 501 of the 600 x's remain.
    EXPECT_EQ(taken[0].text, "QNObject::" + std::string(511 - 10, 'x'));
}

TEST(QNFormatTest, NumbersIgnoreAProcessLocaleWithADecimalComma) {
    // The build makes the locale under build/locale (see tests/CMakeLists.txt).
    setenv("LOCPATH", QN_BINARY_DIR "/locale", 1);
    // LOCPATH has to be set before this call, since the C library consults it while loading the
    // locale. A null result means the locale did not load and the comma checks below would be
    // pointless.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is missing";
    char global[32];
    std::snprintf(global, sizeof global, "%.2f", 3.5);
    EXPECT_STREQ(global, "3,50") << "the process locale must use a decimal comma for this test to mean anything";

    char text[64];
    QNFormat::print(text, sizeof text, "%f#%.2f#%d", 0.5, -1234.25, 7);
    EXPECT_STREQ(text, "0.500000#-1234.25#7");
    {
        // This test has no log fixture, so it holds its own recording, which ends with the block.
        LogRecording log;
        QNObject().logInfo("resizeAndShiftImage ScaleFactor is greater than 1 (%lf).", 2.5);
        std::vector<LogLine> taken = LogRecording::take();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].text, "QNObject::resizeAndShiftImage ScaleFactor is greater than 1 (2.500000).");
    }

    struct Case {
        const char* text;
        bool parses;
        double value;
    };
    // Spaces around a number are accepted but not within it, and the whole text must be consumed.
    // 1e999 is beyond the range of a double and is refused, not turned into infinity.
    const Case cases[] = {
        {"3.5", true, 3.5},       {" -1.5e2 ", true, -150.0}, {"12", true, 12.0},   {"+0.25", true, 0.25},
        {"3,5", false, 0},        {"", false, 0},             {"  ", false, 0},     {"1.2.3", false, 0},
        {"inf", false, 0},        {"nan", false, 0},          {"0x10", false, 0},   {"1e999", false, 0},
        {"4 5", false, 0},
    };
    for (const Case& c : cases) {
        // No case has the value -99, so finding it afterwards shows that a failed parse left the
        // output alone.
        double value = -99.0;
        EXPECT_EQ(QNFormat::parseDecimal(c.text, value), c.parses) << "'" << c.text << "'";
        EXPECT_DOUBLE_EQ(value, c.parses ? c.value : -99.0) << "'" << c.text << "'";
    }
    double untouched = 1.0;
    EXPECT_FALSE(QNFormat::parseDecimal(nullptr, untouched));
    // The locale belongs to the whole process, so tests that run later would otherwise inherit the
    // decimal comma.
    std::setlocale(LC_ALL, "C");
}

TEST(ConcatenateTest, JoinsInOrderWithinTheBuffer) {
    EXPECT_STREQ(concatenate("com/quorin/", "renderer/", "RendererException").data(),
                 "com/quorin/renderer/RendererException");
    // A null piece is skipped and does not end the list: the "I" after it still appears.
    EXPECT_STREQ(concatenate("(", "Ljava/lang/String;", nullptr, "I", ")", "V", "").data(), "(Ljava/lang/String;I)V");
    EXPECT_STREQ(concatenate("(L", "com/quorin/renderer/presentation/", "DisplayArea", ";)V").data(),
                 "(Lcom/quorin/renderer/presentation/DisplayArea;)V");
    EXPECT_STREQ(concatenate("(", "D", "D", ")", "V").data(), "(DD)V");
    EXPECT_STREQ(concatenate("(", "S", "Z", ")", "V", nullptr).data(), "(SZ)V");
    EXPECT_STREQ(concatenate("(L", "com/quorin/", "renderer/", "presentation/", "GraphicLayer", ";", "I", ")", "V").data(),
                 "(Lcom/quorin/renderer/presentation/GraphicLayer;I)V");
    const std::string half(700, 'a');
    // The pieces add up to 1404 characters. The result keeps all 700 of the first, 323 of the
    // second and nothing of "tail".
    RWCString joined = concatenate(half.c_str(), half.c_str(), "tail");
    EXPECT_EQ(joined.length(), 1023u);
    EXPECT_EQ(std::string(joined.data()), std::string(1023, 'a'));
}

TEST(QNTickCounterTest, LapsMeasureBetweenReadingsAndAddUpUntilReset) {
    QNTickCounter counter;
    EXPECT_EQ(counter.getTotalSeconds(), 0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double first = counter.getElapsedMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Each reading starts the next lap, so this covers only the time since the first reading.
    const double second = counter.getElapsedMilliseconds();
    EXPECT_GE(first, 20.0);
    EXPECT_GE(second, 30.0);
    // A sleep may last longer than asked but not shorter, hence the tight lower bounds and the
    // very loose upper one.
    EXPECT_LT(second, 5000.0);
    // Laps are in milliseconds and the total in seconds: laps of 20 and 30 give 0.05. Asking for
    // the total adds no time since the last reading.
    EXPECT_NEAR(counter.getTotalSeconds(), (first + second) / 1000.0, 1e-9);

    counter.reset();
    EXPECT_EQ(counter.getTotalSeconds(), 0.0);
    QNTickCounter other;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // This reading must be taken before lapAt, which uses it in place of the current time.
    other.lap();
    counter.lapAt(other); // up to the other counter's latest reading
    EXPECT_GE(counter.getTotalSeconds(), 0.009);
    EXPECT_LT(counter.getTotalSeconds(), 5.0);
    // The total starts again from the given 2.5 seconds, and the next lap adds to it.
    counter.restart(2.5);
    EXPECT_EQ(counter.getTotalSeconds(), 2.5);
    counter.lap();
    EXPECT_GE(counter.getTotalSeconds(), 2.5);
}
