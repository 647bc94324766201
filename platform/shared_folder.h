// The PC's data folder is shared by every account that runs the program on
// the PC. Whoever made a file there first, the next account must be able to
// read it, write it and remove it: a lock left by a program that was killed,
// the job journal.
#pragma once

#include <QString>

#include "platform/result.h"

class QFile;

namespace qm::platform {

// Makes `folder` and its missing parents. The folders made here are opened to
// the PC's other accounts as the installer opens the one it makes: on Windows
// to the Users group (modify rights, passed on to everything made in them
// later); elsewhere to the group of the folder above, when that group may
// write there. Folders that exist already are left as they are. A failure
// names the folder and gives the system's reason.
Outcome makeSharedFolder(const QString &folder);
// One folder of those, its parent there: made and opened as above. Succeeds
// when it was made or was there already; a failure is the system's reason.
Outcome makeOneSharedFolder(const QString &folder);

// Unix: when the folder that holds `path` is group-writable, the file (or
// folder) `path` becomes readable and writable by that folder's group and
// takes the group (a setgid folder gives it at creation already), whatever
// the umask of the account that made it. Best effort, for a file this
// account has just made. Nothing elsewhere: on Windows a file takes what its
// folder passes on.
void shareWithFolderGroup(const QString &path);

// Opens `file` (its name set) for appending, making it when missing, never
// through a symbolic link put in its place: in a folder that other accounts
// may write, such a link would lead this account's writes into any file of
// its own. False with errno (or the file's error) saying why. Windows: a
// plain open (making a link there takes a right that users lack).
bool openSharedFileForAppend(QFile &file);

// While it lives, the files that this process makes in a group-writable
// `folder` are made readable and writable by the group in the step that makes
// them: the umask loses its group bits. For files made by code that sets no
// mode of its own (QLockFile). The umask belongs to the whole process: only
// where no other thread makes files. Nothing on Windows.
class GroupFilesScope {
public:
    explicit GroupFilesScope(const QString &folder);
    ~GroupFilesScope();
    GroupFilesScope(const GroupFilesScope &) = delete;
    GroupFilesScope &operator=(const GroupFilesScope &) = delete;

private:
    int previousUmask_ = -1;
};

}  // namespace qm::platform
