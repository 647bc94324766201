// The controls of the main window at their places, and the one place where
// their events are wired to the handlers.
#include "window/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <span>
#include <type_traits>
#include <variant>

#include "platform/platform.h"
#include "window/classic_look_style.h"
#include "window/message_boxes.h"
#include "window/port_box.h"
#include "window/spaced_caption.h"
#include "jobs/jig_points.h"

namespace {

const char *const kPanelFace = "新細明體";
const char *const kFirstPageFace = "細明體";
const char *const kDefaultFace = "MS Sans Serif";

template <typename Widget>
Widget *place(Widget *widget, const QRect &geometry)
{
    widget->setGeometry(geometry);
    return widget;
}

// Whether a focus change takes the focus from a field to another control of
// the window (a click, Tab, a control hidden), rather than from the whole
// window to a message box, another program or a pop-up menu for a while.
bool leavesField(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

QLabel *makeLabel(QWidget *parent, const QString &text, QPoint at)
{
    auto *label = new qm::window::SpacedCaption(text, parent);
    label->move(at);
    label->adjustSize();
    return label;
}

QGroupBox *makeGroup(QWidget *parent, const QString &caption, const QRect &geometry)
{
    auto *group = place(new QGroupBox(caption, parent), geometry);
    qm::window::ClassicLookStyle::applyTo(group);
    return group;
}

QLabel *makePicture(QWidget *parent, const QRect &geometry)
{
    auto *picture = place(new QLabel(parent), geometry);
    picture->setScaledContents(true);
    return picture;
}

// ----------------------------------------------------------------------
// The controls, one table row each
// ----------------------------------------------------------------------

// A member of the window that holds a control.
template <typename Widget>
using FormSlot = Widget *TQmLaserForm1::*;

// The font a control sets for itself; the others take their parent's.
enum class OwnFont { Inherited, Panel, Sans13 };

QFont fontOf(OwnFont font)
{
    return qm::platform::controlFont(font == OwnFont::Panel ? kPanelFace : kDefaultFace, 13);
}

// One control. The member it fills says what kind of control it is; a caption
// uses only the top-left corner of its place and takes the size of its text.
// A port box lists the ports (qm::window::PortBox).
struct ControlRow {
    std::variant<FormSlot<QGroupBox>, FormSlot<QRadioButton>, FormSlot<QPushButton>, FormSlot<QLineEdit>,
                 FormSlot<QLabel>, FormSlot<QComboBox>, FormSlot<QCheckBox>>
        member;
    const char *name;     // its object name, the member's
    const char *parent;   // the object name of its parent; nullptr: the window
    const char *caption;  // nullptr: none
    QRect place;
    OwnFont font = OwnFont::Inherited;
    bool checked = false;  // a radio button checked at start
};

using F = TQmLaserForm1;  // short, for the tables
constexpr OwnFont kPanel = OwnFont::Panel;
constexpr OwnFont kSans13 = OwnFont::Sans13;
constexpr OwnFont kInherited = OwnFont::Inherited;

// Above the pages, in the tab order.
const ControlRow kPanelRows[] = {
    // Operating mode.
    {&F::GroupBox2, "GroupBox2", nullptr, "運作模式", {408, 0, 337, 41}, kPanel},
    {&F::RadioButton1, "RadioButton1", "GroupBox2", "自動模式", {16, 16, 80, 17}, kSans13},
    {&F::RadioButton2, "RadioButton2", "GroupBox2", "手動模式", {104, 16, 80, 17}, kSans13, true},
    {&F::Button4, "Button4", "GroupBox2", "手動開始雕刻", {208, 11, 97, 25}},
    // Carving mode and slope values.
    {&F::GroupBox4, "GroupBox4", nullptr, "雕刻模式", {408, 44, 337, 70}, kPanel},
    {&F::RadioButton12, "RadioButton12", "GroupBox4", "垂直雕刻", {16, 16, 113, 17}},
    {&F::RadioButton13, "RadioButton13", "GroupBox4", "斜坡不刻外框", {16, 32, 113, 17}},
    {&F::RadioButton14, "RadioButton14", "GroupBox4", "斜坡要刻外框", {16, 48, 113, 17}},
    {&F::Label8, "Label8", "GroupBox4", "斜坡寬度      底部值    脊部值", {144, 22, 0, 0}},
    {&F::Edit7, "Edit7", "GroupBox4", nullptr, {152, 38, 40, 21}},
    {&F::Edit8, "Edit8", "GroupBox4", nullptr, {212, 40, 40, 21}},
    {&F::Edit9, "Edit9", "GroupBox4", nullptr, {264, 40, 40, 21}},
    // Port, manual dot, outline. The port box is as wide as the room up to
    // Button2 allows (65 px cut even short device names); names wider still
    // show whole in its tool tip.
    {&F::Label3, "Label3", nullptr, "輸出選擇 ", {416, 128, 0, 0}, kPanel},
    {&F::ComboBox1, "ComboBox1", nullptr, nullptr, {478, 120, 70, 21}, kPanel},
    {&F::Button2, "Button2", nullptr, "手動打點", {552, 120, 97, 25}, kPanel},
    {&F::Button3, "Button3", nullptr, "雕刻外框", {656, 120, 89, 25}, kPanel},
    // Reference point, speed, powers.
    {&F::Label1, "Label1", nullptr, "水平位置                         mm", {416, 160, 0, 0}, kPanel},
    {&F::Edit1, "Edit1", nullptr, nullptr, {480, 152, 60, 21}, kPanel},
    {&F::Label2, "Label2", nullptr, "垂直位置                      mm", {600, 160, 0, 0}, kPanel},
    {&F::Edit2, "Edit2", nullptr, nullptr, {656, 152, 60, 21}, kPanel},
    {&F::Label4, "Label4", nullptr, "雕刻速度", {416, 192, 0, 0}, kPanel},
    {&F::Edit3, "Edit3", nullptr, nullptr, {480, 184, 49, 21}, kPanel},
    {&F::Label5, "Label5", nullptr, "雷射強度  H", {536, 192, 0, 0}, kPanel},
    {&F::Edit4, "Edit4", nullptr, nullptr, {610, 184, 55, 21}, kPanel},
    {&F::Label6, "Label6", nullptr, "L", {675, 192, 0, 0}, kPanel},
    {&F::Edit5, "Edit5", nullptr, nullptr, {688, 184, 57, 21}, kPanel},
};

// On the last two pages, after the families of the first three.
const ControlRow kPageRows[] = {
    // Demo seal sizes.
    {&F::GroupBox1, "GroupBox1", "TabSheet4", "展示印章大小", {4, 4, 289, 77}},
    {&F::SealN, "SealN", "GroupBox1", "公分", {16, 24, 60, 17}},
    {&F::Seal4, "Seal4", "GroupBox1", "四分", {85, 24, 60, 17}},
    {&F::Seal5, "Seal5", "GroupBox1", "五分", {154, 24, 60, 17}},
    {&F::Seal6, "Seal6", "GroupBox1", "六分", {224, 24, 60, 17}},
    {&F::Seal8, "Seal8", "GroupBox1", "八分", {16, 48, 60, 17}},
    {&F::Seal10, "Seal10", "GroupBox1", "一寸", {85, 48, 60, 17}},
    {&F::Button1, "Button1", "GroupBox1", "展示印章開始雕刻", {160, 48, 120, 25}},
    // Light-spot test.
    {&F::GroupBox3, "GroupBox3", "TabSheet4", "光點測試", {4, 88, 289, 41}},
    {&F::Label7, "Label7", "GroupBox3", "切割行距", {8, 20, 0, 0}},
    {&F::Edit6, "Edit6", "GroupBox3", nullptr, {72, 16, 40, 21}},
    {&F::Button5, "Button5", "GroupBox3", "測試印章開始雕刻", {160, 16, 120, 25}},
    // Standby position.
    {&F::Label9, "Label9", "TabSheet5", "待機水平位置", {24, 24, 0, 0}},
    {&F::Edit10, "Edit10", "TabSheet5", nullptr, {112, 16, 41, 21}},
    {&F::Label10, "Label10", "TabSheet5", "待機垂直位置", {24, 56, 0, 0}},
    {&F::Edit11, "Edit11", "TabSheet5", nullptr, {112, 56, 41, 21}},
    {&F::DoubleSpeedR, "DoubleSpeedR", "TabSheet5", "垂直倍速處理", {32, 96, 97, 17}},
};

template <typename Widget>
Widget *makeControl(QWidget *parent, const ControlRow &row)
{
    const QString caption = QString::fromUtf8(row.caption);
    if constexpr (std::is_same_v<Widget, QLabel>)
        return makeLabel(parent, caption, row.place.topLeft());
    else if constexpr (std::is_same_v<Widget, QGroupBox>)
        return makeGroup(parent, caption, row.place);
    else if constexpr (std::is_same_v<Widget, QComboBox>)
        return place(new qm::window::PortBox(parent), row.place);
    else if constexpr (std::is_same_v<Widget, QLineEdit>)
        return place(new QLineEdit(parent), row.place);
    else
        return place(new Widget(caption, parent), row.place);  // the buttons
}

template <typename Widget>
void buildControl(TQmLaserForm1 &form, FormSlot<Widget> member, const ControlRow &row)
{
    QWidget *parent = row.parent ? form.findChild<QWidget *>(QLatin1String(row.parent)) : &form;
    Q_ASSERT(parent);
    Widget *control = makeControl<Widget>(parent, row);
    control->setObjectName(QLatin1String(row.name));
    if (row.font != kInherited) {
        control->setFont(fontOf(row.font));
        if constexpr (std::is_same_v<Widget, QLabel>)
            control->adjustSize();  // to its text in this font
    }
    if constexpr (std::is_same_v<Widget, QRadioButton>) {
        if (row.checked)
            control->setChecked(true);
    }
    form.*member = control;
}

void buildControlRows(TQmLaserForm1 &form, std::span<const ControlRow> rows)
{
    for (const ControlRow &row : rows)
        std::visit([&](auto member) { buildControl(form, member, row); }, row.member);
}

// ----------------------------------------------------------------------
// What does not fit the tables: the families of like controls, and the
// controls with a state or behaviour of their own
// ----------------------------------------------------------------------

// The lines the log keeps: about 250 jobs of automatic mode.
constexpr int kLogLines = 1000;

// The image place, with the log over it; the image starts hidden.
void buildImageAndLog(TQmLaserForm1 &form)
{
    form.Image1 = makePicture(&form, {4, 4, 400, 400});
    form.Image1->setObjectName(QStringLiteral("Image1"));
    form.Image1->hide();
    form.Memo1 = place(new QPlainTextEdit(&form), {4, 4, 400, 400});
    form.Memo1->setObjectName(QStringLiteral("Memo1"));
    form.Memo1->setReadOnly(true);
    // A program that stands beside the machine all day logs four lines a
    // job: the oldest go, so that the log does not grow with every job.
    form.Memo1->setMaximumBlockCount(kLogLines);
    form.Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    form.Memo1->setFont(qm::platform::controlFont(kDefaultFace, 11));
}

constexpr FormSlot<QLabel> kThumbnailSlots[8] = {&F::Image2, &F::Image3, &F::Image4, &F::Image5,
                                                 &F::Image6, &F::Image7, &F::Image8, &F::Image9};
constexpr FormSlot<QMenu> kPopupMenuSlots[8] = {&F::PopupMenu1, &F::PopupMenu2, &F::PopupMenu3, &F::PopupMenu4,
                                                &F::PopupMenu5, &F::PopupMenu6, &F::PopupMenu7, &F::PopupMenu8};
constexpr FormSlot<QAction> kDeleteItemSlots[8] = {&F::DEL1, &F::DEL2, &F::DEL3, &F::DEL4,
                                                   &F::DEL5, &F::DEL6, &F::DEL7, &F::DEL8};

// The queue's thumbnails along the bottom (Image2 .. Image9), each with its
// pop-up menu (PopupMenu1 .. PopupMenu8) of one item, 刪除 (DEL1 .. DEL8).
void buildQueueThumbnails(TQmLaserForm1 &form)
{
    const int thumbX[8] = {4, 98, 192, 286, 381, 475, 569, 664};
    for (int i = 0; i < 8; ++i) {
        QLabel *thumb = makePicture(&form, {thumbX[i], 408, 80, 80});
        thumb->setObjectName(QStringLiteral("Image%1").arg(i + 2));
        thumb->setContextMenuPolicy(Qt::CustomContextMenu);
        thumb->installEventFilter(&form);
        form.thumbImages[i] = form.*kThumbnailSlots[i] = thumb;
        auto *menu = new QMenu(&form);
        menu->setObjectName(QStringLiteral("PopupMenu%1").arg(i + 1));
        form.popupMenus[i] = form.*kPopupMenuSlots[i] = menu;
        QAction *deleteItem = menu->addAction(QString::fromUtf8("刪除"));
        deleteItem->setObjectName(QStringLiteral("DEL%1").arg(i + 1));
        form.deleteItems[i] = form.*kDeleteItemSlots[i] = deleteItem;
    }
}

// The page control and its five pages.
void buildPages(TQmLaserForm1 &form)
{
    form.PageControl1 = place(new QTabWidget(&form), {416, 208, 329, 161});
    form.PageControl1->setObjectName(QStringLiteral("PageControl1"));
    form.PageControl1->setFont(fontOf(kPanel));
    qm::window::ClassicLookStyle::applyTo(form.PageControl1->tabBar());
    // A click on a tab takes the focus, as a page control's does, so that a
    // field being typed in is left (and commits) before the page changes.
    form.PageControl1->tabBar()->setFocusPolicy(Qt::StrongFocus);
    const struct {
        FormSlot<QWidget> member;
        const char *caption;
    } pages[] = {
        {&F::TabSheet1, "測量印章"}, {&F::TabSheet2, "調整中心"}, {&F::TabSheet3, "夾具中心"},
        {&F::TabSheet4, "印章測試"}, {&F::TabSheet5, "待機位置"},
    };
    for (int i = 0; i < 5; ++i) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        form.*pages[i].member = page;
        form.PageControl1->addTab(page, QString::fromUtf8(pages[i].caption));
    }
    form.TabSheet1->setFont(qm::platform::controlFont(kFirstPageFace, 13));
}

// A 3 x 3 grid of a page, left to right, top to bottom.
QRect gridPlace(int index, const int (&columnX)[3], const int (&rowY)[3], QSize size)
{
    return {QPoint(columnX[index % 3], rowY[index / 3]), size};
}

constexpr FormSlot<QPushButton> kBitBtnSlots[18] = {
    &F::BitBtn1,  &F::BitBtn2,  &F::BitBtn3,  &F::BitBtn4,  &F::BitBtn5,  &F::BitBtn6,
    &F::BitBtn7,  &F::BitBtn8,  &F::BitBtn9,  &F::BitBtn10, &F::BitBtn11, &F::BitBtn12,
    &F::BitBtn13, &F::BitBtn14, &F::BitBtn15, &F::BitBtn16, &F::BitBtn17, &F::BitBtn18};

// The measuring buttons of the first page (BitBtn1 .. BitBtn9) and the
// nudging buttons of the second (BitBtn10 .. BitBtn18), made in pairs.
void buildJigButtons(TQmLaserForm1 &form)
{
    const int columnX[3] = {8, 108, 208};
    const int rowY[3] = {16, 56, 96};
    const char *const measureCaptions[9] = {"左上", "上界", "右上", "左界", "中心",
                                            "右界", "左下", "下界", "右下"};
    const char *const nudgeCaptions[9] = {"左上", "上移", "右上", "左移", "待機位置",
                                          "右移", "左下", "下移", "右下"};
    for (int i = 0; i < 9; ++i) {
        const QRect at = gridPlace(i, columnX, rowY, {75, 25});
        form.bitBtns[i] = place(new QPushButton(QString::fromUtf8(measureCaptions[i]), form.TabSheet1), at);
        form.bitBtns[i + 9] = place(new QPushButton(QString::fromUtf8(nudgeCaptions[i]), form.TabSheet2), at);
    }
    for (int i = 0; i < 18; ++i) {
        form.bitBtns[i]->setObjectName(QStringLiteral("BitBtn%1").arg(i + 1));
        form.*kBitBtnSlots[i] = form.bitBtns[i];
    }
}

constexpr FormSlot<QRadioButton> kJigPointSlots[qm::jobs::kJigPoints] = {
    &F::RadioButton3, &F::RadioButton4, &F::RadioButton5,  &F::RadioButton6, &F::RadioButton7,
    &F::RadioButton8, &F::RadioButton9, &F::RadioButton10, &F::RadioButton11};

// The jig points of the third page (RadioButton3 .. RadioButton11); "正中心"
// starts checked.
void buildJigPointRadios(TQmLaserForm1 &form)
{
    const int columnX[3] = {24, 120, 216};
    const int rowY[3] = {24, 60, 96};
    const char *const captions[qm::jobs::kJigPoints] = {"左上角", "上中心", "右上角", "左中心", "正中心",
                                                        "右中心", "左下角", "下中心", "下上角"};
    for (int i = 0; i < qm::jobs::kJigPoints; ++i) {
        auto *radio = place(new QRadioButton(QString::fromUtf8(captions[i]), form.TabSheet3),
                            gridPlace(i, columnX, rowY, {70, 17}));
        radio->setObjectName(QStringLiteral("RadioButton%1").arg(i + 3));
        form.positionRadios[i] = form.*kJigPointSlots[i] = radio;
    }
    form.positionRadios[qm::jobs::kDefaultJigPoint]->setChecked(true);
}

// The progress bar, Stop beside it (shown while a job runs, which makes room
// for it), and the queue's timer.
void buildJobControls(TQmLaserForm1 &form)
{
    form.ProgressBar1 = place(new QProgressBar(&form), {416, 376, 329, 26});
    form.ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    form.ProgressBar1->setRange(0, 100);
    form.ProgressBar1->setValue(0);
    form.ProgressBar1->setTextVisible(false);
    form.StopButton = place(new QPushButton(QString::fromUtf8("停止"), &form), {665, 376, 80, 26});
    form.StopButton->setObjectName(QStringLiteral("StopButton"));
    form.StopButton->setShortcut(QKeySequence(Qt::Key_Escape));
    form.StopButton->hide();

    form.Timer1 = new QTimer(&form);
    form.Timer1->setObjectName(QStringLiteral("Timer1"));
    form.Timer1->setInterval(3000);
}

// ----------------------------------------------------------------------
// Their handlers
// ----------------------------------------------------------------------

using Handler = void (TQmLaserForm1::*)();

const struct {
    FormSlot<QRadioButton> radio;
    Handler click;
} kRadioHandlers[] = {
    {&F::RadioButton1, &F::RadioButton1Click},   {&F::RadioButton2, &F::RadioButton2Click},
    {&F::RadioButton12, &F::RadioButton12Click}, {&F::RadioButton13, &F::RadioButton13Click},
    {&F::RadioButton14, &F::RadioButton14Click}, {&F::RadioButton3, &F::RadioButton3Click},
    {&F::RadioButton4, &F::RadioButton4Click},   {&F::RadioButton5, &F::RadioButton5Click},
    {&F::RadioButton6, &F::RadioButton6Click},   {&F::RadioButton7, &F::RadioButton7Click},
    {&F::RadioButton8, &F::RadioButton8Click},   {&F::RadioButton9, &F::RadioButton9Click},
    {&F::RadioButton10, &F::RadioButton10Click}, {&F::RadioButton11, &F::RadioButton11Click},
    {&F::SealN, &F::SealNClick},                 {&F::Seal4, &F::Seal4Click},
    {&F::Seal5, &F::Seal5Click},                 {&F::Seal6, &F::Seal6Click},
    {&F::Seal8, &F::Seal8Click},                 {&F::Seal10, &F::Seal10Click},
};

// A radio button runs its click handler whenever it becomes checked, in code
// as well as by a click.
void connectRadioButtons(TQmLaserForm1 &form)
{
    for (const auto &row : kRadioHandlers) {
        const Handler click = row.click;
        QObject::connect(form.*row.radio, &QRadioButton::toggled, &form, [&form, click](bool checked) {
            if (checked)
                (form.*click)();
        });
    }
}

const struct {
    FormSlot<QPushButton> button;
    Handler click;
} kButtonHandlers[] = {
    {&F::Button1, &F::Button1Click}, {&F::Button2, &F::Button2Click}, {&F::Button3, &F::Button3Click},
    {&F::Button4, &F::Button4Click}, {&F::Button5, &F::Button5Click}, {&F::StopButton, &F::StopButtonClick},
};

void connectButtons(TQmLaserForm1 &form)
{
    for (const auto &row : kButtonHandlers)
        QObject::connect(form.*row.button, &QPushButton::clicked, &form, row.click);
    QObject::connect(form.DoubleSpeedR, &QCheckBox::clicked, &form, &F::DoubleSpeedRClick);
}

constexpr Handler kBitBtnClicks[18] = {
    &F::BitBtn1Click,  &F::BitBtn2Click,  &F::BitBtn3Click,  &F::BitBtn4Click,  &F::BitBtn5Click,
    &F::BitBtn6Click,  &F::BitBtn7Click,  &F::BitBtn8Click,  &F::BitBtn9Click,  &F::BitBtn10Click,
    &F::BitBtn11Click, &F::BitBtn12Click, &F::BitBtn13Click, &F::BitBtn14Click, &F::BitBtn15Click,
    &F::BitBtn16Click, &F::BitBtn17Click, &F::BitBtn18Click};
constexpr Handler kNudgePopups[9] = {
    &F::BitBtn10ContextPopup, &F::BitBtn11ContextPopup, &F::BitBtn12ContextPopup,
    &F::BitBtn13ContextPopup, &F::BitBtn14ContextPopup, &F::BitBtn15ContextPopup,
    &F::BitBtn16ContextPopup, &F::BitBtn17ContextPopup, &F::BitBtn18ContextPopup};

// Every jig button has a click; the nudging ones (BitBtn10 .. BitBtn18) take
// a right click too.
void connectJigButtons(TQmLaserForm1 &form)
{
    for (int i = 0; i < 18; ++i)
        QObject::connect(form.bitBtns[i], &QPushButton::clicked, &form, kBitBtnClicks[i]);
    for (int i = 0; i < 9; ++i) {
        QPushButton *button = form.bitBtns[9 + i];
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(button, &QWidget::customContextMenuRequested, &form, kNudgePopups[i]);
    }
}

constexpr Handler kDeleteClicks[8] = {&F::DEL1Click, &F::DEL2Click, &F::DEL3Click, &F::DEL4Click,
                                      &F::DEL5Click, &F::DEL6Click, &F::DEL7Click, &F::DEL8Click};

// A thumbnail's right click opens its menu; its left click goes through the
// window's event filter.
void connectQueueThumbnails(TQmLaserForm1 &form)
{
    for (int i = 0; i < 8; ++i) {
        QObject::connect(form.deleteItems[i], &QAction::triggered, &form, kDeleteClicks[i]);
        QObject::connect(form.thumbImages[i], &QWidget::customContextMenuRequested, &form,
                         [&form, i](const QPoint &pos) { form.thumbnailMenu(i, pos); });
    }
}

void connectPortPagesAndTimer(TQmLaserForm1 &form)
{
    // Every change of the port box's text or selection.
    QObject::connect(form.ComboBox1, &QComboBox::currentIndexChanged, &form, &F::ComboBox1Change);
    QObject::connect(form.ComboBox1, &QComboBox::editTextChanged, &form, &F::ComboBox1Change);
    QObject::connect(form.PageControl1, &QTabWidget::currentChanged, &form, &F::PageControl1Change);
    QObject::connect(form.Timer1, &QTimer::timeout, &form, &F::Timer1Timer);
}

}  // namespace

