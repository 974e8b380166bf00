/*
 * Checks how text in a settings file becomes the values the detector works with: raw text to
 * number or switch, file to stored key, key to typed setting with its default, and manufacturer
 * name to threshold and shutter choice. Most tests write a file into a temporary folder, name it
 * in the environment, reload the library and then read through Settings or ManufacturerProfile;
 * one installs a store built in memory, and the first calls the conversions directly. The
 * environment variable, the loaded library state and the locale belong to the whole process, so
 * tests sharing a process must run one after another and put that state back. Within a test the
 * order is write, load, read, and then look at the log.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "tergum/diagnostics/Diagnostics.h"
#include "tergum/registry/SettingText.h"
#include "tergum/registry/SettingsKey.h"
#include "tergum/registry/SettingsRegistry.h"
#include "tergum/registry/SettingsStore.h"
#include "tergum/settings/ManufacturerProfile.h"
#include "tergum/settings/Settings.h"
#include "tergum/tests/TergumTestSupport.h"

namespace {

using tergum::BooleanSetting;
using tergum::DoubleSetting;
using tergum::IntegerSetting;
using tergum::ManufacturerProfile;
using tergum::Settings;
using tergum::SettingText;
using tergum::ShutterBehaviour;
using tergum::ThresholdType;
using tergum_test::TempFolder;

// Section header of the main key, with its line break. Value lines appended straight after it
// belong to this key until another header follows.
const std::string kKey = "[Software\\Lumeta\\Tergum]\n";

// Gives each test its own folder and a library without settings. GoogleTest destroys the fixture
// after TearDown, so the environment has stopped naming the settings file and the library has been
// reloaded before folder_ deletes that file.
class SettingsTest : public ::testing::Test {
protected:
    // The reset also runs before the test body, because an earlier test in the same process that
    // doesn't use this fixture may have left other settings loaded.
    void SetUp() override { tergum_test::LoadWithoutSettings(); }
    void TearDown() override { tergum_test::LoadWithoutSettings(); }

    // Overwrites the same settings.txt on each call and reloads the library, so a test can go
    // through many files in a loop without remains of the previous one.
    void Load(const std::string& text) { tergum_test::LoadWithSettingsFile(folder_ / "settings.txt", text); }
    // A log that was never created reads as an empty string, because ReadFile returns no text for
    // a file it can't open. Comparing with "" therefore covers both "no file" and "nothing
    // written".
    std::string Log() const { return tergum_test::ReadFile(folder_ / "log.txt"); }
    // Value lines without a header of their own: they must follow kKey directly, or they land in
    // another section and the log isn't written to this folder. Debug is 2, the same level that
    // the broken-file test passes to Diagnostics::Log.
    std::string LogSettings() const { return "Debug = sz:2\nFile = sz:" + (folder_ / "log.txt").string() + "\n"; }

    TempFolder folder_;
};

TEST(SettingTextTest, ConvertsAsTheDetectorReadsNumbersWhateverTheLocale) {
    // A Java VM may run with a comma as decimal separator; the conversions must not notice.
    ASSERT_TRUE(tergum_test::UseCommaLocale());
    struct IntegerCase {
        const char* text;
        int expected;
    };
    // Leading white space is skipped, then an optional sign that must touch the digits, and
    // reading stops at the first other character: "  -12abc" gives -12, but "- 5" gives 0. Text
    // without digits gives 0 rather than an error, and numbers beyond the range of int are clamped
    // to INT_MAX or INT_MIN instead of wrapping.
    const IntegerCase integers[] = {
        {"128", 128},       {"  -12abc", -12},          {"+7", 7},      {"\t\n 5", 5},
        {"", 0},            {"abc", 0},                 {"- 5", 0},     {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN}, {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}, {"12.9", 12},
    };
    for (const auto& c : integers)
        EXPECT_EQ(SettingText::ToInteger(c.text), c.expected) << c.text;

    struct DoubleCase {
        const char* text;
        double expected;
    };
    // Several rows tell this conversion from strtod, which would accept "0x10", "inf" and "nan"
    // and, in the comma locale set above, would read "1,5" as 1.5. Here the comma ends the number,
    // giving 1.0. An exponent without digits is dropped, so "1e" and "1e+" are both 1.0, and a
    // value too small for a double becomes 0.0.
    const DoubleCase doubles[] = {
        {"1.5", 1.5},   {"  -2.5e2x", -250.0}, {".5", 0.5},  {"5.", 5.0},   {"1e", 1.0},  {"1e+", 1.0},
        {"abc", 0.0},   {"", 0.0},             {".", 0.0},   {"-", 0.0},    {"0x10", 0.0}, {"inf", 0.0},
        {"nan", 0.0},   {"1,5", 1.0},          {"1e-999", 0.0}, {"0.1", 0.1}, {"+3E-1", 0.3},
    };
    for (const auto& c : doubles)
        EXPECT_DOUBLE_EQ(SettingText::ToDouble(c.text), c.expected) << c.text;
    // Overflow gives infinity with the sign of the text, where the integers are clamped to the
    // largest finite value.
    EXPECT_EQ(SettingText::ToDouble("1e999"), HUGE_VAL);
    EXPECT_EQ(SettingText::ToDouble("-1e999"), -HUGE_VAL);

    for (const char* yes : {"true", "TRUE", "1", "on", "On", "oN"})
        EXPECT_TRUE(SettingText::ToBoolean(yes)) << yes;
    // Unlike the numbers, a switch is compared as a whole text without trimming, so " on" and
    // "true " are false. Any other word, "yes" included, is false too, not an error.
    for (const char* no : {"yes", "0", "off", "", " on", "true ", "2"})
        EXPECT_FALSE(SettingText::ToBoolean(no)) << no;
    // The locale holds for the whole process; left in place, it would change how later tests
    // format and parse numbers through the C library.
    std::setlocale(LC_ALL, "C");
}

// The examples of the settings' rules, each through a settings file as the library reads it.
TEST_F(SettingsTest, FileBackedValuesFollowTheReadingRules) {
    // The check is a function because the cases read integer, double and boolean settings, which
    // have different types, and one of them also asks whether the key is open.
    struct Case {
        const char* what;
        std::string file;
        std::function<void()> check;
    };
    // Holds 256 zeros, which leave the number's value unchanged. With "128" the text has 259
    // characters, and 260 with its terminating NUL, and still reads as 128; with "0128" it has 260
    // characters, no longer fits, and the setting takes its default 256.
    const std::string long259(259 - 3, '0');
    // The values are chosen so that a wrong reading shows: dword:00000080 is 128 in hexadecimal,
    // so accepting it would give 128 instead of the default 256. A value that is present but
    // unreadable as a number counts as 0, as with "abc" and the empty text, while a missing,
    // wrongly typed or overlong value gives the default.
    const Case cases[] = {
        {"a double-word ImageSize is ignored", kKey + "ImageSize = dword:00000080\n",
         [] { EXPECT_EQ(Settings::Get(IntegerSetting::ImageSize), 256); }},
        {"a text ImageSize is honoured", kKey + "ImageSize = sz:128\n",
         [] { EXPECT_EQ(Settings::Get(IntegerSetting::ImageSize), 128); }},
        {"key and value names ignore case", "[software\\LUMETA\\tergum]\nimagesize=sz:100\n",
         [] { EXPECT_EQ(Settings::Get(IntegerSetting::ImageSize), 100); }},
        {"259 characters fit the buffer", kKey + "ImageSize = sz:" + long259 + "128\n",
         [] { EXPECT_EQ(Settings::Get(IntegerSetting::ImageSize), 128); }},
        {"260 characters do not", kKey + "ImageSize = sz:" + long259 + "0128\n",
         [] { EXPECT_EQ(Settings::Get(IntegerSetting::ImageSize), 256); }},
        {"ForceOtsu ON", kKey + "ForceOtsu = sz:ON\n", [] { EXPECT_TRUE(Settings::Get(BooleanSetting::ForceOtsu)); }},
        {"ForceOtsu 1", kKey + "ForceOtsu = sz:1\n", [] { EXPECT_TRUE(Settings::Get(BooleanSetting::ForceOtsu)); }},
        {"ForceOtsu yes", kKey + "ForceOtsu = sz:yes\n", [] { EXPECT_FALSE(Settings::Get(BooleanSetting::ForceOtsu)); }},
        {"ForceOtsu missing", kKey, [] { EXPECT_FALSE(Settings::Get(BooleanSetting::ForceOtsu)); }},
        {"a double of abc reads 0.0, not its default", kKey + "LargeEmptyAreaFactor = sz:abc\n",
         [] { EXPECT_EQ(Settings::Get(DoubleSetting::LargeEmptyAreaFactor), 0.0); }},
        {"an empty integer reads 0", kKey + "DetectionStrategy = sz:\n",
         [] { EXPECT_EQ(Settings::Get(IntegerSetting::DetectionStrategy), 0); }},
        {"a double keeps its point", kKey + "MinNippleBaseCorner = sz: -97.25\n",
         [] { EXPECT_EQ(Settings::Get(DoubleSetting::MinNippleBaseCorner), -97.25); }},
        {"negative values where nothing divides by them", kKey + "NippleDetectionStrategy = sz:-1\n",
         [] { EXPECT_EQ(Settings::Get(IntegerSetting::NippleDetectionStrategy), -1); }},
        {"no main key: every default", "[Software\\Lumeta\\Other]\nImageSize = sz:128\n",
         [] {
             // The file itself is well formed and was read, but it declares a sibling key, so the
             // main key has nothing to open and the 128 under the other key has no effect.
             EXPECT_FALSE(Settings::KeyOpen());
             EXPECT_EQ(Settings::Get(IntegerSetting::ImageSize), 256);
         }},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since the expectations inside the check functions
        // don't know which file they ran against.
        SCOPED_TRACE(c.what);
        Load(c.file);
        c.check();
    }
}

TEST_F(SettingsTest, EveryGeneralValueHasItsDefaultWithoutASettingsFile) {
    // Shows that the values below come from the built-in defaults and not from a key left open by
    // an earlier load.
    EXPECT_FALSE(Settings::KeyOpen());
    const std::pair<IntegerSetting, int> integers[] = {
        {IntegerSetting::ImageSize, 256},         {IntegerSetting::DetectionStrategy, 2},
        {IntegerSetting::GeneralPaddingSize, 5},  {IntegerSetting::ConnectedComponentsDilationFactor, 0},
        {IntegerSetting::CurveFilterLenFactor, 10}, {IntegerSetting::CurveFilterMaxLen, 200},
        {IntegerSetting::NippleFilterFactor, 2},  {IntegerSetting::OpenCurvatureFilterFactor, 8},
        {IntegerSetting::MinNippleSizeFactor, 50}, {IntegerSetting::MaxNippleSizeFactor, 5},
        {IntegerSetting::NippleDetectionStrategy, 0},
    };
    for (const auto& [setting, value] : integers)
        EXPECT_EQ(Settings::Get(setting), value) << Settings::Name(setting);
    // Compared exactly, without a tolerance: a default must be the very double its literal
    // denotes, so one computed with rounding could fail here.
    const std::pair<DoubleSetting, double> doubles[] = {
        {DoubleSetting::LargeBreastBtmClipFactor, 0.5},   {DoubleSetting::LargeEmptyAreaFactor, 0.2},
        {DoubleSetting::BorderBufferSize, 0.1},           {DoubleSetting::MinNippleSmoothness, 1.02},
        {DoubleSetting::NippleUniqueness, 0.6},           {DoubleSetting::MaxNippleBaseSize, 0.2},
        {DoubleSetting::MinNippleBaseSize, 0.05},         {DoubleSetting::MinNippleProtrusion, 1.05},
        {DoubleSetting::MaxNippleProtrusion, 3.0},        {DoubleSetting::MinNippleBaseCorner, -120.0},
        {DoubleSetting::MaxNippleBaseCorner, 10.0},       {DoubleSetting::MaxNippleBaseCorner2, -10.0},
        {DoubleSetting::MinNippleBaseVicinityAngle, -10.0}, {DoubleSetting::MaxNippleBaseVicinityAngle, 90.0},
        {DoubleSetting::NippleBaseAngleDifference, 10.0}, {DoubleSetting::MaxNippleCircularRatio, 1.1},
        {DoubleSetting::MinNippleCircularRatio, 0.11},
    };
    for (const auto& [setting, value] : doubles)
        EXPECT_EQ(Settings::Get(setting), value) << Settings::Name(setting);
    // The name of this setting carries a "Get" that its enumerator lacks. It is also the value
    // name a settings file must use, as the range test below shows by building its file lines from
    // Settings::Name.
    EXPECT_STREQ(Settings::Name(IntegerSetting::GeneralPaddingSize), "GetGeneralPaddingSize");
    EXPECT_FALSE(Settings::Get(BooleanSetting::ForceOtsu));
}

TEST_F(SettingsTest, DivisorsBelowOneAndFramesOutOfRangeFallBackToTheirDefaultsWithALogLine) {
    // The text goes into the file as it stands, so a row can also hold something that isn't a
    // number.
    struct Case {
        IntegerSetting setting;
        const char* text;
        int expected;
        const char* line; // the log line, or null for none
    };
    // The allowed range depends on the setting: at least 1 for the divisors, 0 to 255 for the
    // padding, -255 to 255 for the dilation factor, while CurveFilterMaxLen accepts 0. The check
    // works on the converted number, so "abc" is reported as 0. A value outside the range is
    // replaced by the default, not moved to the nearest limit: a padding of 100000 gives 5, not
    // 255. The row with -2147483648 matters because that int has no positive counterpart, so a
    // check by absolute value would overflow.
    const Case cases[] = {
        {IntegerSetting::CurveFilterLenFactor, "0", 10, "Setting CurveFilterLenFactor = 0 is below 1; its default 10 is used"},
        {IntegerSetting::ImageSize, "-5", 256, "Setting ImageSize = -5 is below 1; its default 256 is used"},
        {IntegerSetting::NippleFilterFactor, "abc", 2, "Setting NippleFilterFactor = 0 is below 1; its default 2 is used"},
        {IntegerSetting::OpenCurvatureFilterFactor, "0", 8, "Setting OpenCurvatureFilterFactor = 0 is below 1; its default 8 is used"},
        {IntegerSetting::MinNippleSizeFactor, "0", 50, "Setting MinNippleSizeFactor = 0 is below 1; its default 50 is used"},
        {IntegerSetting::MaxNippleSizeFactor, "-1", 5, "Setting MaxNippleSizeFactor = -1 is below 1; its default 5 is used"},
        {IntegerSetting::GeneralPaddingSize, "-1", 5, "Setting GetGeneralPaddingSize = -1 is below 0; its default 5 is used"},
        {IntegerSetting::GeneralPaddingSize, "0", 0, nullptr},
        {IntegerSetting::MaxNippleSizeFactor, "1", 1, nullptr},
        {IntegerSetting::CurveFilterMaxLen, "0", 0, nullptr},
        {IntegerSetting::ConnectedComponentsDilationFactor, "-3", -3, nullptr},
        {IntegerSetting::GeneralPaddingSize, "255", 255, nullptr},
        {IntegerSetting::GeneralPaddingSize, "100000", 5,
         "Setting GetGeneralPaddingSize = 100000 is above 255; its default 5 is used"},
        {IntegerSetting::ConnectedComponentsDilationFactor, "2147483647", 0,
         "Setting ConnectedComponentsDilationFactor = 2147483647 is above 255; its default 0 is used"},
        {IntegerSetting::ConnectedComponentsDilationFactor, "-2147483648", 0,
         "Setting ConnectedComponentsDilationFactor = -2147483648 is below -255; its default 0 is used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Settings::Name(c.setting)) + " = " + c.text);
        // Each case expects the exact content of the log, so the line of an earlier case must not
        // remain. Removing a file that doesn't exist is no error, which covers the first round.
        std::filesystem::remove(folder_ / "log.txt");
        Load(kKey + LogSettings() + Settings::Name(c.setting) + " = sz:" + c.text + "\n");
        EXPECT_EQ(Settings::Get(c.setting), c.expected);
        // The whole log is compared, not searched: one read of a rejected value writes one line,
        // and an accepted value writes none.
        EXPECT_EQ(Log(), c.line == nullptr ? std::string() : std::string(c.line) + "\n");
    }
}

TEST_F(SettingsTest, AChangedFileTakesEffectAtTheNextReadWithoutReloading) {
    const auto file = folder_ / "settings.txt";
    Load(kKey + "ImageSize = sz:128\n");
    EXPECT_EQ(Settings::Get(IntegerSetting::ImageSize), 128);
    // Writes the file without loading the library again, so the 64 must come through the key that
    // is already open.
    tergum_test::WriteFile(file, kKey + "ImageSize = sz:64\n");
    EXPECT_EQ(Settings::Get(IntegerSetting::ImageSize), 64);
    std::filesystem::remove(file);
    // With the file gone the value returns to its default; neither 64 nor 128 from the earlier
    // reads is kept.
    EXPECT_EQ(Settings::Get(IntegerSetting::ImageSize), 256);
    // A file that appears after the library loaded is not seen: the key was not there to open.
    tergum_test::LoadWithoutSettings();
    tergum_test::WriteFile(file, kKey + "ImageSize = sz:64\n");
    EXPECT_EQ(Settings::Get(IntegerSetting::ImageSize), 256);
}

TEST_F(SettingsTest, ManufacturerProfilesFollowTheTableAndTheFirstWord) {
    // The GE MEDICAL SYSTEMS section has a threshold but no shutter, and the GE section has both,
    // so the two choices can be seen to resolve separately. The Konica section holds an unknown
    // threshold word, a shutter of the wrong type and an offset that doesn't start with a digit.
    Load(kKey + "[Software\\Lumeta\\Tergum\\GE MEDICAL SYSTEMS]\nThreshold = sz:otsu\n"
                "[Software\\Lumeta\\Tergum\\GE]\nThreshold = sz:MinPlus5\nShutter = sz:REMOVE\n"
                "[Software\\Lumeta\\Tergum\\Hologic]\nThreshold = sz:custom\nCustomThresholdValue = sz: 12abc\n"
                "Shutter = sz:Default\n"
                "[Software\\Lumeta\\Tergum\\Konica]\nThreshold = sz:bogus\nShutter = dword:00000000\n"
                "CustomThresholdValue = sz:x12\n");
    // The field whole is the answer for the full name alone; resolved and shutter are the answers
    // after falling back to the name's first word.
    struct Case {
        const char* manufacturer; // null for a null pointer
        ThresholdType whole;
        ThresholdType resolved;
        ShutterBehaviour shutter;
    };
    // "GE MEDICAL SYSTEMS" gets Otsu from its own section but Remove from that of its first word,
    // GE. "GE HEALTHCARE" has no section, so both of its answers come from GE. The first word must
    // match as a whole: "FUJIFILM Corporation" doesn't find Fuji. Fuji has no section in the file,
    // so its values come from the built-in table. Null, empty and blank names give NotFound.
    const Case cases[] = {
        {"FUJIFILM Corporation", ThresholdType::NotFound, ThresholdType::NotFound, ShutterBehaviour::NotFound},
        {"Fuji", ThresholdType::MinEntropy, ThresholdType::MinEntropy, ShutterBehaviour::Remove},
        {"fuji", ThresholdType::MinEntropy, ThresholdType::MinEntropy, ShutterBehaviour::Remove},
        {"  Lorad  Selenia", ThresholdType::NotFound, ThresholdType::MinEntropy, ShutterBehaviour::Ignore},
        {nullptr, ThresholdType::NotFound, ThresholdType::NotFound, ShutterBehaviour::NotFound},
        {"", ThresholdType::NotFound, ThresholdType::NotFound, ShutterBehaviour::NotFound},
        {"   ", ThresholdType::NotFound, ThresholdType::NotFound, ShutterBehaviour::NotFound},
        {"GE MEDICAL SYSTEMS", ThresholdType::Otsu, ThresholdType::Otsu, ShutterBehaviour::Remove},
        {"GE HEALTHCARE", ThresholdType::NotFound, ThresholdType::MinPlus5, ShutterBehaviour::Remove},
        {"ge", ThresholdType::MinPlus5, ThresholdType::MinPlus5, ShutterBehaviour::Remove},
        {"Hologic", ThresholdType::Custom, ThresholdType::Custom, ShutterBehaviour::Default},
        {"Konica", ThresholdType::MinEntropy, ThresholdType::MinEntropy, ShutterBehaviour::Ignore},
        {"Fischer Imaging", ThresholdType::NotFound, ThresholdType::MinEntropy, ShutterBehaviour::Ignore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manufacturer == nullptr ? "(null)" : c.manufacturer);
        // Constructing a std::string from a null pointer is undefined, so null becomes empty text
        // for Threshold; the two Resolve calls below get the pointer itself and must cope with
        // null.
        const std::string text = c.manufacturer == nullptr ? "" : c.manufacturer;
        EXPECT_EQ(ManufacturerProfile::Threshold(text), c.whole);
        EXPECT_EQ(ManufacturerProfile::ResolveThreshold(c.manufacturer), c.resolved);
        EXPECT_EQ(ManufacturerProfile::ResolveShutter(c.manufacturer), c.shutter);
    }
    // The offset follows the integer rules: " 12abc" is 12 and "x12" is 0. GE's section has no
    // offset, which also gives 0.
    EXPECT_EQ(ManufacturerProfile::CustomThresholdOffset("Hologic"), 12);
    EXPECT_EQ(ManufacturerProfile::CustomThresholdOffset("Konica"), 0);
    EXPECT_EQ(ManufacturerProfile::CustomThresholdOffset("GE"), 0);
    EXPECT_EQ(ManufacturerProfile::FirstWord("  Lorad  X"), "Lorad");
    // A name of blanks has no first word and comes back unchanged rather than empty.
    EXPECT_EQ(ManufacturerProfile::FirstWord("  "), "  ");
    EXPECT_STREQ(ManufacturerProfile::Name(ThresholdType::MinEntropy), "TgmThreshMinEntropy");
    EXPECT_STREQ(ManufacturerProfile::Name(ThresholdType::NotFound), "TgmThreshNotFound");
}

TEST_F(SettingsTest, RegistryShapedQueriesReportTypeSizeAndShortBuffers) {
    tergum::SettingsStore store;
    ASSERT_TRUE(store.SetText("Software\\Lumeta\\Tergum", "File", "abc"));
    ASSERT_TRUE(store.SetDword("Software\\Lumeta\\Tergum\\GE", "Debug", 0x01020304));
    // A key path may have neither an empty part between two separators nor a separator at its end;
    // the store refuses both instead of tidying them up.
    EXPECT_FALSE(store.SetText("Software\\\\Lumeta", "x", "y"));
    EXPECT_FALSE(store.SetText("Software\\Lumeta\\", "x", "y"));
    // The store is moved into the registry, so the local object must not be relied on afterwards.
    // The fixture's TearDown loads the library again, so that later tests don't meet these values.
    tergum::SettingsRegistry::Install(std::move(store));

    tergum::SettingsKey key;
    ASSERT_TRUE(key.Open("software\\lumeta"));        // a parent of declared keys exists
    EXPECT_FALSE(tergum::SettingsKey().Open("Software\\Lumeta\\Tergum\\"));
    // Opens another path on a key that is already open; the queries that follow look in the new
    // key, without a Close in between.
    ASSERT_TRUE(key.Open("Software\\Lumeta\\Tergum"));
    tergum::SettingType type{};
    char buffer[8];
    // On the way in size is the room in the buffer, on the way out the size of the value. Three
    // bytes can't hold "abc" with its NUL, so the call reports MoreData together with the 4 bytes
    // needed, and the type is filled in as well. A caller can use this to size its buffer and ask
    // again.
    std::size_t size = 3;
    EXPECT_EQ(key.Query("FILE", type, buffer, size), tergum::SettingsKey::Status::MoreData);
    EXPECT_EQ(size, 4u); // "abc" and its NUL
    EXPECT_EQ(type, tergum::SettingType::Text);
    // The previous call overwrote size, so the buffer's capacity has to be given again before the
    // next query.
    size = sizeof buffer;
    EXPECT_EQ(key.Query("File", type, buffer, size), tergum::SettingsKey::Status::Ok);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(key.Query("Missing", type, buffer, size), tergum::SettingsKey::Status::NotFound);
    ASSERT_TRUE(key.Open("Software\\Lumeta\\Tergum\\GE"));
    size = sizeof buffer;
    EXPECT_EQ(key.Query("Debug", type, buffer, size), tergum::SettingsKey::Status::Ok);
    EXPECT_EQ(type, tergum::SettingType::Dword);
    // A dword comes back as four raw bytes, lowest first: 0x01020304 is 04 03 02 01. No NUL is
    // added, so the comparison takes its length from size.
    EXPECT_EQ(std::string(buffer, size), std::string("\x04\x03\x02\x01", 4));
    std::string text;
    // Reading as text refuses a dword rather than formatting it as digits; this is why a dword
    // ImageSize leaves the default in place.
    EXPECT_FALSE(key.ReadText("Debug", text));
    key.Close();
    EXPECT_FALSE(key.ReadText("Debug", text));
}

// Broken settings files: what can be read is read, the rest takes its defaults, each broken line is
// reported in the log, and nothing crashes.
TEST_F(SettingsTest, BrokenSettingsFilesGiveDefaultsAndLogLines) {
    std::string binary;
    // The fixed seed makes the same 4000 bytes on each run, so a failure can be repeated. They may
    // include line breaks, NULs and bytes outside ASCII.
    std::mt19937 random(7);
    for (int i = 0; i < 4000; ++i)
        binary.push_back(static_cast<char>(random() & 0xFF));
    // The order matters. The byte order mark must not hide the first header, or ForceOtsu would be
    // lost. The header without a bracket ends the current section, so the 4 that follows it isn't
    // stored. The text with the NUL is given its length, 16, because a plain literal would stop at
    // "Bad". Repeating the main key resumes it, and its later value replaces the earlier one. The
    // random bytes come last so that they can't shift the positions expected in the log.
    const std::string file = "\xEF\xBB\xBF" + kKey + LogSettings() + "ForceOtsu = sz:on\n" +
                             std::string(10000, 'x') + "\n" +                       // 1 line, no '='
                             "ImageSize = sz:" + std::string(10000, '7') + "\n" +    // beyond 260
                             "CurveFilterMaxLen = sz:" + std::string(300, '1') + "\n" + // beyond 260
                             "NippleFilterFactor = sz:3\n" +
                             "[Software\\Lumeta\\Tergum\n" +                         // no bracket
                             "OpenCurvatureFilterFactor = sz:4\n" +                  // outside a section
                             std::string("Bad\0Name = sz:1\n", 16) +
                             "[Software\\Lumeta\\Other]\nx = sz:1\n" + kKey +      // repeated section
                             "NippleFilterFactor = sz:4\n" +                         // replaces 3
                             "MinNippleSizeFactor = dword:xyz\n" + "MaxNippleSizeFactor = 7\n" +
                             "[" + std::string(300, 'k') + "]\n" + binary + "\n";
    Load(file);
    EXPECT_TRUE(Settings::Get(BooleanSetting::ForceOtsu));
    // Digits beyond the length limit give the default; had they been converted they would have
    // been clamped to INT_MAX. The same holds for the 300 ones of CurveFilterMaxLen.
    EXPECT_EQ(Settings::Get(IntegerSetting::ImageSize), 256);
    EXPECT_EQ(Settings::Get(IntegerSetting::CurveFilterMaxLen), 200);
    EXPECT_EQ(Settings::Get(IntegerSetting::NippleFilterFactor), 4);
    EXPECT_EQ(Settings::Get(IntegerSetting::OpenCurvatureFilterFactor), 8);
    // A malformed dword and a value without a type are dropped when the file is parsed, so these
    // settings count as missing and not as 0.
    EXPECT_EQ(Settings::Get(IntegerSetting::MinNippleSizeFactor), 50);
    EXPECT_EQ(Settings::Get(IntegerSetting::MaxNippleSizeFactor), 5);

    // The problems are logged when the diagnostics read their values, at the first log line.
    EXPECT_EQ(Log(), "");
    // Level 2 is the level the file sets with Debug, so the message is written, and with it the
    // reports kept since the file was parsed.
    tergum::Diagnostics::Log(2, "first line");
    const std::string log = Log();
    // The log is searched rather than compared, since it also holds the message above and possibly
    // reports about the random bytes. The positions count from 1: the header, Debug, File and
    // ForceOtsu come first, so the row of 10000 x is reported as 5.
    for (const char* expected : {"Settings: settings file line 5: line is neither a section nor a value",
                                 "Settings: settings file line 9: section header without a closing bracket",
                                 "Settings: settings file line 10: value outside a valid section",
                                 "Settings: settings file line 16: dword value is not 1 to 8 hexadecimal digits",
                                 "Settings: settings file line 17: value without a type (sz: or dword:)",
                                 "Settings: settings file line 18: section header is not a key path"})
        EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
    // Lines of the log are plain text whatever the file held.
    for (char c : log)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F));
}

TEST_F(SettingsTest, UnreadableSettingsFilesLeaveEveryValueAtItsDefault) {
    const auto file = folder_ / "settings.txt";
    // A folder, and a file over the size limit.
    std::filesystem::create_directory(file);
    // Sets the variable by hand, because Load would first try to write a file where the folder now
    // stands.
    setenv(tergum::SettingsRegistry::kFileVariable, file.c_str(), 1);
    tergum::TergumLibrary::Load();
    EXPECT_EQ(Settings::Get(IntegerSetting::ImageSize), 256);
    EXPECT_FALSE(Settings::KeyOpen());
    // Removes the empty folder so that Load can create an ordinary file under the same name.
    std::filesystem::remove(file);
    // The filler alone is as long as the limit, so the lines before it push the file over. The
    // valid ImageSize stands at the front: getting 256 and not 128 shows that an oversized file is
    // rejected as a whole, not read up to the limit.
    Load(kKey + "ImageSize = sz:128\n# " + std::string(tergum::SettingsRegistry::kMaxFileBytes, 'x') + "\n");
    EXPECT_EQ(Settings::Get(IntegerSetting::ImageSize), 256);
    // Stops the test here if there are no problems, since the next line reads the first element.
    ASSERT_FALSE(tergum::SettingsRegistry::Problems().empty());
    EXPECT_NE(tergum::SettingsRegistry::Problems()[0].find("larger than"), std::string::npos);
}

} // namespace
