// The question of 續刻: from which row a seal goes on, with the burn preview
// showing the rows already sent apart from those to come, and the bytes and
// time left. A seam answers it in tests, so that none blocks on it.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QSpinBox;
class QWidget;

namespace qm::window {

struct ResumeQuestion {
    QString subject;       // the seal, as the operator knows it
    QString howFar;        // how far its job went (howFarText)
    int proposedRow = 0;   // raster row, from 0
    int totalRows = 0;     // raster rows of the whole job
    QImage preview;        // the whole job's burn preview, its raster framed by one pixel
    std::function<uint64_t(int row)> bytesFrom;  // bytes of the job sent from that row on
};

// The dialog: the question, the preview, the row (counted from 1, as the
// operator counts), and what is left. Shown by askResumeRow; tests grab it.
class ResumeDialog : public QDialog {
public:
    ResumeDialog(QWidget *parent, ResumeQuestion question);
    int row() const;  // the raster row chosen, from 0
    void setRow(int row);

private:
    void showRow(int row);

    ResumeQuestion question_;
    QSpinBox *rowBox_ = nullptr;
    QLabel *picture_ = nullptr;
    QLabel *left_ = nullptr;
};

// With a hook installed (tests), the hook answers instead of the operator.
using ResumeRowHook = std::function<std::optional<int>(const ResumeQuestion &question)>;
void setResumeRowHook(ResumeRowHook hook);

// The raster row to go on from, or nothing when the operator cancels.
std::optional<int> askResumeRow(QWidget *parent, const ResumeQuestion &question);

}  // namespace qm::window