void TQmLaserForm1::buildControls()
{
    setWindowTitle(QString::fromUtf8("石泉松月雷射雕刻機小精靈 1.00 (2007/3/16)"));
    setFont(qm::platform::controlFont(kDefaultFace, 11));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setFixedSize(qm::window::kClientWidth, qm::window::kClientHeight);

    // In the tab order.
    buildImageAndLog(*this);
    buildQueueThumbnails(*this);
    buildControlRows(*this, kPanelRows);
    Label1->lower();  // the edit boxes sit over the wide captions' blank run
    Label2->lower();
    buildPages(*this);
    buildJigButtons(*this);
    buildJigPointRadios(*this);
    buildControlRows(*this, kPageRows);
    sealSizeRadios = {SealN, Seal4, Seal5, Seal6, Seal8, Seal10};
    buildJobControls(*this);

    edits = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11};
    for (QLineEdit *edit : edits)
        edit->installEventFilter(this);

    buildViewSwitch();
    buildResumeButton();
}

void TQmLaserForm1::connectHandlers()
{
    connectRadioButtons(*this);
    connectButtons(*this);
    connectJigButtons(*this);
    connectQueueThumbnails(*this);
    connectPortPagesAndTimer(*this);
    connectViewSwitch();
    connectResumeButton();
}

