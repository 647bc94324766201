// Two complete sets of machine settings for the save tests: the defaults,
// and this one, which differs from them in every value.
#pragma once

#include "panel/machine_settings.h"
#include "jobs/jig_points.h"

namespace qmtest {

inline qm::panel::MachineSettings otherSettings()
{
    qm::panel::MachineSettings settings;
    settings.autoMode = 1;
    settings.serialPort = 5;
    settings.positionType = 7;
    settings.sealSize = 8;
    settings.speed = 250;
    settings.highPower = 77;
    settings.lowPower = 11;
    settings.power100 = 40;
    settings.power255 = 90;
    settings.homeX = 12;
    settings.homeY = 34;
    settings.gradeMode = 2;
    settings.doubleSpeed = 1;
    for (int point = 0; point < qm::jobs::kJigPoints; ++point) {
        settings.jigX[point] = 200.25 + point;
        settings.jigY[point] = 300.75 + point;
    }
    settings.testPitch = 0.2;
    settings.gradeWidth = 1.25;
    return settings;
}

}  // namespace qmtest
