// The few platform facilities that Qt does not cover as the program needs
// them: fixed Windows folders, the PC's data folder, COM port names, font
// fallbacks and library loading. Widget-free: the message boxes are in
// window/message_boxes.h.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>

class QLibrary;

namespace qm::platform {

// A font of the window's controls with fallbacks that render Chinese captions:
// the named face, then "AR PL UMing TW", then any installed CJK face.
QFont controlFont(const QString &face, int pixelSize);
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
// A path as the operator reads it in a box or the log: the system's own
// separators.
QString shownPath(const QString &path);

// The PC's own data folder, shared by every user of the PC, as the input
// folders and the machine are: the job journal and the lock that keeps the
// program to one run a PC live there. On Windows the common application
// data folder (%ProgramData%) with "\Velquist\QmLaser", which the installer,
// or else the program that makes it, opens to the PC's users; elsewhere the
// same folder of the mapped drive C:
// (<driveCRoot()>/ProgramData/Velquist/QmLaser). Where several accounts of
// one Linux PC run the program, QMLASER_DRIVE_C names one folder that their
// group can write, and what the program makes there is the group's
// (platform/shared_folder.h).
QString pcDataFolder();

// The device for a port box text: "COM1".."COM9" name /dev/ttyS0..8 off
// Windows; any other text is used unchanged.
QString serialDeviceName(const QString &portText);

// The name of the account the program runs as.
QString loginName();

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

}  // namespace qm::platform
