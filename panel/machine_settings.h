// The stored machine settings: their names, types, defaults, the order in
// which they are read and written, and the repairs made when they are read.
#pragma once

#include <QString>

#include <array>

#include "jobs/jig_points.h"

namespace qm::app {
class SettingsStore;
}

namespace qm::panel {

using app::SettingsStore;

// Every stored setting; a default-constructed object holds the defaults.
struct MachineSettings {
    int autoMode = 0;       // "Auto Mode"
    int serialPort = 2;     // "Serial Port": port box item index
    int positionType = jobs::kDefaultJigPoint;  // "Position Type": jig point of the reference
    int sealSize = 4;       // "Seal Size"
    int speed = 100;        // "Speed"
    int highPower = 30;     // "Power"
    int lowPower = 20;      // "LowPower"
    int power100 = 50;      // "Power100": ridge value of a slope
    int power255 = 100;     // "Power255": bottom value of a slope
    int homeX = 50;         // "HomeXposn"
    int homeY = 50;         // "HomeYposn"
    int gradeMode = 0;      // "GradeMode"
    int doubleSpeed = 0;    // "Double Speed"
    // "XPosition<i>", "YPosition<i>": jig point i in mm, 100 + i by default.
    std::array<double, jobs::kJigPoints> jigX{100, 101, 102, 103, 104, 105, 106, 107, 108};
    std::array<double, jobs::kJigPoints> jigY{100, 101, 102, 103, 104, 105, 106, 107, 108};
    double testPitch = 0.05;   // "Test Pitch", mm
    double gradeWidth = 0.50;  // "GradeWidth", mm
    // "Serial Port Name": a port that is none of the port box's designed
    // items, kept by name while "Serial Port" holds no designed index.
    QString serialPortName;
};

// Reads every setting in the stored order: the 13 integers, the jig points
// (X then Y of each), "Test Pitch", "GradeWidth" and "Serial Port Name". A
// missing value is written with its default at once ("100".."108" for the jig
// points, "0.05", "0.50" and an empty name). Reals are read as the leading
// number of their text. The values come back as stored, unrepaired. Throws
// SettingsError.
MachineSettings readMachineSettings(SettingsStore &store);

// Writes every setting, the integers in the save order, then the reals in
// two-decimal form, then the port name. Stops at the first failure (SettingsError); the values
// after it are not written.
void writeMachineSettings(SettingsStore &store, const MachineSettings &settings);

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
