// A main window whose timer the test fires itself, on a drive root whose
// input folders start empty, with every message box recorded instead of shown.
#pragma once

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "file_bytes.h"
#include "qt_printers.h"
#include "support/window_fixture.h"
#include "support/test_env.h"

namespace queuetest {

inline const QString kPromptCaption = QString::fromUtf8("請更換印章");

inline QString driveFolder(const char *name)
{
    return QString::fromStdString(qmtest::driveRoot()) + QLatin1Char('/') + QLatin1String(name);
}

// The arrival and import folders, emptied. A base listed before the window's
// fixture, so that the window starts up on empty folders.
class InputFolders {
protected:
    InputFolders()
    {
        for (const QString &folder : {stellmar, torwick}) {
            // By bytes: QDir cannot remove a name that is not valid in the
            // file name encoding, and some tests leave one.
            std::error_code ignored;
            std::filesystem::remove_all(QFile::encodeName(folder).toStdString(), ignored);
            made = QDir().mkpath(folder) && made;
        }
    }

    QString inStellmar(const QString &name) const { return stellmar + QLatin1Char('/') + name; }
    QString inTorwick(const QString &name) const { return torwick + QLatin1Char('/') + name; }

    QStringList filesIn(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

    const QString stellmar = driveFolder("STELLMAR");
    const QString torwick = driveFolder("TORWICK");
    bool made = true;
};

class QueueTest : public InputFolders, public qmtest::WindowFixture {
protected:
    QueueTest()
    {
        // The stored mode and port of an earlier test must not carry over; no
        // test here talks to a real serial device.
        window.RadioButton2->setChecked(true);
        window.ComboBox1->setEditText(QString());
        boxes.clear();
    }

    void SetUp() override { ASSERT_TRUE(made) << "the input folders could not be made"; }

    // Ticks of the timer, as many as given.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            window.Timer1Timer();
    }

    int promptCount() const
    {
        int count = 0;
        for (const qmtest::RecordedBox &box : boxes)
            count += box.caption == kPromptCaption ? 1 : 0;
        return count;
    }

    std::vector<qmtest::RecordedBox> errorBoxes() const { return boxes.ofKind(qm::window::BoxKind::Error); }
};

}  // namespace queuetest
