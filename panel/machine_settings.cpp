#include "panel/machine_settings.h"

#include <QString>

#include "app/number_text.h"
#include "app/settings_store.h"

namespace qm::panel {

using app::formatFixed2;
using app::parseLeadingDouble;

namespace {

struct IntegerSetting {
    const char *name;
    int MachineSettings::*field;
};

// The order in which the integers are read.
constexpr IntegerSetting kReadOrder[] = {
    {"Auto Mode", &MachineSettings::autoMode},   {"Serial Port", &MachineSettings::serialPort},
    {"Position Type", &MachineSettings::positionType}, {"Seal Size", &MachineSettings::sealSize},
    {"Speed", &MachineSettings::speed},          {"Power", &MachineSettings::highPower},
    {"LowPower", &MachineSettings::lowPower},    {"Power100", &MachineSettings::power100},
    {"Power255", &MachineSettings::power255},    {"HomeXposn", &MachineSettings::homeX},
    {"HomeYposn", &MachineSettings::homeY},      {"GradeMode", &MachineSettings::gradeMode},
    {"Double Speed", &MachineSettings::doubleSpeed},
};

// The order in which they are written.
constexpr IntegerSetting kWriteOrder[] = {
    {"Auto Mode", &MachineSettings::autoMode},   {"Serial Port", &MachineSettings::serialPort},
    {"Position Type", &MachineSettings::positionType}, {"Seal Size", &MachineSettings::sealSize},
    {"Power", &MachineSettings::highPower},      {"LowPower", &MachineSettings::lowPower},
    {"Power100", &MachineSettings::power100},    {"Power255", &MachineSettings::power255},
    {"HomeXposn", &MachineSettings::homeX},      {"HomeYposn", &MachineSettings::homeY},
    {"Speed", &MachineSettings::speed},          {"GradeMode", &MachineSettings::gradeMode},
    {"Double Speed", &MachineSettings::doubleSpeed},
};

const char *const kTestPitch = "Test Pitch";
const char *const kGradeWidth = "GradeWidth";
// Added after the 33 values of the first release, so it comes last: an older
// store gains it at its end and keeps every other value where it was.
const char *const kSerialPortName = "Serial Port Name";

QString jigName(char axis, int point)
{
    return QStringLiteral("%1Position%2").arg(QLatin1Char(axis)).arg(point);
}

// The stored text of a real, or `defaultText` written in its place.
double readReal(SettingsStore &store, const QString &name, const QString &defaultText)
{
    if (!store.hasValue(name)) {
        store.writeString(name, defaultText);
        return parseLeadingDouble(defaultText);
    }
    return parseLeadingDouble(store.readString(name));
}

}  // namespace

MachineSettings readMachineSettings(SettingsStore &store)
{
    MachineSettings settings;
    for (const IntegerSetting &setting : kReadOrder) {
        const QString name = QLatin1String(setting.name);
        if (store.hasValue(name))
            settings.*setting.field = store.readInteger(name);
        else
            store.writeInteger(name, settings.*setting.field);
    }
    for (int point = 0; point < jobs::kJigPoints; ++point) {
        const QString defaultText = QString::number(100 + point);
        settings.jigX[point] = readReal(store, jigName('X', point), defaultText);
        settings.jigY[point] = readReal(store, jigName('Y', point), defaultText);
    }
    settings.testPitch = readReal(store, QLatin1String(kTestPitch), QStringLiteral("0.05"));
    settings.gradeWidth = readReal(store, QLatin1String(kGradeWidth), QStringLiteral("0.50"));
    if (store.hasValue(QLatin1String(kSerialPortName)))
        settings.serialPortName = store.readString(QLatin1String(kSerialPortName));
    else
        store.writeString(QLatin1String(kSerialPortName), settings.serialPortName);
    return settings;
}

void writeMachineSettings(SettingsStore &store, const MachineSettings &settings)
{
    for (const IntegerSetting &setting : kWriteOrder)
        store.writeInteger(QLatin1String(setting.name), settings.*setting.field);
    for (int point = 0; point < jobs::kJigPoints; ++point) {
        store.writeString(jigName('X', point), formatFixed2(settings.jigX[point]));
        store.writeString(jigName('Y', point), formatFixed2(settings.jigY[point]));
    }
    store.writeString(QLatin1String(kTestPitch), formatFixed2(settings.testPitch));
    store.writeString(QLatin1String(kGradeWidth), formatFixed2(settings.gradeWidth));
    store.writeString(QLatin1String(kSerialPortName), settings.serialPortName);
}

SlopePowers repairSlopePowers(int power255, int power100)
{
    constexpr SlopePowers kDefaults{100, 50};
    if (power255 > 100 || power100 > 100)
        return kDefaults;
    if (power255 < power100)
        return kDefaults;
    return {power255, power100};
}

int repairPositionType(int positionType)
{
    return jobs::isJigPoint(positionType) ? positionType : jobs::kDefaultJigPoint;
}

}  // namespace qm::panel
