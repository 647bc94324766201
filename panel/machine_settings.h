// The stored machine settings: one table of their names, types, defaults and
// the order in which they are read and written; reading and writing them all
// by that table; the repairs made when they are read.
#pragma once

#include <QString>

#include <span>
#include <variant>
#include <vector>

#include "jobs/jig_points.h"
#include "jobs/seal_job_plan.h"
#include "platform/result.h"

namespace qm::platform {
class SettingsStore;
}

namespace qm::panel {

using platform::SettingsStore;

// What a stored setting is in the program: one value of the window, or one
// jig point of its X or Y list. The window pairs each with its own field.
enum class SettingField {
    AutoMode,
    SerialPort,
    PositionType,
    SealSize,
    Speed,
    HighPower,
    LowPower,
    Power100,
    Power255,
    HomeX,
    HomeY,
    GradeMode,
    DoubleSpeed,
    JigX,
    JigY,
    TestPitch,
    GradeWidth,
    SerialPortName,
};

// How a setting is stored: Integer as a dword; Real as text, read as its
// leading number and written with two decimals; Text as it stands.
enum class SettingType { Integer, Real, Text };

struct StoredSetting {
    const char *name;
    SettingField field;
    int point;                // JigX, JigY: the jig point; else 0
    SettingType type;
    int defaultInteger;       // Integer: stored when the value is missing
    const char *defaultText;  // Real, Text: stored as it stands when the value is missing
    int writePosition;        // its place among the values a save writes
    // The job setting (its key in journal/job_setting_table.h) that takes
    // this value; none for a setting no job is built with. A jig point's
    // gives the reference point only while it is the chosen jig point.
    const char *jobSetting = nullptr;
};

// Every stored setting, in the order in which they are read.
std::span<const StoredSetting> storedSettings();

// A setting's value: int for Integer, double for Real, QString for Text.
using SettingValue = std::variant<int, double, QString>;

// A value for every stored setting, at its place in storedSettings(); a
// default-constructed object holds the defaults.
struct MachineSettings {
    MachineSettings();
    std::vector<SettingValue> values;
    // The value of a setting; throws std::out_of_range for a jig point
    // outside the list.
    SettingValue &at(SettingField field, int point = 0);
    const SettingValue &at(SettingField field, int point = 0) const;
    bool operator==(const MachineSettings &) const = default;
};

// Reads every setting in the stored order. A missing value is written with
// its default at once. The values come back as stored, unrepaired. Stops at
// the first failure of the store, with the store's words.
platform::Result<MachineSettings> readMachineSettings(SettingsStore &store);

// Writes every setting in the save order. Stops at the first failure of the
// store, with the store's words; the values after it are not written.
platform::Outcome writeMachineSettings(SettingsStore &store, const MachineSettings &settings);

// The settings a job is built with, from the stored settings' values (as the
// window holds them): each through the job setting its row names, the jig
// point repaired and its reference point taken.
jobs::JobSettings jobSettingsOf(const MachineSettings &settings);

// Slope powers with the bottom value at most 100 and not below the ridge
// value; otherwise the defaults 100 and 50.
struct SlopePowers {
    int power255;
    int power100;
};
SlopePowers repairSlopePowers(int power255, int power100);

// A stored position type that is a jig point stays; anything else becomes the
// default, the centre.
int repairPositionType(int positionType);

}  // namespace qm::panel
