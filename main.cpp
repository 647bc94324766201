// Program entry.
#include <QApplication>
#include <QIcon>

#include "window/program.h"

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // The windows' icon, a resource drawn at build time
    // (cmake/program_icon.cmake); where the build had nothing to draw it
    // with, Qt's own stays.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 256})
        icon.addFile(QStringLiteral(":/qmlaser/qmlaser-%1.png").arg(size), QSize(size, size));
    application.setWindowIcon(icon);
    // The desktop entry of the Linux package: a Wayland compositor takes the
    // windows' icon and name from it, not from the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.velquist.QmLaser"));
    return qm::window::runProgram(application);
}
