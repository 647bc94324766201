#include "window/port_box.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>

#include "link/port_list.h"
#include "platform/platform.h"
#include "port/machine_port.h"

namespace qm::window {

PortBox::PortBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);  // Enter uses a typed name, never adds it
    listPorts();
    // The line edit reports every change of the text, also while the box's
    // own signals are blocked (the settings loader chooses the stored port so).
    connect(lineEdit(), &QLineEdit::textChanged, this, &PortBox::showWholeName);
}

void PortBox::showPopup()
{
    listPorts();
    QComboBox::showPopup();
}

void PortBox::listPorts()
{
    QStringList fixedDevices;
    for (const QString &item : link::fixedPortItems())
        if (!item.isEmpty())
            fixedDevices << platform::serialDeviceName(item);

    const QSignalBlocker quiet(this);
    const int index = currentIndex();
    const QString text = currentText();
    clear();
    for (const link::PortItem &item : link::portBoxItems(port::systemPorts(), fixedDevices)) {
        addItem(item.text, item.storedIndex);
        setItemData(count() - 1, item.toolTip, Qt::ToolTipRole);
    }
    // The same item where it is still listed (the empty item too),
    // otherwise the same text.
    const int again = index >= 0 && index < count() && itemText(index) == text
                          ? index
                          : findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    setCurrentIndex(text.isEmpty() && index < 0 ? -1 : again);
    setEditText(text);
    // The list may be wider than the box, so that its names show whole.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth() +
                            style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

void PortBox::showWholeName(const QString &text)
{
    const int item = findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    setToolTip(item >= 0 ? itemData(item, Qt::ToolTipRole).toString() : text);
}

}  // namespace qm::window
