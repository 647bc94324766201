// The program in the middle of a job, to be killed there: starts the main
// window on the environment it is given (settings, journal, input folders),
// names the machine's port, and engraves at the line's pace, either a seal
// that arrives once it runs, in automatic mode, or the queue file given, in
// manual mode. Its message boxes go to standard error. Exits 3 should the job
// end before the test kills it.
//
//   journal_kill_probe automatic <port> <arrival name> <seal file it copies>
//   journal_kill_probe manual <port> <queue file name>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "window/main_window.h"
#include "window/message_boxes.h"
#include "panel/input_folders.h"

int main(int argc, char **argv)
{
    const bool automatic = argc == 5 && std::strcmp(argv[1], "automatic") == 0;
    const bool manual = argc == 4 && std::strcmp(argv[1], "manual") == 0;
    // Never the user's own settings, journal or folders.
    if (!(automatic || manual) || qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME") ||
        qEnvironmentVariableIsEmpty("XDG_DATA_HOME") || qEnvironmentVariableIsEmpty("QMLASER_DRIVE_C"))
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    qm::window::setMessageBoxHook([](qm::window::BoxKind, const QString &, const QString &text) {
        std::fprintf(stderr, "message box: %s\n", text.toUtf8().constData());
    });
    TQmLaserForm1 window;
    window.Timer1->stop();
    window.ComboBox1->setEditText(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);
    if (automatic) {
        // As an operator left it: automatic mode, stored.
        window.RadioButton1->setChecked(true);
        window.saveSettingsOrReport();
        // The seal-design program writes the seal once the program runs.
        const QString arrival = QDir(qm::platform::mapFixedPath(qm::panel::kArrivalFolder)).filePath(name);
        if (!QFile::copy(QString::fromLocal8Bit(argv[4]), arrival))
            return 2;
        window.Timer1Timer();  // the arrival seen
        window.Timer1Timer();  // the same size: engraved
    } else {
        window.FormActivate();
        for (int i = 0; i < window.thumbCount; ++i)
            if (window.thumbFiles[i].endsWith(QLatin1Char('/') + name))
                window.selectQueuedImage(i);
        window.Button4Click();
    }
    return 3;
}
