// The preview place's three views: the image, the burn preview of the job as
// it would be sent (built off the event loop), and the log.
#include "window/main_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <utility>

#include "platform/platform.h"
#include "jobs/background_preview.h"
#include "jobs/demo_seal_drawing.h"
#include "jobs/job_time.h"


namespace {

// The preview place: Image1 and Memo1 share it.
constexpr QRect kPlace{4, 4, 400, 400};
// The switch: three small buttons over the place's top-right corner, left of
// the log's scroll bar; the size label beside them. The burn preview keeps a
// strip of that height free above and below its picture, so neither covers it.
constexpr int kSwitchButtonWidth = 32, kSwitchHeight = 17;
constexpr int kScrollBarRoom = 18;
constexpr int kStrip = kSwitchHeight + 2;
constexpr QSize kPictureRoom{kPlace.width(), kPlace.height() - 2 * kStrip};

// Calls `changed` on every mouse release over the watched thumbnails; it only
// schedules the refresh, which runs once the window has handled the click.
class ClickWatch : public QObject {
public:
    ClickWatch(QObject *parent, std::function<void()> changed) : QObject(parent), changed_(std::move(changed)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            changed_();
        return false;
    }

private:
    std::function<void()> changed_;
};

QToolButton *makeSwitchButton(QWidget *parent, const char *caption, const char *name)
{
    auto *button = new QToolButton(parent);
    button->setText(QString::fromUtf8(caption));
    button->setObjectName(QLatin1String(name));
    button->setCheckable(true);
    button->setAutoRaise(false);
    button->setFocusPolicy(Qt::NoFocus);  // a switch of views takes no field's focus
    button->setFixedSize(kSwitchButtonWidth, kSwitchHeight);
    return button;
}

}  // namespace

void TQmLaserForm1::buildViewSwitch()
{
    BurnImage = new QLabel(this);
    BurnImage->setObjectName(QStringLiteral("BurnImage"));
    BurnImage->setGeometry(kPlace);
    BurnImage->setAlignment(Qt::AlignCenter);
    BurnImage->setAutoFillBackground(true);
    BurnImage->setBackgroundRole(QPalette::Dark);
    BurnImage->hide();

    ViewSwitch = new QWidget(this);
    ViewSwitch->setObjectName(QStringLiteral("ViewSwitch"));
    auto *row = new QHBoxLayout(ViewSwitch);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    viewButtons = new QButtonGroup(ViewSwitch);
    const std::pair<const char *, const char *> captions[] = {
        {"影像", "ImageView"}, {"預覽", "BurnView"}, {"記錄", "LogView"}};
    for (int i = 0; i < 3; ++i) {
        QToolButton *button = makeSwitchButton(ViewSwitch, captions[i].first, captions[i].second);
        button->setFont(qm::platform::controlFont(QString::fromUtf8("新細明體"), 11));
        row->addWidget(button);
        viewButtons->addButton(button, i);
    }
    viewButtons->button(0)->setChecked(true);
    const int width = 3 * kSwitchButtonWidth;
    ViewSwitch->setGeometry(kPlace.right() + 1 - kScrollBarRoom - width, kPlace.top() + 1, width, kSwitchHeight);

    JobSizeLabel = new QLabel(this);
    JobSizeLabel->setObjectName(QStringLiteral("JobSizeLabel"));
    JobSizeLabel->setFont(qm::platform::controlFont(QString::fromUtf8("新細明體"), 11));
    JobSizeLabel->setAutoFillBackground(true);
    JobSizeLabel->setContentsMargins(3, 0, 3, 0);
    JobSizeLabel->setGeometry(kPlace.left() + 1, kPlace.top() + 1, kPlace.width() - width - kScrollBarRoom - 4,
                              kSwitchHeight);
    JobSizeLabel->hide();

    burnPreviewTimer = new QTimer(this);
    burnPreviewTimer->setSingleShot(true);
    burnPreviewTimer->setInterval(0);
}

