#include "app/form_program.h"

#include <QApplication>
#include <QTimer>

#include <exception>

#include "app/form_platform.h"
#include "app/form_window.h"
#include "app/form_window_dump.h"

namespace qm::app {

int runProgram(QApplication &application)
{
    // The text of the task-bar button.
    application.setApplicationName(QString::fromUtf8("石泉松月雷射雕刻機小精靈"));
    try {
        TQmLaserForm1 QmLaserForm1;
        centreOnScreen(&QmLaserForm1);
        QmLaserForm1.show();
        // Once the window stands on the screen, with its final sizes.
        QTimer::singleShot(500, &QmLaserForm1, [&QmLaserForm1] { writeWindowDumpIfAsked(QmLaserForm1); });
        return application.exec();
    } catch (const std::exception &failure) {
        showError(nullptr, QString::fromUtf8(failure.what()));
        return 1;
    } catch (...) {
        showError(nullptr, QString());
        return 1;
    }
}

}  // namespace qm::app
