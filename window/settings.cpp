// The stored machine settings in the main window: each stored setting paired
// with its field, loading them into the fields and controls at start, saving
// them at the end of a job and at exit; the settings and encoder a job is
// built with.
#include "window/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include <type_traits>
#include <variant>

#include "panel/machine_settings.h"
#include "platform/number_text.h"
#include "window/message_boxes.h"
#include "platform/settings_store.h"
#include "link/port_list.h"
#include "panel/field_limits.h"

namespace {

using qm::panel::SettingField;

// Calls use with a pointer to the window's field of a stored setting: int *
// or double *, const with a const window. The port name has none: the port
// box shows it.
template <class Window, class Use>
void withWindowField(Window &form, const qm::panel::StoredSetting &setting, Use use)
{
    switch (setting.field) {
    case SettingField::AutoMode: return use(&form.autoMode);
    case SettingField::SerialPort: return use(&form.serialPortIndex);
    case SettingField::PositionType: return use(&form.positionType);
    case SettingField::SealSize: return use(&form.sealSize);
    case SettingField::Speed: return use(&form.speed);
    case SettingField::HighPower: return use(&form.highPower);
    case SettingField::LowPower: return use(&form.lowPower);
    case SettingField::Power100: return use(&form.power100);
    case SettingField::Power255: return use(&form.power255);
    case SettingField::HomeX: return use(&form.homeX);
    case SettingField::HomeY: return use(&form.homeY);
    case SettingField::GradeMode: return use(&form.gradeMode);
    case SettingField::DoubleSpeed: return use(&form.doubleSpeed);
    case SettingField::JigX: return use(&form.jigX[setting.point]);
    case SettingField::JigY: return use(&form.jigY[setting.point]);
    case SettingField::TestPitch: return use(&form.testPitch);
    case SettingField::GradeWidth: return use(&form.gradeWidth);
    case SettingField::SerialPortName: return;
    }
}

// The window's field of every stored setting, as the store would keep it;
// the port name as stored by default.
qm::panel::MachineSettings fieldsOf(const TQmLaserForm1 &form)
{
    qm::panel::MachineSettings settings;
    const auto table = qm::panel::storedSettings();
    for (std::size_t row = 0; row < table.size(); ++row)
        withWindowField(form, table[row], [&](const auto *field) { settings.values[row] = *field; });
    return settings;
}

qm::panel::MachineSettings storedSettingsOf(const TQmLaserForm1 &form)
{
    qm::panel::MachineSettings settings = fieldsOf(form);
    settings.at(SettingField::SerialPortName) =
        qm::link::storedPortName(form.serialPortIndex, form.ComboBox1->currentText());
    return settings;
}

// Chooses the stored port in the box without running its change handler:
// showing the stored port is not a change of port. A fixed item's index chooses
// its item; any other index the port kept by name, listed or typed, or none.
void showStoredPort(QComboBox &box, int storedIndex, const QString &storedName)
{
    const QSignalBlocker quiet(&box);
    if (qm::link::isFixedPortIndex(storedIndex)) {
        box.setCurrentIndex(storedIndex);
        return;
    }
    const int listed = box.findText(storedName, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    box.setCurrentIndex(storedName.isEmpty() ? -1 : listed);
    box.setEditText(storedName);
}

}  // namespace

qm::platform::Outcome TQmLaserForm1::loadSettings()
{
    qm::platform::SettingsStore store;
    if (qm::platform::Outcome opened = store.opened(); !opened.ok())
        return opened;
    store.beginBatch();  // the defaults of missing values are stored together
    const qm::platform::Result<qm::panel::MachineSettings> read = qm::panel::readMachineSettings(store);
    if (!read.ok())
        return {.error = read.error};
    if (qm::platform::Outcome committed = store.commitBatch(); !committed.ok())
        return committed;
    const qm::panel::MachineSettings &stored = read.value;

    const auto table = qm::panel::storedSettings();
    for (std::size_t row = 0; row < table.size(); ++row) {
        withWindowField(*this, table[row], [&](auto *field) {
            using Held = std::remove_pointer_t<decltype(field)>;
            *field = std::get<Held>(stored.values[row]);
        });
    }
    positionType = qm::panel::repairPositionType(positionType);
    DoubleSpeedR->setChecked(doubleSpeed != 0);
    settingsDirty = false;

    refX = jigX[positionType];
    refY = jigY[positionType];
    Edit1->setText(qm::platform::formatFixed2(refX));
    Edit2->setText(qm::platform::formatFixed2(refY));

    // The stored values stay as they are until the next save writes these.
    const qm::panel::SlopePowers powers = qm::panel::repairSlopePowers(power255, power100);
    power255 = powers.power255;
    power100 = powers.power100;

    Edit6->setText(qm::platform::formatFixed2(testPitch));
    Edit6->setToolTip(qm::panel::exactMillimetres(testPitch));
    Edit7->setText(qm::platform::formatFixed2(gradeWidth));
    Edit3->setText(QString::number(speed));
    Edit4->setText(QString::number(highPower));
    Edit5->setText(QString::number(lowPower));
    Edit8->setText(QString::number(power255));
    Edit9->setText(QString::number(power100));
    Edit10->setText(QString::number(homeX));
    Edit11->setText(QString::number(homeY));

    showStoredPort(*ComboBox1, serialPortIndex, std::get<QString>(stored.at(SettingField::SerialPortName)));

    // Checking a radio button runs its click handler.
    (autoMode != 0 ? RadioButton1 : RadioButton2)->setChecked(true);
    QRadioButton *const gradeModeRadios[3] = {RadioButton12, RadioButton13, RadioButton14};
    if (gradeMode >= 0 && gradeMode <= 2) {
        gradeModeRadios[gradeMode]->setChecked(true);
        for (QWidget *slopeField : std::initializer_list<QWidget *>{Label8, Edit7, Edit8, Edit9})
            slopeField->setVisible(gradeMode != 0);
    }
    return {};
}

qm::platform::Outcome TQmLaserForm1::saveSettings()
{
    if (settingsDirty) {
        qm::platform::SettingsStore store;
        qm::platform::Outcome saved = store.opened();
        store.beginBatch();  // the file holds the old settings or the new, never a mixture
        if (saved.ok())
            saved = qm::panel::writeMachineSettings(store, storedSettingsOf(*this));
        if (saved.ok())
            saved = store.commitBatch();
        if (!saved.ok())
            return saved;
        settingsDirty = false;
    }
    closePort();
    return {};
}

bool TQmLaserForm1::saveSettingsOrReport()
{
    const qm::platform::Outcome saved = saveSettings();
    if (!saved.ok())
        qm::window::showError(this, saved.error);
    return saved.ok();
}

qm::jobs::JobSettings TQmLaserForm1::jobSettings() const
{
    // The jig point is repaired there, before updateOrigin has had a chance
    // to repair the field.
    return qm::panel::jobSettingsOf(fieldsOf(*this));
}

qm::jobs::JobEncoder TQmLaserForm1::jobEncoder() const
{
    return {processStartFn, processEndFn, groupStartFn, groupEndFn, moveToFn};
}
