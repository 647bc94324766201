// Construction and destruction of the main window.
#include "app/qmlaserform.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QPlainTextEdit>
#include <QSerialPort>

TQmLaserForm1::TQmLaserForm1(QWidget *parent) : QWidget(parent)
{
    // Order matters: connectHandlers() connects the widgets that buildControls() creates, and
    // loadEncoderLibrary() reports its result through addLog(), which writes to Memo1.
    buildControls();
    connectHandlers();
    moveCursor = moveBuffer;
    loadEncoderLibrary();
}

TQmLaserForm1::~TQmLaserForm1() = default;

void TQmLaserForm1::addLog(const QString &line)
{
    Memo1->appendPlainText(line);
}

void TQmLaserForm1::loadSettings() {}
void TQmLaserForm1::saveSettings() {}
void TQmLaserForm1::loadEncoderLibrary()
{
    // The program's own folder first, never the working folder.
    auto library = std::make_unique<QLibrary>(QCoreApplication::applicationDirPath() + QStringLiteral("/QmParam"));
    // A failed load does not stop the window from opening: it is logged, and the function pointers
    // and encoderLibrary are left untouched.
    if (!library->load()) {
        addLog(QStringLiteral("QmParam.dll Error !!"));
        return;
    }
    // resolve() gives null for a symbol the library lacks, and the results are not tested here;
    // encoderReady() does that before an operation.
    processStartFn = reinterpret_cast<QM_ProcessStartFn>(library->resolve("QM_ProcessStart"));
    processEndFn = reinterpret_cast<QM_ProcessEndFn>(library->resolve("QM_ProcessEnd"));
    groupStartFn = reinterpret_cast<QM_GroupStartFn>(library->resolve("QM_GroupStart"));
    groupEndFn = reinterpret_cast<QM_GroupEndFn>(library->resolve("QM_GroupEnd"));
    moveToFn = reinterpret_cast<QM_MoveToFn>(library->resolve("QM_MoveTo"));
    encoderLibrary = std::move(library);
    addLog(QStringLiteral("QmParam.dll OK."));
}
void TQmLaserForm1::removeStaleArrivals() {}
bool TQmLaserForm1::encoderReady(const char *operation)
{
    // All five entry points must be bound; a single null one logs the skipped operation's name and
    // gives false.
    if (processStartFn && processEndFn && groupStartFn && groupEndFn && moveToFn)
        return true;
    addLog(QStringLiteral("QmParam.dll not bound: %1 skipped").arg(QLatin1String(operation)));
    return false;
}
