// The window's side of the platform: the main window's client area,
// centring on the screen, and the message boxes (with a seam so that tests
// never block on a dialog).
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace qm::window {

// Client area of the 759 x 521 window (outer size) less a classic frame.
constexpr int kClientWidth = 751;
constexpr int kClientHeight = 494;

// Places a top-level window in the middle of its screen's free area.
void centreOnScreen(QWidget *window);

// Message boxes. With a hook installed (tests), the hook gets the box instead
// of the screen and the call returns at once.
enum class BoxKind { Information, Error };
using MessageBoxHook = std::function<void(BoxKind kind, const QString &caption, const QString &text)>;
void setMessageBoxHook(MessageBoxHook hook);
// A modal box with one OK button.
void showInformation(QWidget *parent, const QString &caption, const QString &text);
// The box that showInformation shows: wide enough for its caption to show
// whole in the title bar beside the title bar's icon and buttons, however
// short the text (a message box otherwise takes the width of its text).
std::unique_ptr<QMessageBox> makeInformationBox(QWidget *parent, const QString &caption, const QString &text);
// The least width of a box whose title bar shows `caption` whole.
int boxWidthForCaption(const QString &caption);
// The standard error box.
void showError(QWidget *parent, const QString &text);

// A question with Yes and No, No the default. With a hook installed (tests),
// the hook answers instead of the operator.
using QuestionHook = std::function<bool(const QString &text)>;
void setQuestionHook(QuestionHook hook);
bool askYesNo(QWidget *parent, const QString &text);

}  // namespace qm::window
