// A main window whose timer the test fires itself, on a drive root whose
// input folders start empty, with every message box recorded instead of shown.
#pragma once

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/platform.h"
#include "app/qmlaserform.h"
#include "qt_printers.h"
#include "seal_bmp.h"
#include "support/test_env.h"

namespace queuetest {

struct Box {
    qm::platform::BoxKind kind;
    QString caption;
    QString text;
};

inline const QString kPromptCaption = QString::fromUtf8("請更換印章");

inline QString driveFolder(const char *name)
{
    return QString::fromStdString(qmtest::driveRoot()) + QLatin1Char('/') + QLatin1String(name);
}

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const QString &folder : {stellmar, torwick}) {
            QDir(folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        qm::platform::setMessageBoxHook([this](qm::platform::BoxKind kind, const QString &caption,
                                               const QString &text) { boxes.push_back({kind, caption, text}); });
        form = std::make_unique<TQmLaserForm1>();
        form->Timer1->stop();
        // The stored mode and port of an earlier test must not carry over; no
        // test here talks to a real serial device.
        form->RadioButton2->setChecked(true);
        form->ComboBox1->setEditText(QString());
        boxes.clear();
    }

    void TearDown() override
    {
        form.reset();
        qm::platform::setMessageBoxHook({});
    }

    QString inStellmar(const QString &name) const { return stellmar + QLatin1Char('/') + name; }
    QString inTorwick(const QString &name) const { return torwick + QLatin1Char('/') + name; }

    // Ticks of the timer, as many as given.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            form->Timer1Timer();
    }

    int promptCount() const
    {
        int count = 0;
        for (const Box &box : boxes)
            count += box.caption == kPromptCaption ? 1 : 0;
        return count;
    }

    std::vector<Box> errorBoxes() const
    {
        std::vector<Box> errors;
        for (const Box &box : boxes)
            if (box.kind == qm::platform::BoxKind::Error)
                errors.push_back(box);
        return errors;
    }

    QStringList filesIn(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

    const QString stellmar = driveFolder("STELLMAR");
    const QString torwick = driveFolder("TORWICK");
    std::vector<Box> boxes;
    std::unique_ptr<TQmLaserForm1> form;
};

}  // namespace queuetest
