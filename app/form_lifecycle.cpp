// Construction and destruction of the main window.
#include "app/qmlaserform.h"

#include <QLibrary>
#include <QPlainTextEdit>
#include <QSerialPort>

TQmLaserForm1::TQmLaserForm1(QWidget *parent) : QWidget(parent)
{
    buildControls();
    connectHandlers();
    moveCursor = moveBuffer;
}

TQmLaserForm1::~TQmLaserForm1() = default;

void TQmLaserForm1::addLog(const QString &line)
{
    Memo1->appendPlainText(line);
}

void TQmLaserForm1::loadSettings() {}
void TQmLaserForm1::saveSettings() {}
void TQmLaserForm1::loadEncoderLibrary() {}
void TQmLaserForm1::removeStaleArrivals() {}
bool TQmLaserForm1::encoderReady(const char *) { return false; }