void TQmLaserForm1::connectViewSwitch()
{
    connect(viewButtons, &QButtonGroup::idClicked, this,
            [this](int id) { showPreviewView(static_cast<PreviewView>(id)); });
    connect(burnPreviewTimer, &QTimer::timeout, this, &TQmLaserForm1::refreshBurnPreview);

    // Whatever the preview shows: carving mode, slope width and powers,
    // double speed, the demo seal's size, and the image of the queue.
    for (QRadioButton *mode : {RadioButton12, RadioButton13, RadioButton14})
        connect(mode, &QRadioButton::toggled, this, &TQmLaserForm1::burnPreviewChanged);
    for (QRadioButton *size : sealSizeRadios)
        connect(size, &QRadioButton::toggled, this, &TQmLaserForm1::burnPreviewChanged);
    connect(DoubleSpeedR, &QCheckBox::toggled, this, &TQmLaserForm1::burnPreviewChanged);
    for (QLineEdit *field : {Edit7, Edit8, Edit9})
        connect(field, &QLineEdit::editingFinished, this, &TQmLaserForm1::burnPreviewChanged);
    auto *thumbClicks = new ClickWatch(this, [this] { burnPreviewChanged(); });
    for (QLabel *thumb : thumbImages)
        thumb->installEventFilter(thumbClicks);
    connect(Button1, &QPushButton::clicked, this, &TQmLaserForm1::burnPreviewChanged);
    connect(Button4, &QPushButton::clicked, this, &TQmLaserForm1::burnPreviewChanged);
}

void TQmLaserForm1::showPreviewView(PreviewView view)
{
    previewView = view;
    viewButtons->button(static_cast<int>(view))->setChecked(true);
    Image1->setVisible(view == PreviewView::Image);
    BurnImage->setVisible(view == PreviewView::Burn);
    JobSizeLabel->setVisible(view == PreviewView::Burn);
    Memo1->setVisible(view == PreviewView::Log);
    ViewSwitch->raise();
    JobSizeLabel->raise();
    if (view == PreviewView::Burn)
        refreshBurnPreview();
}

qm::jobs::PreviewRequest TQmLaserForm1::burnPreviewRequest() const
{
    using Source = qm::jobs::PreviewRequest::Source;
    qm::jobs::PreviewRequest request;
    request.settings = jobSettings();
    request.encoder = jobEncoder();
    request.byteLimit = int64_t(QImageReader::allocationLimit()) << 20;
    request.viewSize = kPictureRoom;
    const std::optional<qm::journal::JobSeal> seal = sealOnOffer();
    if (!seal)
        return request;
    if (seal->kind == qm::journal::JobKind::DemoSeal) {
        request.source = Source::DemoSeal;
        request.demoBits = qm::jobs::demoSealBitmap();  // fonts are drawn on this thread only
        request.demoSealWidth = sealWidth;
        request.demoSealHeight = sealHeight;
    } else {
        request.source = Source::SealImage;
        request.path = seal->file;
        request.fileStamp = qm::jobs::fileStamp(seal->file);
    }
    return request;
}

void TQmLaserForm1::burnPreviewChanged()
{
    if (previewView == PreviewView::Burn)
        burnPreviewTimer->start();
}

void TQmLaserForm1::refreshBurnPreview()
{
    burnPreviewTimer->stop();
    if (!burnPreviews)
        burnPreviews = std::make_shared<qm::jobs::BackgroundPreview>(
            this, [this](const qm::jobs::PreviewResult &result) { showBurnPreview(result); });
    qm::jobs::PreviewRequest request = burnPreviewRequest();
    // A field left unchanged, or the view shown again, needs no new build.
    if (lastBurnRequest && qm::jobs::sameJob(*lastBurnRequest, request))
        return;
    lastBurnRequest = request;
    JobSizeLabel->setText(QString::fromUtf8("計算中…"));
    burnPreviews->request(std::move(request));
}

void TQmLaserForm1::showBurnPreview(const qm::jobs::PreviewResult &result)
{
    ++burnPreviewsShown;
    if (!result.ok()) {
        BurnImage->clear();
        BurnImage->setText(result.error);
        JobSizeLabel->setText(result.error);
        return;
    }
    BurnImage->setPixmap(QPixmap::fromImage(result.shown));
    JobSizeLabel->setText(qm::jobs::jobSizeText(result.bytes));
}

void TQmLaserForm1::stopBurnPreviews()
{
    burnPreviews.reset();
}
