/*
 * Turns the live widget tree of a window into plain text and saves it when the environment names a
 * file. describeWindow writes the frame, then the window itself, then its descendants; each
 * widget's line joins its geometry and font with the results of textOf and stateOf. The helpers
 * only read the widgets, so the text reflects layout and visibility at the moment of the call.
 */
#include "window/window_dump.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace qm::window {

namespace {

QString textOf(const QWidget &widget)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(&widget))
        return label->text();
    if (const auto *edit = qobject_cast<const QLineEdit *>(&widget))
        return edit->text();
    if (const auto *box = qobject_cast<const QGroupBox *>(&widget))
        return box->title();
    if (const auto *combo = qobject_cast<const QComboBox *>(&widget))
        return combo->currentText();
    // Any other kind still gets its line, with an empty text.
    return {};
}

// The width that `widget` gives its caption, and whether the caption needs
// more: a caption cut short on one system's fonts and another's not.
std::optional<int> captionRoom(const QWidget &widget)
{
    const QStyle *style = widget.style();
    // A radio button 120 pixels wide, with a 13 pixel indicator and 6 pixels of spacing, leaves
    // 101 for its caption.
    if (qobject_cast<const QRadioButton *>(&widget))
        return widget.width() - style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, &widget) -
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, &widget);
    if (qobject_cast<const QCheckBox *>(&widget))
        return widget.width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &widget) -
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &widget);
    if (qobject_cast<const QPushButton *>(&widget))
        return widget.width() - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &widget);
    if (qobject_cast<const QLabel *>(&widget))
        return widget.width();
    if (qobject_cast<const QGroupBox *>(&widget))
        return widget.width() - 12;
    return std::nullopt;
}

// The widest line decides: a caption with lines of 40 and 55 pixels needs 55, which fits a room of
// 55 and is cut at 54. Kinds without a room are never reported as cut.
bool captionIsCut(const QWidget &widget)
{
    const std::optional<int> room = captionRoom(widget);
    if (!room)
        return false;
    int needed = 0;
    // An ampersand that marks a shortcut letter is not drawn, so it must not count towards the
    // width.
    for (const QString &line : textOf(widget).remove(QLatin1Char('&')).split(QLatin1Char('\n')))
        needed = std::max(needed, widget.fontMetrics().horizontalAdvance(line));
    return needed > *room;
}

QString stateOf(const QWidget &widget)
{
    QStringList state;
    // isVisible() needs the ancestors shown too, so a control in a window not yet shown reads as
    // hidden.
    state << (widget.isVisible() ? QStringLiteral("visible") : QStringLiteral("hidden"));
    state << (widget.isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget); button && button->isCheckable())
        state << (button->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked"));
    if (widget.isVisible() && captionIsCut(widget))
        state << QStringLiteral("caption-cut");
    return state.join(QLatin1Char(' '));
}

// A font set in pixels has no point size, and the other way round.
QString fontSize(const QFont &font)
{
    return font.pixelSize() > 0 ? QStringLiteral("%1px").arg(font.pixelSize())
                                : QStringLiteral("%1pt").arg(font.pointSizeF());
}

QString describeWidget(const QWidget &widget)
{
    // Relative to the parent widget, and for a top-level window without its frame, which
    // describeWindow reports separately.
    const QRect at = widget.geometry();
    const QWidget *parent = widget.parentWidget();
    // State and text go in last and in one call, so a percent marker inside a caption is not taken
    // for a placeholder.
    return QStringLiteral("%1 %2 parent=%3 geometry=%4,%5,%6,%7 font=\"%8\",%9 %10 text=\"%11\"")
        .arg(QString::fromLatin1(widget.metaObject()->className()), widget.objectName(),
             parent ? parent->objectName() : QStringLiteral("-"))
        .arg(at.x())
        .arg(at.y())
        .arg(at.width())
        .arg(at.height())
        .arg(widget.font().family(), fontSize(widget.font()))
        .arg(stateOf(widget), textOf(widget));
}

// A tab bar's tabs fit when the bar is as wide as its tabs want and it shows
// no scroll buttons (which it does when they do not fit).
QString describeTabBar(const QTabBar &bar)
{
    int scrollButtons = 0;
    // The scroll arrows are direct children of the bar and exist even while hidden, so only the
    // visible ones count.
    for (const QToolButton *button : bar.findChildren<const QToolButton *>(Qt::FindDirectChildrenOnly))
        scrollButtons += button->isVisible() ? 1 : 0;
    const int wanted = bar.sizeHint().width();
    // Both tests must pass: a bar 280 pixels wide whose tabs want 300 gives fits=no even with no
    // scroll button showing.
    QString line = QStringLiteral("tabbar %1 width=%2 wanted=%3 scroll-buttons=%4 fits=%5")
                       .arg(bar.parentWidget() ? bar.parentWidget()->objectName() : QString())
                       .arg(bar.width())
                       .arg(wanted)
                       .arg(scrollButtons)
                       .arg(wanted <= bar.width() && scrollButtons == 0 ? QStringLiteral("yes") : QStringLiteral("no"));
    for (int i = 0; i < bar.count(); ++i) {
        const QRect tab = bar.tabRect(i);
        line += QStringLiteral("\ntab %1 \"%2\" x=%3 width=%4").arg(i).arg(bar.tabText(i)).arg(tab.x()).arg(tab.width());
    }
    return line;
}

}  // namespace

QString describeWindow(const QWidget &window)
{
    QStringList lines;
    const QRect frame = window.frameGeometry();
    lines << QStringLiteral("window frame=%1,%2,%3,%4 device-pixel-ratio=%5")
                 .arg(frame.x())
                 .arg(frame.y())
                 .arg(frame.width())
                 .arg(frame.height())
                 .arg(window.devicePixelRatioF());
    lines << describeWidget(window);
    // The search is recursive, so controls nested in group boxes are listed too, as are inner
    // parts such as the line edit of an editable combo box.
    for (const QWidget *widget : window.findChildren<const QWidget *>()) {
        lines << describeWidget(*widget);
        if (const auto *bar = qobject_cast<const QTabBar *>(widget))
            lines << describeTabBar(*bar);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void writeWindowDumpIfAsked(const QWidget &window)
{
    const QString path = qEnvironmentVariable("QMLASER_WINDOW_DUMP");
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file that commit() moves into place, so a reader finds the
    // earlier dump or the complete new one; without commit() the named file would stay as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(describeWindow(window).toUtf8());
        file.commit();
    }
}

}  // namespace qm::window