bool TQmLaserForm1::eventFilter(QObject *watched, QEvent *event)
{
    const auto edit = std::find(edits.begin(), edits.end(), watched);
    if (edit != edits.end()) {
        const int number = static_cast<int>(edit - edits.begin()) + 1;
        // A field is left when the focus moves to another control of the
        // window. A message box or a pop-up menu that takes the focus from
        // the whole window for a while leaves it where it is: the field still
        // has it when the box closes, and its half-typed text is no setting.
        if (event->type() == QEvent::FocusOut && leavesField(static_cast<QFocusEvent *>(event)->reason()))
            editExit(number);
        else if (event->type() == QEvent::KeyPress)
            editKeyDown(number, static_cast<QKeyEvent *>(event)->key());
        return false;  // the key is passed on
    }
    const auto thumb = std::find(thumbImages.begin(), thumbImages.end(), watched);
    if (thumb != thumbImages.end() && jobRunning)
        return event->type() == QEvent::MouseButtonRelease;  // the job's file stays the selection
    if (thumb != thumbImages.end() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The thumbnails' click handlers, Image2Click .. Image9Click.
        static constexpr void (TQmLaserForm1::*clicks[8])() = {
            &TQmLaserForm1::Image2Click, &TQmLaserForm1::Image3Click, &TQmLaserForm1::Image4Click,
            &TQmLaserForm1::Image5Click, &TQmLaserForm1::Image6Click, &TQmLaserForm1::Image7Click,
            &TQmLaserForm1::Image8Click, &TQmLaserForm1::Image9Click};
        (this->*clicks[thumb - thumbImages.begin()])();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TQmLaserForm1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TQmLaserForm1::editKeyDown(int edit, int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        editExit(edit);
}

void TQmLaserForm1::editExit(int edit)
{
    switch (edit) {
    case 1: Edit1Exit(); break;
    case 2: Edit2Exit(); break;
    case 3: Edit3Exit(); break;
    case 4: Edit4Exit(); break;
    case 5: Edit5Exit(); break;
    case 6: Edit6Exit(); break;
    case 7: Edit7Exit(); break;
    case 8: Edit8Exit(); break;
    case 9: Edit9Exit(); break;
    case 10: Edit10Exit(); break;
    case 11: Edit11Exit(); break;
    default: break;
    }
}
