/*
 * Converts between the text of a .reg file and a list of named values, for files that hold a
 * single key with only string and dword values. Reading decodes the bytes, then goes line by line
 * through a small state machine: header, key line, values. Each value line is taken apart by a
 * LineReader, and the first fault ends the parse with the file name and line number. Writing is
 * the reverse, with escapes and digits chosen so that parseRegFile reads back the same values,
 * provided the texts pass isRegFileStorable. Names are compared without regard to case throughout.
 */
#include "platform/reg_file.h"

#include <QStringDecoder>
#include <QStringList>

#include <charconv>
#include <optional>

namespace qm::platform {
namespace {

const QLatin1StringView kHeader("Windows Registry Editor Version 5.00");
const QLatin1StringView kDwordPrefix("dword:");

// Reads one line of the file; on failure says what is wrong with it.
class LineReader {
public:
    explicit LineReader(const QString &line) : line_(line) {}

    bool atEnd() const { return pos_ >= line_.size(); }
    // Gives a null QChar at the end of the line, so callers can compare the result without testing
    // atEnd() first.
    QChar peek() const { return atEnd() ? QChar() : line_[pos_]; }
    void skipBlanks()
    {
        while (!atEnd() && (peek() == QLatin1Char(' ') || peek() == QLatin1Char('\t')))
            ++pos_;
    }
    // Moves the cursor only on a match, so a failed try leaves it in place for the next
    // alternative; takeWord() does the same.
    bool take(QChar expected)
    {
        if (peek() != expected)
            return false;
        ++pos_;
        return true;
    }
    bool takeWord(QLatin1StringView word)
    {
        if (!QStringView(line_).mid(pos_).startsWith(word, Qt::CaseInsensitive))
            return false;
        pos_ += word.size();
        return true;
    }
    QString rest() const { return line_.mid(pos_); }

