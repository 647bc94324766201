// The registry export format ("Windows Registry Editor Version 5.00") for
// the values of one key: integers as dword, strings quoted with regedit's
// escapes (\\ and \").
#pragma once

#include <QByteArray>
#include <QString>

#include <variant>
#include <vector>

#include "platform/result.h"

namespace qm::platform {

struct RegValue {
    QString name;  // empty for the key's default value ("@")
    std::variant<qint32, QString> data;
};
using RegValues = std::vector<RegValue>;

// The values of `keyPath` in an export file, in file order. Accepts UTF-8
// (with or without a byte-order mark) and regedit's UTF-16LE, CRLF or LF
// line ends, blank lines, ';' comments, blanks around '=', and an empty file.
// Any other line, another key, another value type, a value before the key
// line or a value named twice fails, naming `fileName` and the line.
Result<RegValues> parseRegFile(const QByteArray &bytes, const QString &keyPath, const QString &fileName);

// The export file of `values` under `keyPath`: UTF-8, LF line ends.
QByteArray formatRegFile(const RegValues &values, const QString &keyPath);

// Whether a name or string can be written to an export file and read back
// (a line break cannot).
bool isRegFileStorable(const QString &text);

// The value of `name` (compared without regard to case), or null.
const RegValue *findRegValue(const RegValues &values, const QString &name);
RegValue *findRegValue(RegValues &values, const QString &name);

}  // namespace qm::platform
