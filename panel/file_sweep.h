// Deleting the files of a folder that match a pattern, going on past the
// ones that cannot be deleted.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "platform/result.h"

namespace qm::panel {

// Deletes one file, or says why it could not.
using FileRemover = std::function<platform::Outcome(const QString &path)>;
platform::Outcome removeFile(const QString &path);

// Deletes every plain file of `folder` whose name matches the wildcard
// `pattern` without regard to case. A file that cannot be deleted is left
// and the sweep goes on; the result has one log line for each such file.
QStringList removeMatchingFiles(const QString &folder, const QString &pattern,
                                const FileRemover &remove = removeFile);

}  // namespace qm::panel
