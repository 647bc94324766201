// The port box's items: its fixed list first, then the system's ports in
// natural order, each once; and which choice is kept by name.
#include <gtest/gtest.h>

#include "link/port_list.h"

namespace {

using qm::link::PortItem;
using qm::link::SystemPort;

// Skips the fixed items by count, so the order tests see only what the system's ports added.
QStringList textsAfterTheFixedItems(const std::vector<PortItem> &items)
{
    QStringList texts;
    for (std::size_t i = qm::link::kFixedPortItemCount; i < items.size(); ++i)
        texts << items[i].text;
    return texts;
}

// Eleven items are COM1 to COM9, one empty item and the single system port. The fixed ones store
// their own index, 0 to 9; a system port stores -1, since its place in the list depends on which
// ports are present.
TEST(PortList, FixedItemsComeFirstAndStoreTheirIndex)
{
    const std::vector<PortItem> items = qm::link::portBoxItems({{"/dev/ttyUSB0", "FT232R USB UART"}}, {});
    ASSERT_EQ(items.size(), 11u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(items[i].text, QStringLiteral("COM%1").arg(i + 1));
        EXPECT_EQ(items[i].storedIndex, i);
    }
    EXPECT_EQ(items[9].text, QString());
    EXPECT_EQ(items[9].storedIndex, 9);
    EXPECT_EQ(items[10].text, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(items[10].storedIndex, -1) << "kept by name";
    EXPECT_EQ(items[10].toolTip, QStringLiteral("/dev/ttyUSB0\nFT232R USB UART"));
}

TEST(PortList, SystemPortsInNaturalOrderEachOnce)
{
    // COM10 is listed twice and must appear once.
    const std::vector<SystemPort> windowsPorts = {
        {"COM10", "USB Serial Port"}, {"COM3", "Communications Port"}, {"COM2", ""}, {"COM12", ""}, {"COM10", ""}};
    EXPECT_EQ(textsAfterTheFixedItems(qm::link::portBoxItems(windowsPorts, {})),
              QStringList({"COM10", "COM12"}))
        << "COM2 and COM3 are fixed items already";

    // The device each of COM1 to COM9 opens, in that order. A system port found here is already
    // reachable through a fixed item, so it is left out; ttyS31 is not among them and stays.
    const QStringList comDevices = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3", "/dev/ttyS4",
                                    "/dev/ttyS5", "/dev/ttyS6", "/dev/ttyS7", "/dev/ttyS8"};
    // Out of order on purpose: natural order puts ttyUSB2 before ttyUSB10, where plain text order
    // would reverse them. The port with an empty name must be dropped.
    const std::vector<SystemPort> linuxPorts = {{"/dev/ttyUSB10", ""}, {"/dev/ttyS0", "16550A"}, {"/dev/ttyS31", ""},
                                                {"/dev/ttyUSB2", "CP2102"}, {"/dev/ttyACM0", "Arduino"}, {"", "?"}};
    const std::vector<PortItem> items = qm::link::portBoxItems(linuxPorts, comDevices);
    EXPECT_EQ(textsAfterTheFixedItems(items),
              QStringList({"/dev/ttyACM0", "/dev/ttyS31", "/dev/ttyUSB2", "/dev/ttyUSB10"}))
        << "/dev/ttyS0 is what COM1 opens";
    // Index 10 is the first place after the ten fixed items.
    EXPECT_EQ(items[10].toolTip, QStringLiteral("/dev/ttyACM0\nArduino"));
    EXPECT_EQ(items[11].toolTip, QStringLiteral("/dev/ttyS31")) << "no description: the name alone";
}

// The first argument is the item's stored index, the second the box's text. An index of a fixed
// item gives an empty name even when the text is COM3; -1 gives the text itself, so COM12 is kept
// by name although it looks like a fixed item.
TEST(PortList, OnlyAPortOutsideTheFixedItemsIsKeptByName)
{
    EXPECT_EQ(qm::link::storedPortName(2, QStringLiteral("COM3")), QString());
    EXPECT_EQ(qm::link::storedPortName(9, QString()), QString());
    EXPECT_EQ(qm::link::storedPortName(-1, QStringLiteral("/dev/ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(qm::link::storedPortName(-1, QStringLiteral("COM12")), QStringLiteral("COM12"));
    // A stored index outside the list keeps no name while the box is empty.
    EXPECT_EQ(qm::link::storedPortName(42, QString()), QString());
}

}  // namespace
