// Construction and destruction of the main window, the log, the binding of
// the encoder library and the sweep of stale arrivals.
#include "window/main_window.h"

#include <QLabel>
#include <QLibrary>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>

#include <stdexcept>

#include "platform/platform.h"
#include "panel/file_sweep.h"
#include "port/machine_port.h"
#include "panel/input_folders.h"

TQmLaserForm1::TQmLaserForm1(QWidget *parent) : QWidget(parent)
{
    buildControls();
    connectHandlers();
    moveCursor = moveBuffer;
    jobJournal.setFormerFile(qm::journal::formerJournalPath());

    Memo1->hide();
    Image1->show();
    {
        const QSignalBlocker quiet(PageControl1);  // not a page change by the operator
        PageControl1->setCurrentWidget(TabSheet1);
    }
    loadEncoderLibrary();
    // A store that cannot be read ends start-up here, and the window is never
    // shown. A constructor has no value to give back: its failure is thrown,
    // with the store's words, for the program's start to show.
    auto unloadOnFailure = qScopeGuard([this] { unloadEncoderLibrary(); });
    if (const qm::platform::Outcome loaded = loadSettings(); !loaded.ok())
        throw std::runtime_error(loaded.error.toStdString());
    drawDemoSeal();
    updateOrigin();
    unloadOnFailure.dismiss();
    removeStaleArrivals();
    reportJobCutShort();
    Timer1->start();
}

TQmLaserForm1::~TQmLaserForm1()
{
    Timer1->stop();  // no tick may run while the window is taken down
    // Taking the controls down moves the focus, and a line edit that loses it
    // reports its editing finished: no handler may run once this part of the
    // window is gone.
    for (QObject *control : findChildren<QObject *>())
        control->disconnect(this);
    settingsDirty = true;
    saveSettingsOrReport();
    stopBurnPreviews();  // a preview build may be calling into the encoder library
    unloadEncoderLibrary();
}

namespace {

// The log's lines also go to Qt's message log when this category is on
// (QT_LOGGING_RULES="qmlaser.log.info=true"), so that an integrator can
// follow a program that stands beside the machine without opening its window.
Q_LOGGING_CATEGORY(logLines, "qmlaser.log", QtWarningMsg)

}  // namespace

void TQmLaserForm1::addLog(const QString &line)
{
    Memo1->appendPlainText(line);
    qCInfo(logLines).noquote() << line;
}

void TQmLaserForm1::loadEncoderLibrary()
{
    encoderLibrary = qm::platform::loadLibraryBesideProgram(QStringLiteral("QmParam"));
    if (!encoderLibrary) {
        addLog(QStringLiteral("QmParam.dll Error !!"));
        return;
    }
    // A name the library lacks leaves its entry point null; encoderReady
    // keeps every operation from calling through it.
    processStartFn = reinterpret_cast<QM_ProcessStartFn>(encoderLibrary->resolve("QM_ProcessStart"));
    processEndFn = reinterpret_cast<QM_ProcessEndFn>(encoderLibrary->resolve("QM_ProcessEnd"));
    groupStartFn = reinterpret_cast<QM_GroupStartFn>(encoderLibrary->resolve("QM_GroupStart"));
    groupEndFn = reinterpret_cast<QM_GroupEndFn>(encoderLibrary->resolve("QM_GroupEnd"));
    moveToFn = reinterpret_cast<QM_MoveToFn>(encoderLibrary->resolve("QM_MoveTo"));
    addLog(QStringLiteral("QmParam.dll OK."));
}

void TQmLaserForm1::unloadEncoderLibrary()
{
    processStartFn = nullptr;
    processEndFn = nullptr;
    groupStartFn = nullptr;
    groupEndFn = nullptr;
    moveToFn = nullptr;
    if (encoderLibrary)
        encoderLibrary->unload();
    encoderLibrary.reset();
}

bool TQmLaserForm1::encoderReady(const char *operation)
{
    if (processStartFn && processEndFn && groupStartFn && groupEndFn && moveToFn)
        return true;
    addLog(QString::fromUtf8("QmParam.dll 未載入：略過%1").arg(QString::fromUtf8(operation)));
    return false;
}

void TQmLaserForm1::removeStaleArrivals()
{
    // Arrivals that nothing handled before the program started are discarded,
    // not imported; but the image of a seal whose job did not end whole goes
    // into the queue, or stays where it is. Without the journal any arrival
    // may be such a seal: then none goes.
    if (!readJournalAtStart())
        return;
    const QStringList kept = queueArrivalsOfOpenJobs();
    const auto removeUnlessKept = [&kept](const QString &path) {
        return kept.contains(path) ? qm::platform::Outcome() : qm::panel::removeFile(path);
    };
    const QString folder = qm::platform::mapFixedPath(qm::panel::kArrivalFolder);
    for (const QString &line : qm::panel::removeMatchingFiles(folder, qm::panel::kArrivalPattern, removeUnlessKept))
        addLog(line);
}
