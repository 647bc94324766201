/*
 * Asks for the row at which an interrupted seal job goes on, and redraws the preview and the
 * remaining amount whenever that row changes. The spin box holds the choice, and row() and
 * setRow() convert between its count from 1 and the raster rows from 0 used elsewhere. An
 * installed hook is consulted first, and then no dialog is built.
 */
#include "window/resume_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "jobs/burn_preview_build.h"
#include "journal/job_account.h"
#include "journal/resume_plan.h"
#include "jobs/job_time.h"

namespace qm::window {
namespace {

constexpr QSize kPictureRoom{320, 320};

ResumeRowHook &resumeRowHook()
{
    // Created on first use and empty until set, which makes askResumeRow show the dialog.
    static ResumeRowHook hook;
    return hook;
}

}  // namespace

// The parameter is moved from here, so the body reads question_ only.
ResumeDialog::ResumeDialog(QWidget *parent, ResumeQuestion question) : QDialog(parent), question_(std::move(question))
{
    // The window's faces, which show the captions' characters.
    setAttribute(Qt::WA_WindowPropagation);
    setWindowTitle(QString::fromUtf8("續刻"));
    auto *layout = new QVBoxLayout(this);

    auto *asked = new QLabel(QString::fromUtf8("%1\n上次雕刻到：%2\n要從第幾列繼續？建議的列含有最後送出的位元組，"
                                               "機器可能已刻過它的一部分。")
                                 .arg(question_.subject, question_.howFar),
                             this);
    asked->setWordWrap(true);
    layout->addWidget(asked);

    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("ResumePreview"));
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setMinimumSize(kPictureRoom);
    layout->addWidget(picture_);
    layout->addWidget(new QLabel(QString::fromUtf8("藍色：已送出的列　　原色：將雕刻的列"), this));

    auto *rowLine = new QHBoxLayout;
    rowLine->addWidget(new QLabel(QString::fromUtf8("從第"), this));
    rowBox_ = new QSpinBox(this);
    rowBox_->setObjectName(QStringLiteral("ResumeRow"));
    // The upper bound stays at least 1 even when totalRows is 0, so the range is never reversed.
    rowBox_->setRange(1, std::max(question_.totalRows, 1));
    rowLine->addWidget(rowBox_);
    rowLine->addWidget(new QLabel(QString::fromUtf8("列起（共 %1 列）").arg(question_.totalRows), this));
    rowLine->addStretch();
    left_ = new QLabel(this);
    left_->setObjectName(QStringLiteral("ResumeLeft"));
    rowLine->addWidget(left_);
    layout->addLayout(rowLine);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8("續刻"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("取消"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(rowBox_, &QSpinBox::valueChanged, this, [this](int shown) { showRow(shown - 1); });

    setRow(question_.proposedRow);
    // The spin box signals only a changed value. A proposed row 0 sets 1, which the box already
    // holds, so without this call the picture and the remaining amount would stay blank.
    showRow(row());
}

int ResumeDialog::row() const
{
    return rowBox_->value() - 1;
}

void ResumeDialog::setRow(int row)
{
    // The box clamps to its range: with 400 rows in all, row 450 becomes 400 in the box and row()
    // gives 399.
    rowBox_->setValue(row + 1);
}

void ResumeDialog::showRow(int row)
{
    const QImage shown = journal::resumePreview(question_.preview, row);
    picture_->setPixmap(QPixmap::fromImage(jobs::fitPreview(shown, kPictureRoom)));
    // Without a byte function the remaining amount is shown for 0 bytes.
    const uint64_t bytes = question_.bytesFrom ? question_.bytesFrom(row) : 0;
    left_->setText(QString::fromUtf8("剩餘 %1").arg(jobs::jobSizeText(bytes)));
}

void setResumeRowHook(ResumeRowHook hook)
{
    resumeRowHook() = std::move(hook);
}

std::optional<int> askResumeRow(QWidget *parent, const ResumeQuestion &question)
{
    if (resumeRowHook())
        return resumeRowHook()(question);
    ResumeDialog dialog(parent, question);
    // exec() runs a nested event loop, so timers keep firing while the question is open.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.row();
}

}  // namespace qm::window
