// The settings a job is built with, from the stored settings as the window
// holds them: every job setting from the row that names it.
#include <gtest/gtest.h>

#include <functional>

#include "panel/machine_settings.h"

namespace {

using qm::jobs::JobSettings;
using qm::panel::MachineSettings;
using qm::panel::SettingField;

// Each case changes the stored settings and, separately, the job settings expected from them, so a
// case lists only what differs from the defaults.
TEST(JobSettingsOf, EachJobSettingComesFromItsStoredSetting)
{
    // The baseline is written out by hand rather than read from a default MachineSettings, so a
    // changed default shows up as a failure.
    JobSettings centre;  // the stored defaults
    centre.gradeMode = 0;
    centre.gradeWidth = 0.5;
    centre.doubleSpeed = false;
    centre.lowPower = 20;
    centre.highPower = 30;
    centre.speed = 100;
    centre.power255 = 100;
    centre.power100 = 50;
    centre.positionType = 4;
    // The reference point that goes with the default position type, 4.
    centre.referenceX = centre.referenceY = 104.0;

    struct Case {
        const char *name;
        std::function<void(MachineSettings &)> change;
        std::function<void(JobSettings &)> expected;
    };
    // Position type 42 has no jig point. Its expected change is empty, so the job must get type 4
    // as well as the 104.0 reference, not 42 with the centre's coordinates.
    const Case cases[] = {
        {"the defaults", [](MachineSettings &) {}, [](JobSettings &) {}},
        {"every value its own",
         [](MachineSettings &s) {
             // The numeric values differ from each other and from the defaults, so two settings
             // read from each other's rows cannot pass. The stored 1 for double speed becomes
             // true.
             s.at(SettingField::GradeMode) = 2;
             s.at(SettingField::GradeWidth) = 0.3;
             s.at(SettingField::DoubleSpeed) = 1;
             s.at(SettingField::LowPower) = 11;
             s.at(SettingField::HighPower) = 44;
             s.at(SettingField::Speed) = 77;
             s.at(SettingField::Power255) = 90;
             s.at(SettingField::Power100) = 40;
         },
         [](JobSettings &j) {
             j.gradeMode = 2;
             j.gradeWidth = 0.3;
             j.doubleSpeed = true;
             j.lowPower = 11;
             j.highPower = 44;
             j.speed = 77;
             j.power255 = 90;
             j.power100 = 40;
         }},
        {"the reference point of the chosen jig point",
         [](MachineSettings &s) {
             // Only point 7 is moved, with different X and Y, so reading another point or swapping
             // the axes would show.
             s.at(SettingField::PositionType) = 7;
             s.at(SettingField::JigX, 7) = 12.5;
             s.at(SettingField::JigY, 7) = 33.25;
         },
         [](JobSettings &j) {
             j.positionType = 7;
             j.referenceX = 12.5;
             j.referenceY = 33.25;
         }},
        {"a jig point that is none is the centre's",
         [](MachineSettings &s) { s.at(SettingField::PositionType) = 42; }, [](JobSettings &) {}},
    };
    for (const Case &c : cases) {
        // Fresh settings for each case, so no change carries over to the next.
        MachineSettings stored;
        c.change(stored);
        JobSettings expected = centre;
        c.expected(expected);
        // Compares the whole structure, which also catches a setting that changed when it should
        // not have.
        EXPECT_EQ(qm::panel::jobSettingsOf(stored), expected) << c.name;
    }
}

}  // namespace
