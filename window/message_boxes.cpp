#include "window/message_boxes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace qm::window {
namespace {

MessageBoxHook &messageBoxHook()
{
    static MessageBoxHook hook;
    return hook;
}

}  // namespace

void centreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void setMessageBoxHook(MessageBoxHook hook)
{
    messageBoxHook() = std::move(hook);
}

void showInformation(QWidget *parent, const QString &caption, const QString &text)
{
    if (messageBoxHook()) {
        messageBoxHook()(BoxKind::Information, caption, text);
        return;
    }
    makeInformationBox(parent, caption, text)->exec();
}

int boxWidthForCaption(const QString &caption)
{
    // The title bar's font is the window system's; a bold face of the
    // application's font at its title size stands in for it, with a fifth
    // more for faces wider still. Beside the caption sit the window icon and
    // up to three buttons, each about a title bar high.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    const int captionWidth = metrics.horizontalAdvance(caption) * 6 / 5;
    const int buttonSide = std::max(metrics.height() + 10, 24);
    return captionWidth + 4 * buttonSide + 2 * metrics.averageCharWidth() + 16;
}

std::unique_ptr<QMessageBox> makeInformationBox(QWidget *parent, const QString &caption, const QString &text)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    // A message box sizes itself from its layout's minimum: a spacer across
    // the whole grid holds it at the caption's width.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addItem(new QSpacerItem(boxWidthForCaption(caption), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

void showError(QWidget *parent, const QString &text)
{
    if (messageBoxHook()) {
        messageBoxHook()(BoxKind::Error, QString(), text);
        return;
    }
    QMessageBox::critical(parent, QString(), text);
}

namespace {

QuestionHook &questionHook()
{
    static QuestionHook hook;
    return hook;
}

}  // namespace

void setQuestionHook(QuestionHook hook)
{
    questionHook() = std::move(hook);
}

bool askYesNo(QWidget *parent, const QString &text)
{
    if (questionHook())
        return questionHook()(text);
    return QMessageBox::question(parent, QString(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

}  // namespace qm::window
