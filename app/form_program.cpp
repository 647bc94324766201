#include "app/form_program.h"

#include <QApplication>

#include <exception>

#include "app/form_platform.h"
#include "app/form_window.h"

namespace qm::app {

int runProgram(QApplication &application)
{
    // The text of the task-bar button.
    application.setApplicationName(QString::fromUtf8("石泉松月雷射雕刻機小精靈"));
    try {
        TQmLaserForm1 QmLaserForm1;
        centreOnScreen(&QmLaserForm1);
        QmLaserForm1.show();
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
