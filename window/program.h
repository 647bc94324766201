// The program: the application title, the one main window, the message loop.
#pragma once

class QApplication;

namespace qm::window {

// Runs the controller on `application` and gives the exit status: 0 when the
// window was closed, 1 when building the window failed. Such a failure is
// shown in the standard error box and the window is never shown.
int runProgram(QApplication &application);

}  // namespace qm::window
