// Program entry: the application title, the one main window, the message loop.
#include <QApplication>

#include <exception>

#include "app/platform.h"
#include "app/qmlaserform.h"

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    application.setApplicationDisplayName(QString());
    application.setApplicationName(QString::fromUtf8("石泉松月雷射雕刻機小精靈"));
    try {
        TQmLaserForm1 QmLaserForm1;
        QmLaserForm1.show();
        return application.exec();
    } catch (const std::exception &failure) {
        // A failure while the window is built ends the program without a
        // window, and the exit status says so.
        qm::platform::showError(nullptr, QString::fromUtf8(failure.what()));
        return 1;
    }
}
