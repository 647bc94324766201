/*
 * Keeps the machine settings in one table that drives their defaults, reading, saving and transfer
 * into a job. A MachineSettings holds one value for each row, in table order, so a row's index is
 * also its value's index; at() finds it by field and jig point. readMachineSettings() goes through
 * the rows in table order and writes defaults for missing values, while writeMachineSettings()
 * follows the write positions. Reading does not check ranges: jobSettingsOf() repairs the position
 * type itself, and repairSlopePowers() is a separate step for the caller.
 */
#include "panel/machine_settings.h"

#include <QString>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "journal/job_setting_table.h"
#include "platform/number_text.h"
#include "platform/settings_store.h"

namespace qm::panel {

using platform::formatFixed2;
using platform::Outcome;
using platform::parseLeadingDouble;
using platform::Result;

namespace {

// The 0 after the field is the point. rowOf() compares it for every field, so a setting that is no
// jig point is found only with point 0.
constexpr StoredSetting integer(const char *name, SettingField field, int defaultValue, int written,
                                const char *jobSetting = nullptr)
{
    return {name, field, 0, SettingType::Integer, defaultValue, "", written, jobSetting};
}

// The default is given as text because that text goes into the store as it stands; it is parsed
// only for the value in memory.
constexpr StoredSetting real(const char *name, SettingField field, const char *defaultText, int written,
                             const char *jobSetting = nullptr)
{
    return {name, field, 0, SettingType::Real, 0, defaultText, written, jobSetting};
}

// All jig points name the same two job settings, one for X and one for Y; jobSettingsOf() picks
// the point in use.
constexpr StoredSetting jigPoint(const char *name, SettingField field, int point, const char *defaultText,
                                 int written)
{
    return {name, field, point, SettingType::Real, 0, defaultText, written,
            field == SettingField::JigX ? "referenceX" : "referenceY"};
}

// A text row names no job setting, so jobSettingsOf() passes it over.
constexpr StoredSetting text(const char *name, SettingField field, const char *defaultText, int written)
{
    return {name, field, 0, SettingType::Text, 0, defaultText, written};
}

using enum SettingField;

// In the order of reading; a save writes them by their last column, which
// puts "Speed" after "HomeYposn".
constexpr StoredSetting kStoredSettings[] = {
    //       name             field         default                 written  job setting
    integer("Auto Mode",     AutoMode,     0,                      0),
    integer("Serial Port",   SerialPort,   2,                      1),  // port box item index
    // the jig point of the reference
    integer("Position Type", PositionType, jobs::kDefaultJigPoint, 2, "positionType"),
    integer("Seal Size",     SealSize,     4,                      3),
    integer("Speed",         Speed,        100,                    10, "speed"),
    integer("Power",         HighPower,    30,                     4, "highPower"),
    integer("LowPower",      LowPower,     20,                     5, "lowPower"),
    integer("Power100",      Power100,     50,                     6, "power100"),  // ridge value of a slope
    integer("Power255",      Power255,     100,                    7, "power255"),  // bottom value of a slope
    integer("HomeXposn",     HomeX,        50,                     8),
    integer("HomeYposn",     HomeY,        50,                     9),
    integer("GradeMode",     GradeMode,    0,                      11, "gradeMode"),
    integer("Double Speed",  DoubleSpeed,  0,                      12, "doubleSpeed"),
    // Jig point i in mm, X then Y, 100 + i by default.
    jigPoint("XPosition0", JigX, 0, "100", 13), jigPoint("YPosition0", JigY, 0, "100", 14),
    jigPoint("XPosition1", JigX, 1, "101", 15), jigPoint("YPosition1", JigY, 1, "101", 16),
    jigPoint("XPosition2", JigX, 2, "102", 17), jigPoint("YPosition2", JigY, 2, "102", 18),
    jigPoint("XPosition3", JigX, 3, "103", 19), jigPoint("YPosition3", JigY, 3, "103", 20),
    jigPoint("XPosition4", JigX, 4, "104", 21), jigPoint("YPosition4", JigY, 4, "104", 22),
    jigPoint("XPosition5", JigX, 5, "105", 23), jigPoint("YPosition5", JigY, 5, "105", 24),
    jigPoint("XPosition6", JigX, 6, "106", 25), jigPoint("YPosition6", JigY, 6, "106", 26),
    jigPoint("XPosition7", JigX, 7, "107", 27), jigPoint("YPosition7", JigY, 7, "107", 28),
    jigPoint("XPosition8", JigX, 8, "108", 29), jigPoint("YPosition8", JigY, 8, "108", 30),
    real("Test Pitch", TestPitch, "0.05", 31),   // mm
    real("GradeWidth", GradeWidth, "0.50", 32, "gradeWidth"),  // mm
    // A port that is none of the port box's fixed items, kept by name
    // while "Serial Port" holds no fixed item's index. Added after the 33 values
    // of the first release, so it comes last: an older store gains it at its
    // end and keeps every other value where it was.
    text("Serial Port Name", SerialPortName, "", 33),
};

// Every jig point, X then Y, in its order; a save that writes every setting
// once.
constexpr bool tableIsWhole()
{
    // Counts the jig rows alone, whatever rows stand between them: jig row 5 must be JigY of point
    // 2, as 5 is odd and 5 / 2 is 2.
    int jigRows = 0;
    for (const StoredSetting &setting : kStoredSettings) {
        if (setting.field != JigX && setting.field != JigY)
            continue;
        const SettingField expected = jigRows % 2 == 0 ? JigX : JigY;
        if (setting.field != expected || setting.point != jigRows / 2)
            return false;
        ++jigRows;
    }
    // A table that lacks its last jig points passes the loop, so the total is checked as well.
    if (jigRows != 2 * jobs::kJigPoints)
        return false;

    // When as many positions as there are rows all lie in range and none is taken twice, each is
    // used exactly once, so gaps need no test of their own. writeMachineSettings() relies on this
    // when it uses the positions as indices.
    std::array<bool, std::size(kStoredSettings)> taken{};
    for (const StoredSetting &setting : kStoredSettings) {
        const auto position = std::size_t(setting.writePosition);
        if (setting.writePosition < 0 || position >= taken.size() || taken[position])
            return false;
        taken[position] = true;
    }
    return true;
}
// Checked while compiling: a new row with a repeated or skipped write position does not build.
static_assert(tableIsWhole());

// The result holds an int, a double or a QString according to the row's type. writeSetting() takes
// the value out by the same type, and std::get throws when the two differ, so code that sets a
// value must keep its type.
SettingValue defaultValue(const StoredSetting &setting)
{
    switch (setting.type) {
    case SettingType::Integer:
        return setting.defaultInteger;
    case SettingType::Real:
        return parseLeadingDouble(QString::fromLatin1(setting.defaultText));
    case SettingType::Text:
        break;
    }
    return QString::fromUtf8(setting.defaultText);
}

// The stored value, or the default written in its place.
Result<SettingValue> readSetting(SettingsStore &store, const StoredSetting &setting)
{
    const QString name = QString::fromLatin1(setting.name);
    if (!store.hasValue(name)) {
        // Reals are kept in the store as text, so only integer rows use writeInteger. The default
        // text is written without passing through formatFixed2.
        const Outcome written = setting.type == SettingType::Integer
                                    ? store.writeInteger(name, setting.defaultInteger)
                                    : store.writeString(name, QString::fromUtf8(setting.defaultText));
        if (!written.ok())
            return {.error = written.error};
        return {.value = defaultValue(setting)};
    }
    switch (setting.type) {
    case SettingType::Integer: {
        // The value is carried along even beside an error; readMachineSettings() looks at the
        // error first and then drops the value.
        const Result<int> number = store.readInteger(name);
        return {.value = number.value, .error = number.error};
    }
    case SettingType::Real: {
        const Result<QString> text = store.readString(name);
        return {.value = parseLeadingDouble(text.value), .error = text.error};
    }
    case SettingType::Text:
        break;
    }
    const Result<QString> text = store.readString(name);
    return {.value = text.value, .error = text.error};
}

Outcome writeSetting(SettingsStore &store, const StoredSetting &setting, const SettingValue &value)
{
    const QString name = QString::fromLatin1(setting.name);
    switch (setting.type) {
    case SettingType::Integer:
        return store.writeInteger(name, std::get<int>(value));
    case SettingType::Real:
        // A save keeps two decimals: 0.123 is stored as "0.12", and the next read gives 0.12.
        return store.writeString(name, formatFixed2(std::get<double>(value)));
    case SettingType::Text:
        break;
    }
    return store.writeString(name, std::get<QString>(value));
}

std::size_t rowOf(SettingField field, int point)
{
    const auto found = std::find_if(std::begin(kStoredSettings), std::end(kStoredSettings),
                                    [&](const StoredSetting &s) { return s.field == field && s.point == point; });
    // JigX with point 9 has no row, nor has Speed with point 1; both throw here, and so out of
    // at().
    if (found == std::end(kStoredSettings))
        throw std::out_of_range("no stored setting for this field and point");
    return std::size_t(found - std::begin(kStoredSettings));
}

}  // namespace

std::span<const StoredSetting> storedSettings()
{
    return kStoredSettings;
}

MachineSettings::MachineSettings()
{
    // Sets up the rule that values[i] belongs to row i, which the reading, the saving and at() all
    // depend on.
    for (const StoredSetting &setting : kStoredSettings)
        values.push_back(defaultValue(setting));
}

SettingValue &MachineSettings::at(SettingField field, int point)
{
    return values.at(rowOf(field, point));
}

const SettingValue &MachineSettings::at(SettingField field, int point) const
{
    return values.at(rowOf(field, point));
}

Result<MachineSettings> readMachineSettings(SettingsStore &store)
{
    MachineSettings settings;
    for (std::size_t row = 0; row < std::size(kStoredSettings); ++row) {
        // The first failure ends the read and no settings are returned, but defaults already
        // written for earlier rows stay in the store.
        Result<SettingValue> value = readSetting(store, kStoredSettings[row]);
        if (!value.ok())
            return {.error = value.error};
        settings.values[row] = std::move(value.value);
    }
    return {.value = std::move(settings)};
}

Outcome writeMachineSettings(SettingsStore &store, const MachineSettings &settings)
{
    // Turns the write positions round into a list of rows: "Speed" is row 4 with position 10, so
    // saveOrder[10] is 4 and it is written right after "HomeYposn" at position 9. The check on the
    // table ensures that every slot is filled.
    std::array<std::size_t, std::size(kStoredSettings)> saveOrder{};
    for (std::size_t row = 0; row < saveOrder.size(); ++row)
        saveOrder[std::size_t(kStoredSettings[row].writePosition)] = row;
    for (std::size_t row : saveOrder) {
        // A failure stops the save where it stands: settings at earlier positions are already new
        // in the store, later ones keep their old values.
        if (const Outcome written = writeSetting(store, kStoredSettings[row], settings.values.at(row)); !written.ok())
            return written;
    }
    return {};
}

jobs::JobSettings jobSettingsOf(const MachineSettings &settings)
{
    jobs::JobSettings job;
    // Repaired before the loop because it selects the jig rows: a stored type that is no jig point
    // takes the coordinates of the default point.
    const int jigPoint = repairPositionType(std::get<int>(settings.at(SettingField::PositionType)));
    const auto table = storedSettings();
    for (std::size_t row = 0; row < table.size(); ++row) {
        const StoredSetting &setting = table[row];
        // With jig point 3, only "XPosition3" and "YPosition3" go on to set the reference. Without
        // this test every jig row would set the same two job settings in turn.
        const bool otherJigPoint =
            (setting.field == SettingField::JigX || setting.field == SettingField::JigY) && setting.point != jigPoint;
        if (!setting.jobSetting || otherJigPoint)
            continue;
        // Integers and reals both travel as double, which holds every 32-bit integer exactly, so
        // one setIn() call serves both types.
        const double value = std::visit(
            [](const auto &held) {
                if constexpr (std::is_same_v<std::decay_t<decltype(held)>, QString>)
                    return 0.0;  // no text is a job setting
                else
                    return double(held);
            },
            settings.values[row]);
        // A name that the journal does not describe is passed over, and the job keeps the value it
        // was constructed with.
        if (const journal::JobSettingDescription *described = journal::jobSettingNamed(setting.jobSetting))
            described->setIn(job, value);
    }
    // Has to come after the loop, where the "Position Type" row hands over the stored value
    // without repair.
    job.positionType = jigPoint;
    return job;
}

SlopePowers repairSlopePowers(int power255, int power100)
{
    constexpr SlopePowers kDefaults{100, 50};
    // One value above 100 replaces both: 120 and 60 become 100 and 50, not 100 and 60.
    if (power255 > 100 || power100 > 100)
        return kDefaults;
    // Equal values are kept. A bottom value of 40 with a ridge value of 60 is in the wrong order
    // and gives 100 and 50.
    if (power255 < power100)
        return kDefaults;
    return {power255, power100};
}

int repairPositionType(int positionType)
{
    return jobs::isJigPoint(positionType) ? positionType : jobs::kDefaultJigPoint;
}

}  // namespace qm::panel
