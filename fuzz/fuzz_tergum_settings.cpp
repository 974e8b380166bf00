// The skin-line detector's settings file: fuzzed text parsed into the settings store as a settings file is
// read, the store put in place of the registry, every general value and every manufacturer profile read
// from it, and a detection run on a small mammogram phantom with the values it gives. The diagnostics'
// file and picture folder are kept out of the file system (the log goes to /dev/null, pictures and
// standard error stay off); their level comes from the input.

#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzTergum.h"
#include "tergum/diagnostics/Diagnostics.h"
#include "tergum/registry/SettingsKey.h"
#include "tergum/registry/SettingsStore.h"
#include "tergum/settings/ManufacturerProfile.h"
#include "tergum/settings/Settings.h"
#include "tergum/tests/phantom/MammogramPhantom.h"

namespace {

tergum_test::MammogramPhantom* gPhantom;
volatile long gSink;

void InitializeTergumSettings() {
    fuzz::InitTergum();
    tergum_test::PhantomOptions options;
    options.width = 64;
    options.height = 80;
    options.holes = true;
    static tergum_test::MammogramPhantom phantom(options);
    gPhantom = &phantom;
}

void ReadEverySetting() {
    using namespace tergum;
    long sum = 0;
    for (int i = 0; i <= static_cast<int>(IntegerSetting::NippleDetectionStrategy); ++i)
        sum += Settings::Get(static_cast<IntegerSetting>(i));
    for (int i = 0; i <= static_cast<int>(DoubleSetting::MinNippleCircularRatio); ++i)
        sum += static_cast<long>(Settings::Get(static_cast<DoubleSetting>(i)) != 0.0);
    sum += Settings::Get(BooleanSetting::ForceOtsu);
    static const char* const kManufacturers[] = {"GE MEDICAL SYSTEMS", "FUJIFILM", "Lorad", "Konica", "Fischer",
                                                 "Hologic", "", nullptr};
    for (const char* manufacturer : kManufacturers) {
        sum += static_cast<long>(ManufacturerProfile::ResolveThreshold(manufacturer));
        sum += static_cast<long>(ManufacturerProfile::ResolveShutter(manufacturer));
        if (manufacturer)
            sum += ManufacturerProfile::CustomThresholdOffset(manufacturer);
    }
    gSink = sum;
}

void RunTergumSettings(const uint8_t* data, size_t size) {
    using namespace tergum;
    std::vector<std::string> problems;
    SettingsStore store = SettingsStore::Parse(std::string_view(reinterpret_cast<const char*>(data), size), &problems);
    if (store.HasKey(kTergumKeyPath)) {
        store.SetText(kTergumKeyPath, "File", "/dev/null");
        store.SetText(kTergumKeyPath, "DumpDir", "");
        store.SetText(kTergumKeyPath, "DebugOut", "0");
    }
    SettingsRegistry::Install(std::move(store));
    Settings::CloseKey();
    Settings::OpenKey();
    Diagnostics::Reset();
    ReadEverySetting();

    TgmImage image = gPhantom->Record();
    image.manufacturer = size > 0 && data[0] % 2 ? "FUJIFILM" : "GE MEDICAL SYSTEMS";
    TgmAlgorithm algorithm{1, 1, 0.003, 1.0, 1};
    TgmResult result{};
    const int status = TgmDetect(&image, &algorithm, &result);
    fuzz::CheckTergumResult(status, image, result);
    TgmFreeResult(&result);
}

} // namespace

QN_FUZZ_ENTRY(tergum_settings, InitializeTergumSettings, RunTergumSettings)
