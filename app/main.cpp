// Program entry.
#include <QApplication>

#include "app/form_program.h"

// Creates the QApplication before any widget can exist, then exits with runProgram's result.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    return qm::app::runProgram(application);
}
