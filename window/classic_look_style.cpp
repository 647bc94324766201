/*
 * Adjusts a base Qt style in two places and hands everything else on to QProxyStyle. Tab padding
 * is worked out from the tab bar's captions and its parent's width. Group box geometry comes from
 * subControlRect, which drawComplexControl also calls, so the gap in the frame and the caption
 * text stay in step.
 */
#include "window/classic_look_style.h"

#include <QPainter>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <qdrawutil.h>

#include <algorithm>

namespace qm::window {

void ClassicLookStyle::applyTo(QWidget *widget)
{
    // Building from the style's name gives the proxy a base of its own; passing the style object
    // itself would make the proxy take ownership of it.
    auto *style = new ClassicLookStyle(widget->style()->name());
    // QWidget::setStyle takes no ownership, so the parent is what frees the style.
    style->setParent(widget);
    widget->setStyle(style);
}

int ClassicLookStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric == PM_TabBarTabHSpace)
        return tabPadding(qobject_cast<const QTabBar *>(widget));
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int ClassicLookStyle::tabPadding(const QTabBar *bar)
{
    constexpr int kTabPadding = 12;
    constexpr int kNarrowestPadding = 4;
    const QWidget *pageControl = bar ? bar->parentWidget() : nullptr;
    if (!pageControl || bar->count() == 0)
        return kTabPadding;
    int captions = 0;
    for (int i = 0; i < bar->count(); ++i)
        captions += bar->fontMetrics().size(Qt::TextShowMnemonic, bar->tabText(i)).width();
    // What the captions leave is shared among the tabs: in a width of 329, five captions totalling
    // 280 px get 49 / 5 = 9 px each. Captions wider than the control give a negative share, which
    // becomes 4.
    return std::clamp((pageControl->width() - captions) / bar->count(), kNarrowestPadding, kTabPadding);
}

QRect ClassicLookStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                                       const QWidget *widget) const
{
    if (control != CC_GroupBox)
        return QProxyStyle::subControlRect(control, option, part, widget);
    const int captionHeight = option->fontMetrics.height();
    // The frame starts half a caption down, so its top line runs behind the middle of the text: 6
    // px for a 13 px font.
    const QRect frame = option->rect.adjusted(0, captionHeight / 2, 0, 0);
    switch (part) {
    case SC_GroupBoxFrame:
        return frame;
    case SC_GroupBoxContents:
        return frame.adjusted(2, 2, -2, -2);
    case SC_GroupBoxLabel: {
        const auto *group = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
        // The 4 extra pixels leave 2 on each side of the text, matching the 2 px shift when it is
        // drawn.
        const int width = group ? option->fontMetrics.horizontalAdvance(group->text) + 4 : 0;
        return {option->rect.left() + 6, option->rect.top(), width, captionHeight};
    }
    default:
        return QProxyStyle::subControlRect(control, option, part, widget);
    }
}

void ClassicLookStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                          QPainter *painter, const QWidget *widget) const
{
    const auto *group = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    if (control != CC_GroupBox || !group) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The frame line stops either side of the caption. (None of the
    // window's group boxes is checkable.)
    const QRect caption = subControlRect(control, option, SC_GroupBoxLabel, widget);
    painter->save();
    painter->setClipRegion(QRegion(option->rect).subtracted(caption));
    // An etched line, as classic group boxes draw it.
    qDrawShadeRect(painter, subControlRect(control, option, SC_GroupBoxFrame, widget), group->palette, true);
    // The clip excludes the caption's rectangle, so it must be lifted before the text is drawn
    // there.
    painter->restore();
    drawItemText(painter, caption.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, group->palette,
                 group->state & State_Enabled, group->text, QPalette::WindowText);
}

}  // namespace qm::window
