/*
 * Holds one row for each job setting and answers from these rows which settings a job uses and
 * what their values are. A row reaches its value through a pointer to a member, so the same row
 * can read a setting for the journal and write it back into JobSettings. journalSettings() walks
 * the table, lets usedBy() pick the rows by job kind and carving mode, and stores what value()
 * returns under each key.
 */
#include "journal/job_setting_table.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <type_traits>

namespace qm::journal {
namespace {

// The bits follow the order of JobKind: SealImage is 1, DemoSeal 2 and LightSpotTest 4, which
// makes kRasterJobs 3 and kEveryJob 7.
constexpr unsigned kSealImageJobs = jobKindBit(JobKind::SealImage);
constexpr unsigned kLightSpotJobs = jobKindBit(JobKind::LightSpotTest);

// A setting that a control of the window shows has that control's caption
// (SettingWords::captions), not one of its own here. The demo seal's slope
// is always ten pixels wide: no slope width.
constexpr JobSettingDescription kTable[] = {
    {"gradeMode", nullptr, SettingShown::CarvingMode, &jobs::JobSettings::gradeMode, kRasterJobs, CarvingModes::Every},
    {"gradeWidth", "斜坡寬度", SettingShown::Millimetres, &jobs::JobSettings::gradeWidth, kSealImageJobs,
     CarvingModes::Slope},
    {"power255", "底部值", SettingShown::Integer, &jobs::JobSettings::power255, kRasterJobs, CarvingModes::Slope},
    {"power100", "脊部值", SettingShown::Integer, &jobs::JobSettings::power100, kRasterJobs, CarvingModes::Slope},
    {"highPower", "雷射強度 H", SettingShown::Integer, &jobs::JobSettings::highPower, kEveryJob, CarvingModes::Every},
    {"lowPower", "雷射強度 L", SettingShown::Integer, &jobs::JobSettings::lowPower, kEveryJob, CarvingModes::Every},
    {"speed", nullptr, SettingShown::Integer, &jobs::JobSettings::speed, kEveryJob, CarvingModes::Every},
    {"doubleSpeed", nullptr, SettingShown::YesNo, &jobs::JobSettings::doubleSpeed, kRasterJobs,
     CarvingModes::Vertical},
    {"positionType", "夾具位置", SettingShown::JigPoint, &jobs::JobSettings::positionType, kEveryJob, CarvingModes::Every},
    {"referenceX", "水平位置", SettingShown::Millimetres, &jobs::JobSettings::referenceX, kEveryJob, CarvingModes::Every},
    {"referenceY", "垂直位置", SettingShown::Millimetres, &jobs::JobSettings::referenceY, kEveryJob, CarvingModes::Every},
    {"sealWidth", "印章寬度", SettingShown::Millimetres, &JobMeasures::sealWidth, kEveryJob, CarvingModes::Every},
    {"sealHeight", "印章高度", SettingShown::Millimetres, &JobMeasures::sealHeight, kEveryJob, CarvingModes::Every},
    {"testPitch", nullptr, SettingShown::Millimetres, &JobMeasures::testPitch, kLightSpotJobs,
     CarvingModes::Every},
};

}  // namespace

bool JobSettingDescription::usedBy(JobKind kind, int gradeMode) const
{
    // The kind is tested before the mode. A demo seal (bit 2) never gets gradeWidth (mask 1), even
    // with gradeMode 1, while power255 (mask 3) passes here and is then decided by its mode.
    if (!(jobKinds & jobKindBit(kind)))
        return false;
    // The light-spot test has no carving mode, so whatever gradeMode the settings happen to hold
    // must not drop one of its rows.
    if (kind == JobKind::LightSpotTest)
        return true;
    switch (modes) {
    case CarvingModes::Every:
        return true;
    case CarvingModes::Vertical:
        return gradeMode == 0;
    case CarvingModes::Slope:
        return gradeMode != 0;
    }
    return false;
}

QJsonValue JobSettingDescription::value(const jobs::JobSettings &settings, const JobMeasures &measures) const
{
    // Each value keeps its own JSON type: the journal's records are compared
    // byte for byte.
    return std::visit(
        [&](auto member) -> QJsonValue {
            if constexpr (std::is_same_v<decltype(member), double JobMeasures::*>)
                return measures.*member;
            else
                return settings.*member;
        },
        source);
}

void JobSettingDescription::setIn(jobs::JobSettings &settings, double value) const
{
    std::visit(
        [&](auto member) {
            // An int setting loses any fraction (2.9 becomes 2), and a yes/no setting is true for
            // any value but 0. A size of JobMeasures matches no branch, which leaves the settings
            // as they were.
            if constexpr (std::is_same_v<decltype(member), int jobs::JobSettings::*>)
                settings.*member = int(value);
            else if constexpr (std::is_same_v<decltype(member), bool jobs::JobSettings::*>)
                settings.*member = value != 0;
            else if constexpr (std::is_same_v<decltype(member), double jobs::JobSettings::*>)
                settings.*member = value;
        },
        source);
}

const JobSettingDescription *jobSettingNamed(const char *key)
{
    const auto named = std::find_if(std::begin(kTable), std::end(kTable), [key](const JobSettingDescription &row) {
        // The string_view makes this a comparison of the text, not of the pointers; key must not
        // be null.
        return std::string_view(row.key) == key;
    });
    // The pointer leads into the constant table, so it stays valid and the caller must not free
    // it.
    return named == std::end(kTable) ? nullptr : named;
}

std::span<const JobSettingDescription> jobSettingTable()
{
    return kTable;
}

QJsonObject journalSettings(JobKind kind, const jobs::JobSettings &settings, const JobMeasures &measures)
{
    QJsonObject used;
    for (const JobSettingDescription &setting : kTable) {
        // A seal image with gradeMode 0 keeps doubleSpeed but not gradeWidth, power255 or
        // power100; with gradeMode 1 it is the other way round. Keys in the table must differ, as
        // a second insert under the same key would replace the first value.
        if (setting.usedBy(kind, settings.gradeMode))
            used.insert(QLatin1String(setting.key), setting.value(settings, measures));
    }
    return used;
}

QJsonObject rasterJobSettings(JobKind kind, const jobs::JobSettings &settings, double sealWidth, double sealHeight)
{
    // testPitch stays 0 here and is not recorded, since no raster kind uses it; kind must
    // therefore be a raster kind.
    return journalSettings(kind, settings, {.sealWidth = sealWidth, .sealHeight = sealHeight});
}

QJsonObject lightSpotSettings(const jobs::JobSettings &settings, double sealWidth, double sealHeight, double testPitch)
{
    return journalSettings(JobKind::LightSpotTest, settings,
                           {.sealWidth = sealWidth, .sealHeight = sealHeight, .testPitch = testPitch});
}

}  // namespace qm::journal
