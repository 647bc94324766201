#include "window/program.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <exception>

#include "window/message_boxes.h"
#include "window/main_window.h"
#include "window/window_dump.h"
#include "platform/platform.h"
#include "platform/single_run.h"

namespace qm::window {

namespace {

// How long a second start waits for the running program to show its window.
constexpr int kShowAnswerWaitMs = 3000;

// Where nobody is at the screen to answer a box (the program's own tests,
// started headless), QMLASER_BOXES_TO_STDERR makes every message box a line
// on standard error instead.
void sendBoxesToStandardErrorIfAsked()
{
    if (qEnvironmentVariableIsEmpty("QMLASER_BOXES_TO_STDERR"))
        return;
    setMessageBoxHook([](BoxKind, const QString &caption, const QString &text) {
        const QByteArray line = (caption.isEmpty() ? text : caption + QStringLiteral(": ") + text).toUtf8();
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    });
}

}  // namespace

int runProgram(QApplication &application)
{
    // The text of the task-bar button.
    application.setApplicationName(QString::fromUtf8("石泉松月雷射雕刻機小精靈"));
    sendBoxesToStandardErrorIfAsked();
    // Before anything is read or written: a second start touches nothing.
    using platform::SingleRun;
    SingleRun singleRun(platform::pcDataFolder());
    switch (singleRun.claim()) {
    case SingleRun::Claim::Ours:
        break;
    case SingleRun::Claim::HeldByAnother:
        if (!singleRun.askRunningToShow(kShowAnswerWaitMs))
            showError(nullptr, QString::fromUtf8("石泉松月雷射雕刻機小精靈已在這台電腦上執行（可能在另一個使用者帳戶中）。"
                                                 "同一台電腦一次只能執行一個。"));
        return 0;
    case SingleRun::Claim::Unavailable:
        // A second program beside this one would sweep the same arrivals and
        // drive the same machine, and the journal that lives beside the lock
        // could not be written either: the program does not start.
        showError(nullptr, QString::fromUtf8("石泉松月雷射雕刻機小精靈無法啟動：無法確認這台電腦上沒有另一個在執行"
                                             "（%1）。請電腦的管理者讓使用本程式的帳戶都能讀寫這個資料夾與其中的檔案，再開啟程式。")
                               .arg(singleRun.error()));
        return 1;
    }
    try {
        TQmLaserForm1 QmLaserForm1;
        singleRun.answerShowRequests([&QmLaserForm1] {
            QmLaserForm1.addLog(QString::fromUtf8("程式再次啟動：顯示已執行的視窗"));
            QmLaserForm1.showNormal();
            QmLaserForm1.raise();
            QmLaserForm1.activateWindow();
        });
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

}  // namespace qm::window
