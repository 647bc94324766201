// The items of the port box: the fixed "COM1".."COM9" and the empty item,
// then the serial ports this computer has; and which port is stored by name.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace qm::link {

// The fixed items, "COM1".."COM9" and the empty item, in that order; the
// "Serial Port" setting stores the index of one of them.
constexpr int kFixedPortItemCount = 10;
QStringList fixedPortItems();
constexpr bool isFixedPortIndex(int index)
{
    return index >= 0 && index < kFixedPortItemCount;
}

// A serial port as the system lists it (port/machine_port.h): the name the
// operator would type into the box (a device path such as "/dev/ttyUSB0", or
// "COM12" on Windows) and what the system says it is (may be empty).
struct SystemPort {
    QString name;
    QString description;
};

// One item of the box. `storedIndex` is what "Serial Port" stores when the
// item is chosen: its index for a fixed item, -1 for a port that is kept
// by name. The tool tip gives the whole name, then the description.
struct PortItem {
    QString text;
    QString toolTip;
    int storedIndex = -1;
};

// The fixed items, then every system port in natural order ("COM2" before
// "COM10", "/dev/ttyUSB2" before "/dev/ttyUSB10"), each name once. A system
// port that a fixed item already names, by its text or by the device in
// `fixedPortDevices` (the devices that "COM1".."COM9" open here), is not
// listed again.
std::vector<PortItem> portBoxItems(const std::vector<SystemPort> &systemPorts, const QStringList &fixedPortDevices);

// What "Serial Port Name" stores for the box's text: nothing while a fixed
// item is chosen (its index says it all), else the text itself.
QString storedPortName(int storedIndex, const QString &boxText);

}  // namespace qm::link
