// Two complete sets of machine settings for the save tests: the defaults,
// and this one, which differs from them in every value.
#pragma once

#include "panel/machine_settings.h"
#include "jobs/jig_points.h"

namespace qmtest {

inline qm::panel::MachineSettings otherSettings()
{
    using qm::panel::SettingField;
    qm::panel::MachineSettings settings;
    settings.at(SettingField::AutoMode) = 1;
    settings.at(SettingField::SerialPort) = 5;
    settings.at(SettingField::PositionType) = 7;
    settings.at(SettingField::SealSize) = 8;
    settings.at(SettingField::Speed) = 250;
    settings.at(SettingField::HighPower) = 77;
    settings.at(SettingField::LowPower) = 11;
    settings.at(SettingField::Power100) = 40;
    settings.at(SettingField::Power255) = 90;
    settings.at(SettingField::HomeX) = 12;
    settings.at(SettingField::HomeY) = 34;
    settings.at(SettingField::GradeMode) = 2;
    settings.at(SettingField::DoubleSpeed) = 1;
    for (int point = 0; point < qm::jobs::kJigPoints; ++point) {
        settings.at(SettingField::JigX, point) = 200.25 + point;
        settings.at(SettingField::JigY, point) = 300.75 + point;
    }
    settings.at(SettingField::TestPitch) = 0.2;
    settings.at(SettingField::GradeWidth) = 1.25;
    return settings;
}

}  // namespace qmtest
