// The few platform facilities that Qt does not cover as the window design
// names them: fixed Windows folders, COM port names, font fallbacks, and the
// message boxes (with a seam so that tests never block on a dialog).
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLibrary;
class QMessageBox;
class QWidget;

namespace qm::platform {

// Client area of the 759 x 521 window (outer size) less a classic frame.
constexpr int kClientWidth = 751;
constexpr int kClientHeight = 494;

// A font of the window design with fallbacks that render Chinese captions:
// the named face, then "AR PL UMing TW", then any installed CJK face.
QFont designFont(const QString &face, int pixelSize);
// The demo seal's calligraphy face, falling back to "AR PL UKai TW", then any
// installed CJK face.
QFont calligraphyFont(int pixelSize);

// The folder that stands for "C:\" on this system: the drive itself on
// Windows; elsewhere $QMLASER_DRIVE_C, else $WINEPREFIX/drive_c, else
// ~/.wine/drive_c.
QString driveCRoot();
// A fixed Windows path such as "C:\STELLMAR\" mapped onto this system
// (separators become '/'; names keep their spelling).
QString mapFixedPath(const QString &windowsPath);

// The device for a port box text: "COM1".."COM9" name /dev/ttyS0..8 off
// Windows; any other text is used unchanged.
QString serialDeviceName(const QString &portText);

// The folders searched for a library, in order: the program's own folder,
// then the system's library folders (Windows: its system folder; elsewhere
// /usr/local/lib, the folder of Qt's libraries, /usr/lib). All absolute; no
// environment variable adds to them, so the working folder is never searched
// for being the working folder.
QStringList librarySearchFolders();

// Loads a shared library by its base name ("QmParam") from the first of the
// search folders that holds it, always by its full path. Null when none
// loads.
std::unique_ptr<QLibrary> loadLibraryBesideProgram(const QString &baseName);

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

}  // namespace qm::platform
