// A caption that lines its words up over the controls it names.
#pragma once

#include <QLabel>

namespace qm::window {

// Lines its words up over the controls they name with runs of spaces. Each
// space is a quarter of the em, the width the captions' own face (新細明體)
// gives it, whatever face renders the caption: the fallback faces' half-em
// space would push "mm" onto the next caption.
class SpacedCaption : public QLabel {
public:
    using QLabel::QLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    // Calls `visit(x, advance, word)` for each word, then gives the caption's
    // width.
    template <typename Visit>
    qreal forEachWord(Visit visit) const;
};

}  // namespace qm::window