    // The quoted string at the cursor with regedit's escapes, or what is
    // wrong with it.
    Result<QString> quoted()
    {
        if (!take(QLatin1Char('"')))
            return {.error = QString::fromUtf8("應為加上引號的名稱或字串")};
        QString text;
        while (!atEnd()) {
            const QChar c = line_[pos_++];
            if (c == QLatin1Char('"'))
                return {.value = text};
            if (c == QLatin1Char('\\')) {
                // Only the two escapes that quote() writes are accepted. A backslash that ends the
                // line also fails here, because peek() then gives a null character.
                const QChar escaped = peek();
                if (escaped != QLatin1Char('\\') && escaped != QLatin1Char('"'))
                    return {.error = QString::fromUtf8("無法辨識的跳脫字元 \\%1").arg(escaped)};
                ++pos_;
                text.append(escaped);
                continue;
            }
            text.append(c);
        }
        return {.error = QString::fromUtf8("缺少結尾的引號")};
    }

private:
    QString line_;
    qsizetype pos_ = 0;
};

Result<QString> decode(const QByteArray &bytes, const QString &fileName)
{
    // The mark FF FE selects UTF-16 little-endian, the form regedit saves; anything else must be
    // valid UTF-8, which is what formatRegFile writes.
    const bool utf16 = bytes.startsWith("\xFF\xFE");
    QStringDecoder decoder(utf16 ? QStringConverter::Utf16LE : QStringConverter::Utf8);
    QString text = decoder.decode(utf16 ? bytes.mid(2) : bytes);
    if (decoder.hasError())
        return {.error = QString::fromUtf8("設定檔 %1：不是 %2 文字").arg(fileName, utf16 ? "UTF-16" : "UTF-8")};
    // A mark left at the front would make the first line differ from the header, and trimming does
    // not remove it.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return {.value = text};
}

// 1 to 8 hexadecimal digits as a dword; nothing for any other text.
std::optional<qint32> parseHex32(const QString &digits)
{
    // Eight digits are exactly 32 bits, so with this limit the conversion below cannot overflow.
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    // Characters outside Latin-1 turn into a replacement that is no hexadecimal digit, so they are
    // refused below.
    const QByteArray latin = digits.toLatin1();
    const char *const end = latin.constData() + latin.size();
    quint32 data = 0;
    // Digits only: no sign, no "0x", no blanks.
    const auto [stop, status] = std::from_chars(latin.constData(), end, data, 16);
    if (status != std::errc() || stop != end)
        return std::nullopt;
    // The bits are kept and the sign follows from them: "a" gives 10 and "ffffffff" gives -1.
    return static_cast<qint32>(data);
}

// One value line, or what is wrong with it.
Result<RegValue> parseValueLine(const QString &line)
{
    LineReader reader(line);
    RegValue value;
    // "@" stands for the key's default value, which is held under the empty name; formatRegFile
    // turns that name back into "@".
    if (!reader.take(QLatin1Char('@'))) {
        const Result<QString> name = reader.quoted();
        if (!name.ok())
            return {.error = name.error};
        value.name = name.value;
    }
    reader.skipBlanks();
    if (!reader.take(QLatin1Char('=')))
        return {.error = QString::fromUtf8("值的名稱後面應為 '='")};
    reader.skipBlanks();
    if (reader.peek() == QLatin1Char('"')) {
        const Result<QString> text = reader.quoted();
        if (!text.ok())
            return {.error = text.error};
        // Blanks may follow the string but nothing else, not even a comment.
        reader.skipBlanks();
        if (!reader.atEnd())
            return {.error = QString::fromUtf8("字串後面有多餘的文字")};
        value.data = text.value;
        return {.value = value};
    }
    if (reader.takeWord(kDwordPrefix)) {
        const std::optional<qint32> number = parseHex32(reader.rest().trimmed());
        if (!number)
            return {.error = QString::fromUtf8("dword 須為 1 到 8 位十六進位數字")};
        value.data = *number;
        return {.value = value};
    }
    return {.error = QString::fromUtf8("不支援的值 \"%1\"（這裡只存字串和 dword）").arg(reader.rest())};
}

QString quote(const QString &text)
{
    QString escaped = text;
    // Backslashes go first; in the other order the backslash put before a quote would itself be
    // doubled, and the quote would end the string early on reading.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

}  // namespace

Result<RegValues> parseRegFile(const QByteArray &bytes, const QString &keyPath, const QString &fileName)
{
    const Result<QString> text = decode(bytes, fileName);
    if (!text.ok())
        return {.error = text.error};
    const QStringList lines = text.value.split(QLatin1Char('\n'));
    RegValues values;
    bool headerSeen = false;
    bool inKey = false;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        // Trimming comes before the tests, so indented comments and key lines are recognised too.
        const QString line = lines[index].trimmed();  // also drops the CR of CRLF
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        const auto fail = [&](const QString &reason) -> Result<RegValues> {
            return {.error = QString::fromUtf8("設定檔 %1 第 %2 行：%3").arg(fileName).arg(index + 1).arg(reason)};
        };
        if (!headerSeen) {
            // The header must match in case as well, unlike the key path and the value names.
            if (line != kHeader)
                return fail(QString::fromUtf8("應為 \"%1\"").arg(kHeader));
            headerSeen = true;
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return fail(QString::fromUtf8("機碼行須以 ']' 結尾"));
            // The brackets are cut off before comparing. The same key line may occur again; a
            // different key is an error.
            if (line.mid(1, line.size() - 2).compare(keyPath, Qt::CaseInsensitive) != 0)
                return fail(QString::fromUtf8("這個檔案只能有機碼 [%1]").arg(keyPath));
            inKey = true;
            continue;
        }
        if (!inKey)
            return fail(QString::fromUtf8("值出現在機碼行 [%1] 之前").arg(keyPath));
        Result<RegValue> value = parseValueLine(line);
        if (!value.ok())
            return fail(value.error);
        // "Speed" and "SPEED" count as the same name, so findRegValue never has to choose between
        // two entries.
        if (findRegValue(values, value.value.name))
            return fail(QString::fromUtf8("值 \"%1\" 出現兩次").arg(value.value.name));
        values.push_back(std::move(value.value));
    }
    // Text that ends before the header or the key line, even an empty file, also arrives here and
    // gives an empty list without an error.
    return {.value = std::move(values)};
}

QByteArray formatRegFile(const RegValues &values, const QString &keyPath)
{
    QString text = kHeader + QLatin1String("\n\n[") + keyPath + QLatin1String("]\n");
    for (const RegValue &value : values) {
        text += value.name.isEmpty() ? QStringLiteral("@") : quote(value.name);
        text += QLatin1Char('=');
        // The cast to unsigned with eight padded digits mirrors parseHex32: 10 is written as
        // dword:0000000a and -1 as dword:ffffffff.
        if (const auto *number = std::get_if<qint32>(&value.data))
            text += kDwordPrefix + QStringLiteral("%1").arg(static_cast<quint32>(*number), 8, 16, QLatin1Char('0'));
        else
            text += quote(std::get<QString>(value.data));
        text += QLatin1Char('\n');
    }
    text += QLatin1Char('\n');
    return text.toUtf8();
}

// A line break has no escape in quote(), so it would split a value over two lines that
// parseRegFile refuses. formatRegFile does not check this; ask here first, for names as well as
// texts.
bool isRegFileStorable(const QString &text)
{
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
}

// The result points into `values` and is null when the name is absent, so it must not outlive the
// list.
const RegValue *findRegValue(const RegValues &values, const QString &name)
{
    for (const RegValue &value : values) {
        if (value.name.compare(name, Qt::CaseInsensitive) == 0)
            return &value;
    }
    return nullptr;
}

RegValue *findRegValue(RegValues &values, const QString &name)
{
    // Casting const away is sound because `values` itself came in as non-const.
    return const_cast<RegValue *>(findRegValue(std::as_const(values), name));
}

}  // namespace qm::platform
