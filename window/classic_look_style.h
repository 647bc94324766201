// The classic look where the controls' places depend on it.
#pragma once

#include <QProxyStyle>

class QTabBar;

namespace qm::window {

// Narrow tab padding, so that the page control's five captions fit its width
// without scroll buttons on every system's fonts, and group boxes whose
// caption sits in the top line of the frame, so that controls placed 16 px
// down stand clear inside.
class ClassicLookStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // Gives `widget` its own instance, owned by the widget.
    static void applyTo(QWidget *widget);

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override;

    // 12 px around a caption, narrowed where the system's face draws the
    // captions wider (the face Windows falls back to for 新細明體 is a pixel
    // wider a character), so that every tab fits the page control's width.
    static int tabPadding(const QTabBar *bar);

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                         const QWidget *widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override;
};

}  // namespace qm::window
