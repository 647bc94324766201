/*
 * Compares the settings and origin of two job starts and turns each difference into a record that
 * reads one way for the operator and another for the log. Settings the table knows are compared
 * first and in its order, then keys found only in the journals, and the origin last, if nothing
 * else differed. Each difference is formatted in one place, which keeps the shown and the raw
 * values side by side.
 */
#include "journal/setting_changes.h"

#include <QJsonValue>

#include "journal/job_setting_table.h"
#include "platform/number_text.h"

namespace qm::journal {
namespace {

using Shown = SettingShown;

QString wordAt(const QStringList &words, const QJsonValue &value)
{
    // A value that is no whole number gives -1 and, like an index past the list, is shown as a
    // number: with three words, 1 gives the second word and 5 gives "5".
    const int index = value.toInt(-1);
    return index >= 0 && index < words.size() ? words[index] : QString::number(value.toDouble());
}

QString shownValue(const QJsonValue &value, Shown shown, const SettingWords &words)
{
    // A key that one job lacks reads as undefined, so that side shows a dash instead of a zero.
    if (value.isUndefined() || value.isNull())
        return QStringLiteral("—");
    switch (shown) {
    case Shown::Integer:
        return QString::number(value.toInteger());
    case Shown::Millimetres:
        return platform::formatFixed2(value.toDouble());
    case Shown::YesNo:
        return QString::fromUtf8(value.toBool() ? "是" : "否");
    case Shown::CarvingMode:
        return wordAt(words.carvingModes, value);
    case Shown::JigPoint:
        return wordAt(words.jigPoints, value);
    }
    return value.toVariant().toString();
}

// Two values that read the same at two decimals are told apart in full.
void addChange(std::vector<SettingChange> &changes, const QString &key, const QString &caption, const QJsonValue &was,
               const QJsonValue &now, Shown shown, const SettingWords &words)
{
    const auto raw = [](const QJsonValue &value) {
        return value.isUndefined() ? QStringLiteral("-") : value.toVariant().toString();
    };
    SettingChange change{key, caption, shownValue(was, shown, words), shownValue(now, shown, words), raw(was),
                         raw(now)};
    // For example, 104.001 and 104.004 both read "104.00" and are rewritten as "104.001" and
    // "104.004"; the raw values stay as they are.
    if (change.was == change.now && was.isDouble() && now.isDouble()) {
        change.was = QString::number(was.toDouble(), 'g', 12);
        change.now = QString::number(now.toDouble(), 'g', 12);
    }
    changes.push_back(change);
}

}  // namespace

QString SettingChange::text() const
{
    // One call with all three arguments, so a "%1" inside a caption or value is not itself
    // replaced.
    return QStringLiteral("%1 %2 → %3").arg(caption, was, now);
}

QString SettingChange::logText() const
{
    return QStringLiteral("%1 %2 -> %3").arg(key, wasRaw, nowRaw);
}

std::vector<SettingChange> settingChanges(const JobStart &was, const JobStart &now, const SettingWords &words)
{
    std::vector<SettingChange> changes;
    QStringList keys = was.settings.keys() + now.settings.keys();
    // A key that both jobs hold is in the joined list twice and would be reported twice by the
    // second loop.
    keys.removeDuplicates();
    // A setting that only one of the jobs has is a change too (a build that
    // keeps another setting, a journal written by hand); but one that a
    // change of the carving mode brings or takes is named by that change.
    const QString mode = QStringLiteral("gradeMode");
    const bool modeChanged = was.settings.contains(mode) && now.settings.contains(mode) &&
                             was.settings[mode] != now.settings[mode];
    const auto differs = [&](const QString &key) {
        if (was.settings.contains(key) != now.settings.contains(key))
            return !modeChanged;
        // A key in neither job compares undefined with undefined, so a table entry that both lack
        // is no change.
        return was.settings[key] != now.settings[key];
    };
    for (const JobSettingDescription &setting : jobSettingTable()) {
        const QString key = QLatin1String(setting.key);
        // What is left after this loop are the keys the table does not describe.
        keys.removeAll(key);
        if (!differs(key))
            continue;
        const QString caption = setting.caption ? QString::fromUtf8(setting.caption) : words.captions.value(key, key);
        addChange(changes, key, caption, was.settings[key], now.settings[key], setting.shown, words);
    }
    for (const QString &key : std::as_const(keys)) {  // a setting of a later build, by its name
        if (differs(key))
            addChange(changes, key, key, was.settings[key], now.settings[key], Shown::Integer, words);
    }
    // Any changed setting keeps the origin unnamed. The test comes once, before both axes, so a
    // changed X does not hide a changed Y.
    if (changes.empty()) {
        if (was.originXmm != now.originXmm)
            addChange(changes, QStringLiteral("originX"), QString::fromUtf8("印章原點 X"), was.originXmm,
                      now.originXmm, Shown::Millimetres, words);
        if (was.originYmm != now.originYmm)
            addChange(changes, QStringLiteral("originY"), QString::fromUtf8("印章原點 Y"), was.originYmm,
                      now.originYmm, Shown::Millimetres, words);
    }
    return changes;
}

}  // namespace qm::journal
