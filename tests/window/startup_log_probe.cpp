// Starts the main window as the program does and prints its log, one line per
// line, then closes it. Run by the window test from the build folder (beside
// the encoder library) and from a folder without it.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>

#include "window/message_boxes.h"
#include "window/main_window.h"
#include "support/test_env.h"

int main(int argc, char **argv)
{
    // Never the user's own settings or folders.
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME") || qEnvironmentVariableIsEmpty("XDG_DATA_HOME") ||
        qEnvironmentVariableIsEmpty("QMLASER_DRIVE_C"))
        qmtest::usePrivateEnvironment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    qm::window::setMessageBoxHook([](qm::window::BoxKind, const QString &, const QString &text) {
        std::fprintf(stderr, "message box: %s\n", text.toUtf8().constData());
    });
    TQmLaserForm1 window;
    window.Timer1->stop();
    std::printf("%s\n", window.Memo1->toPlainText().toUtf8().constData());
    return 0;
}
