// What the operating system says of files beyond what Qt's file classes
// tell: whether a write has reached the disk, and the names Qt cannot
// carry.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace qm::platform {

// Pushes the open file's data through the system's cache onto the disk.
bool syncFileToDisk(QFile &file);

// A new or renamed file survives a power loss only once its folder entry is
// on the disk too (POSIX; Windows keeps the entry with the file). Best
// effort: some file systems cannot sync a folder.
void syncFolderEntry(const QString &folder);

// The names, as the system's bytes, of the plain files (not links) of
// `folder` whose names do not survive the trip into a QString and back,
// so that Qt cannot open them by name. Unix only; Windows names always
// survive it, and the list is empty there.
QList<QByteArray> undecodableFileNames(const QString &folder);

}  // namespace qm::platform
