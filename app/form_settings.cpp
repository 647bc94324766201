// The stored machine settings in the main window: loading them into the
// fields and controls at start, saving them at the end of a job and at exit.
#include "app/form_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>

#include "panel/machine_settings.h"
#include "app/number_text.h"
#include "app/form_platform.h"
#include "app/settings_store.h"
#include "link/port_list.h"
#include "panel/field_limits.h"

namespace {

qm::panel::MachineSettings storedSettingsOf(const TQmLaserForm1 &form)
{
    qm::panel::MachineSettings settings;
    settings.autoMode = form.autoMode;
    settings.serialPort = form.serialPortIndex;
    settings.positionType = form.positionType;
    settings.sealSize = form.sealSize;
    settings.speed = form.speed;
    settings.highPower = form.highPower;
    settings.lowPower = form.lowPower;
    settings.power100 = form.power100;
    settings.power255 = form.power255;
    settings.homeX = form.homeX;
    settings.homeY = form.homeY;
    settings.gradeMode = form.gradeMode;
    settings.doubleSpeed = form.doubleSpeed;
    std::copy(std::begin(form.jigX), std::end(form.jigX), settings.jigX.begin());
    std::copy(std::begin(form.jigY), std::end(form.jigY), settings.jigY.begin());
    settings.testPitch = form.testPitch;
    settings.gradeWidth = form.gradeWidth;
    settings.serialPortName = qm::link::storedPortName(form.serialPortIndex, form.ComboBox1->currentText());
    return settings;
}

// Chooses the stored port in the box without running its change handler:
// showing the stored port is not a change of port. A designed index chooses
// its item; any other index the port kept by name, listed or typed, or none.
void showStoredPort(QComboBox &box, int storedIndex, const QString &storedName)
{
    const QSignalBlocker quiet(&box);
    if (qm::link::isDesignedIndex(storedIndex)) {
        box.setCurrentIndex(storedIndex);
        return;
    }
    const int listed = box.findText(storedName, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    box.setCurrentIndex(storedName.isEmpty() ? -1 : listed);
    box.setEditText(storedName);
}

}  // namespace

void TQmLaserForm1::loadSettings()
{
    qm::app::SettingsStore store;
    store.beginBatch();  // the defaults of missing values are stored together
    const qm::panel::MachineSettings stored = qm::panel::readMachineSettings(store);
    store.commitBatch();

    autoMode = stored.autoMode;
    serialPortIndex = stored.serialPort;
    positionType = qm::panel::repairPositionType(stored.positionType);
    sealSize = stored.sealSize;
    speed = stored.speed;
    highPower = stored.highPower;
    lowPower = stored.lowPower;
    power100 = stored.power100;
    power255 = stored.power255;
    homeX = stored.homeX;
    homeY = stored.homeY;
    gradeMode = stored.gradeMode;
    doubleSpeed = stored.doubleSpeed;
    DoubleSpeedR->setChecked(doubleSpeed != 0);
    std::copy(stored.jigX.begin(), stored.jigX.end(), jigX);
    std::copy(stored.jigY.begin(), stored.jigY.end(), jigY);
    settingsDirty = false;

    refX = jigX[positionType];
    refY = jigY[positionType];
    Edit1->setText(qm::app::formatFixed2(refX));
    Edit2->setText(qm::app::formatFixed2(refY));

    // The stored values stay as they are until the next save writes these.
    const qm::panel::SlopePowers powers = qm::panel::repairSlopePowers(power255, power100);
    power255 = powers.power255;
    power100 = powers.power100;

    testPitch = stored.testPitch;
    gradeWidth = stored.gradeWidth;
    Edit6->setText(qm::app::formatFixed2(testPitch));
    Edit6->setToolTip(qm::panel::exactMillimetres(testPitch));
    Edit7->setText(qm::app::formatFixed2(gradeWidth));
    Edit3->setText(QString::number(speed));
    Edit4->setText(QString::number(highPower));
    Edit5->setText(QString::number(lowPower));
    Edit8->setText(QString::number(power255));
    Edit9->setText(QString::number(power100));
    Edit10->setText(QString::number(homeX));
    Edit11->setText(QString::number(homeY));

    showStoredPort(*ComboBox1, serialPortIndex, stored.serialPortName);

    // Checking a radio button runs its click handler.
    (autoMode != 0 ? RadioButton1 : RadioButton2)->setChecked(true);
    QRadioButton *const gradeModeRadios[3] = {RadioButton12, RadioButton13, RadioButton14};
    if (gradeMode >= 0 && gradeMode <= 2) {
        gradeModeRadios[gradeMode]->setChecked(true);
        for (QWidget *slopeField : std::initializer_list<QWidget *>{Label8, Edit7, Edit8, Edit9})
            slopeField->setVisible(gradeMode != 0);
    }
}

void TQmLaserForm1::saveSettings()
{
    if (settingsDirty) {
        qm::app::SettingsStore store;
        store.beginBatch();  // the file holds the old settings or the new, never a mixture
        qm::panel::writeMachineSettings(store, storedSettingsOf(*this));
        store.commitBatch();
        settingsDirty = false;
    }
    closePort();
}

bool TQmLaserForm1::saveSettingsOrReport()
{
    try {
        saveSettings();
        return true;
    } catch (const std::exception &failure) {
        qm::app::showError(this, QString::fromUtf8(failure.what()));
        return false;
    }
}
