// The controls of the main window at their design places, and the one place
// where their events are wired to the handlers.
#include "app/form_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtMath>
#include <qdrawutil.h>

#include <algorithm>

#include "app/platform.h"
#include "app/form_platform.h"
#include "link/form_machine_port.h"
#include "link/port_list.h"
#include "jobs/jig_points.h"

namespace {

const char *const kPanelFace = "新細明體";
const char *const kFirstPageFace = "細明體";
const char *const kDefaultFace = "MS Sans Serif";

template <typename Widget>
Widget *place(Widget *widget, int x, int y, int width, int height)
{
    widget->setGeometry(x, y, width, height);
    return widget;
}

// A caption that lines its words up over the controls they name with runs of
// spaces. Each space keeps the design face's width, a quarter of the em,
// whatever face renders the caption: the fallback faces' half-em space would
// push "mm" onto the next caption.
class SpacedCaption : public QLabel {
public:
    using QLabel::QLabel;

    QSize sizeHint() const override
    {
        const qreal width = forEachWord([](qreal, qreal, const QString &) {});
        return {qCeil(width), fontMetrics().height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        forEachWord([this, &painter](qreal x, qreal advance, const QString &word) {
            const QRect box(qFloor(x), 0, qCeil(advance) + 1, height());
            style()->drawItemText(&painter, box, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), word,
                                  foregroundRole());
        });
    }

private:
    // Calls `visit(x, advance, word)` for each word, then gives the caption's
    // width.
    template <typename Visit>
    qreal forEachWord(Visit visit) const
    {
        const QFontMetricsF metrics(font());
        const qreal space =
            font().pixelSize() > 0 ? font().pixelSize() / 4.0 : metrics.horizontalAdvance(QLatin1Char(' '));
        qreal x = 0;
        const QStringList words = text().split(QLatin1Char(' '));
        for (qsizetype i = 0; i < words.size(); ++i) {
            if (i > 0)
                x += space;
            const qreal advance = metrics.horizontalAdvance(words[i]);
            if (!words[i].isEmpty())
                visit(x, advance, words[i]);
            x += advance;
        }
        return x;
    }
};

QLabel *makeLabel(QWidget *parent, const QString &text, int x, int y)
{
    auto *label = new SpacedCaption(text, parent);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QLineEdit *makeEdit(QWidget *parent, int x, int y, int width, int height)
{
    return place(new QLineEdit(parent), x, y, width, height);
}

QPushButton *makeButton(QWidget *parent, const QString &text, int x, int y, int width, int height)
{
    return place(new QPushButton(text, parent), x, y, width, height);
}

QRadioButton *makeRadio(QWidget *parent, const QString &text, int x, int y, int width = 113,
                        int height = 17)
{
    return place(new QRadioButton(text, parent), x, y, width, height);
}

// The classic look of the window design where the controls' places depend on
// it: narrow tab padding, so that the page control's five captions fit its
// width without scroll buttons, and group boxes whose caption sits in the top
// line of the frame, so that controls placed 16 px down stand clear inside.
class ClassicLookStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // Gives `widget` its own instance, owned by the widget.
    static void applyTo(QWidget *widget)
    {
        auto *style = new ClassicLookStyle(widget->style()->name());
        style->setParent(widget);
        widget->setStyle(style);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        constexpr int kTabPadding = 12;
        if (metric == PM_TabBarTabHSpace)
            return kTabPadding;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                         const QWidget *widget) const override
    {
        if (control != CC_GroupBox)
            return QProxyStyle::subControlRect(control, option, part, widget);
        const int captionHeight = option->fontMetrics.height();
        const QRect frame = option->rect.adjusted(0, captionHeight / 2, 0, 0);
        switch (part) {
        case SC_GroupBoxFrame:
            return frame;
        case SC_GroupBoxContents:
            return frame.adjusted(2, 2, -2, -2);
        case SC_GroupBoxLabel: {
            const auto *group = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
            const int width = group ? option->fontMetrics.horizontalAdvance(group->text) + 4 : 0;
            return {option->rect.left() + 6, option->rect.top(), width, captionHeight};
        }
        default:
            return QProxyStyle::subControlRect(control, option, part, widget);
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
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
        painter->restore();
        drawItemText(painter, caption.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, group->palette,
                     group->state & State_Enabled, group->text, QPalette::WindowText);
    }
};

// Whether a focus change takes the focus from a field to another control of
// the window (a click, Tab, a control hidden), rather than from the whole
// window to a message box, another program or a pop-up menu for a while.
bool leavesField(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

QGroupBox *makeGroup(QWidget *parent, const QString &caption, int x, int y, int width, int height)
{
    auto *group = place(new QGroupBox(caption, parent), x, y, width, height);
    ClassicLookStyle::applyTo(group);
    return group;
}

// The port box: the design's items, then the serial ports this computer has,
// listed again each time the list opens, so that an adapter plugged in after
// start shows up. Its tool tip gives the whole name of the port in the box,
// which is often wider than the box.
class PortBox : public QComboBox {
public:
    explicit PortBox(QWidget *parent) : QComboBox(parent)
    {
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);  // Enter uses a typed name, never adds it
        listPorts();
        // The line edit reports every change of the text, also while the box's
        // own signals are blocked (the settings loader chooses the stored port so).
        connect(lineEdit(), &QLineEdit::textChanged, this, &PortBox::showWholeName);
    }

    void showPopup() override
    {
        listPorts();
        QComboBox::showPopup();
    }

private:
    // Lists the ports again; the text in the box stays as it is, and that is
    // no change of port.
    void listPorts()
    {
        QStringList designedDevices;
        for (const QString &item : qm::link::designedItems())
            if (!item.isEmpty())
                designedDevices << qm::app::serialDeviceName(item);

        const QSignalBlocker quiet(this);
        const int index = currentIndex();
        const QString text = currentText();
        clear();
        for (const qm::link::PortItem &item : qm::link::portBoxItems(qm::link::systemPorts(), designedDevices)) {
            addItem(item.text, item.storedIndex);
            setItemData(count() - 1, item.toolTip, Qt::ToolTipRole);
        }
        // The same item where it is still listed (the empty item too),
        // otherwise the same text.
        const int again = index >= 0 && index < count() && itemText(index) == text
                              ? index
                              : findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        setCurrentIndex(text.isEmpty() && index < 0 ? -1 : again);
        setEditText(text);
        // The list may be wider than the box, so that its names show whole.
        view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth() +
                                style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    }

    void showWholeName(const QString &text)
    {
        const int item = findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        setToolTip(item >= 0 ? itemData(item, Qt::ToolTipRole).toString() : text);
    }
};

QLabel *makePicture(QWidget *parent, int x, int y, int width, int height)
{
    auto *picture = place(new QLabel(parent), x, y, width, height);
    picture->setScaledContents(true);
    return picture;
}

}  // namespace

void TQmLaserForm1::buildControls()
{
    setWindowTitle(QString::fromUtf8("石泉松月雷射雕刻機小精靈 1.00 (2007/3/16)"));
    setFont(qm::app::designFont(kDefaultFace, 11));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setFixedSize(qm::app::kClientWidth, qm::app::kClientHeight);

    const QFont panelFont = qm::app::designFont(kPanelFace, 13);

    Image1 = makePicture(this, 4, 4, 400, 400);
    Image1->hide();  // hidden in the design
    Memo1 = place(new QPlainTextEdit(this), 4, 4, 400, 400);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFont(qm::app::designFont(kDefaultFace, 11));

    const int thumbX[8] = {4, 98, 192, 286, 381, 475, 569, 664};
    for (int i = 0; i < 8; ++i) {
        QLabel *thumb = makePicture(this, thumbX[i], 408, 80, 80);
        thumb->setObjectName(QStringLiteral("Image%1").arg(i + 2));
        thumb->setContextMenuPolicy(Qt::CustomContextMenu);
        thumb->installEventFilter(this);
        thumbImages[i] = thumb;
        popupMenus[i] = new QMenu(this);
        popupMenus[i]->setObjectName(QStringLiteral("PopupMenu%1").arg(i + 1));
        deleteItems[i] = popupMenus[i]->addAction(QString::fromUtf8("刪除"));
        deleteItems[i]->setObjectName(QStringLiteral("DEL%1").arg(i + 1));
    }
    Image2 = thumbImages[0]; Image3 = thumbImages[1]; Image4 = thumbImages[2]; Image5 = thumbImages[3];
    Image6 = thumbImages[4]; Image7 = thumbImages[5]; Image8 = thumbImages[6]; Image9 = thumbImages[7];
    PopupMenu1 = popupMenus[0]; PopupMenu2 = popupMenus[1]; PopupMenu3 = popupMenus[2];
    PopupMenu4 = popupMenus[3]; PopupMenu5 = popupMenus[4]; PopupMenu6 = popupMenus[5];
    PopupMenu7 = popupMenus[6]; PopupMenu8 = popupMenus[7];
    DEL1 = deleteItems[0]; DEL2 = deleteItems[1]; DEL3 = deleteItems[2]; DEL4 = deleteItems[3];
    DEL5 = deleteItems[4]; DEL6 = deleteItems[5]; DEL7 = deleteItems[6]; DEL8 = deleteItems[7];

    // Operating mode.
    GroupBox2 = makeGroup(this, QString::fromUtf8("運作模式"), 408, 0, 337, 41);
    GroupBox2->setFont(panelFont);
    RadioButton1 = makeRadio(GroupBox2, QString::fromUtf8("自動模式"), 16, 16, 80, 17);
    RadioButton2 = makeRadio(GroupBox2, QString::fromUtf8("手動模式"), 104, 16, 80, 17);
    RadioButton1->setFont(qm::app::designFont(kDefaultFace, 13));
    RadioButton2->setFont(qm::app::designFont(kDefaultFace, 13));
    RadioButton2->setChecked(true);  // checked in the design
    Button4 = makeButton(GroupBox2, QString::fromUtf8("手動開始雕刻"), 208, 11, 97, 25);

    // Carving mode and slope values.
    GroupBox4 = makeGroup(this, QString::fromUtf8("雕刻模式"), 408, 44, 337, 70);
    GroupBox4->setFont(panelFont);
    RadioButton12 = makeRadio(GroupBox4, QString::fromUtf8("垂直雕刻"), 16, 16, 113, 17);
    RadioButton13 = makeRadio(GroupBox4, QString::fromUtf8("斜坡不刻外框"), 16, 32, 113, 17);
    RadioButton14 = makeRadio(GroupBox4, QString::fromUtf8("斜坡要刻外框"), 16, 48, 113, 17);
    Label8 = makeLabel(GroupBox4, QString::fromUtf8("斜坡寬度      底部值    脊部值"), 144, 22);
    Edit7 = makeEdit(GroupBox4, 152, 38, 40, 21);
    Edit8 = makeEdit(GroupBox4, 212, 40, 40, 21);
    Edit9 = makeEdit(GroupBox4, 264, 40, 40, 21);

    // Port, manual dot, outline.
    Label3 = makeLabel(this, QString::fromUtf8("輸出選擇 "), 416, 128);
    // As wide as the room up to Button2 allows (the design's 65 px cut even
    // short device names); names wider still show whole in its tool tip.
    ComboBox1 = place(new PortBox(this), 478, 120, 70, 21);
    Button2 = makeButton(this, QString::fromUtf8("手動打點"), 552, 120, 97, 25);
    Button3 = makeButton(this, QString::fromUtf8("雕刻外框"), 656, 120, 89, 25);

    // Reference point, speed, powers.
    Label1 = makeLabel(this, QString::fromUtf8("水平位置                         mm"), 416, 160);
    Edit1 = makeEdit(this, 480, 152, 60, 21);
    Label2 = makeLabel(this, QString::fromUtf8("垂直位置                      mm"), 600, 160);
    Edit2 = makeEdit(this, 656, 152, 60, 21);
    Label4 = makeLabel(this, QString::fromUtf8("雕刻速度"), 416, 192);
    Edit3 = makeEdit(this, 480, 184, 49, 21);
    Label5 = makeLabel(this, QString::fromUtf8("雷射強度  H"), 536, 192);
    Edit4 = makeEdit(this, 610, 184, 55, 21);
    Label6 = makeLabel(this, QString::fromUtf8("L"), 675, 192);
    Edit5 = makeEdit(this, 688, 184, 57, 21);
    for (QWidget *w : std::initializer_list<QWidget *>{Label3, ComboBox1, Button2, Button3, Label1, Edit1,
                                                        Label2, Edit2, Label4, Edit3, Label5, Edit4,
                                                        Label6, Edit5}) {
        w->setFont(panelFont);
        if (auto *label = qobject_cast<QLabel *>(w))
            label->adjustSize();
    }
    Label1->lower();  // the edit boxes sit over the wide captions' blank run
    Label2->lower();

    // The five pages.
    PageControl1 = place(new QTabWidget(this), 416, 208, 329, 161);
    PageControl1->setFont(panelFont);
    ClassicLookStyle::applyTo(PageControl1->tabBar());
    // A click on a tab takes the focus, as a page control's does, so that a
    // field being typed in is left (and commits) before the page changes.
    PageControl1->tabBar()->setFocusPolicy(Qt::StrongFocus);
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    TabSheet3 = new QWidget;
    TabSheet4 = new QWidget;
    TabSheet5 = new QWidget;
    PageControl1->addTab(TabSheet1, QString::fromUtf8("測量印章"));
    PageControl1->addTab(TabSheet2, QString::fromUtf8("調整中心"));
    PageControl1->addTab(TabSheet3, QString::fromUtf8("夾具中心"));
    PageControl1->addTab(TabSheet4, QString::fromUtf8("印章測試"));
    PageControl1->addTab(TabSheet5, QString::fromUtf8("待機位置"));
    TabSheet1->setFont(qm::app::designFont(kFirstPageFace, 13));

    const int gridX[3] = {8, 108, 208};
    const int gridY[3] = {16, 56, 96};
    const char *const measureCaptions[9] = {"左上", "上界", "右上", "左界", "中心",
                                            "右界", "左下", "下界", "右下"};
    const char *const nudgeCaptions[9] = {"左上", "上移", "右上", "左移", "待機位置",
                                          "右移", "左下", "下移", "右下"};
    for (int i = 0; i < 9; ++i) {
        bitBtns[i] = makeButton(TabSheet1, QString::fromUtf8(measureCaptions[i]), gridX[i % 3],
                                gridY[i / 3], 75, 25);
        bitBtns[i + 9] = makeButton(TabSheet2, QString::fromUtf8(nudgeCaptions[i]), gridX[i % 3],
                                    gridY[i / 3], 75, 25);
    }
    for (int i = 0; i < 18; ++i)
        bitBtns[i]->setObjectName(QStringLiteral("BitBtn%1").arg(i + 1));
    BitBtn1 = bitBtns[0]; BitBtn2 = bitBtns[1]; BitBtn3 = bitBtns[2]; BitBtn4 = bitBtns[3];
    BitBtn5 = bitBtns[4]; BitBtn6 = bitBtns[5]; BitBtn7 = bitBtns[6]; BitBtn8 = bitBtns[7];
    BitBtn9 = bitBtns[8]; BitBtn10 = bitBtns[9]; BitBtn11 = bitBtns[10]; BitBtn12 = bitBtns[11];
    BitBtn13 = bitBtns[12]; BitBtn14 = bitBtns[13]; BitBtn15 = bitBtns[14]; BitBtn16 = bitBtns[15];
    BitBtn17 = bitBtns[16]; BitBtn18 = bitBtns[17];

    const int positionX[3] = {24, 120, 216};
    const int positionY[3] = {24, 60, 96};
    const char *const positionCaptions[qm::jobs::kJigPoints] = {
        "左上角", "上中心", "右上角", "左中心", "正中心", "右中心", "左下角", "下中心", "下上角"};
    for (int i = 0; i < qm::jobs::kJigPoints; ++i) {
        positionRadios[i] = makeRadio(TabSheet3, QString::fromUtf8(positionCaptions[i]),
                                      positionX[i % 3], positionY[i / 3], 70, 17);
        positionRadios[i]->setObjectName(QStringLiteral("RadioButton%1").arg(i + 3));
    }
    positionRadios[qm::jobs::kDefaultJigPoint]->setChecked(true);  // "正中心", checked in the design
    RadioButton3 = positionRadios[0]; RadioButton4 = positionRadios[1]; RadioButton5 = positionRadios[2];
    RadioButton6 = positionRadios[3]; RadioButton7 = positionRadios[4]; RadioButton8 = positionRadios[5];
    RadioButton9 = positionRadios[6]; RadioButton10 = positionRadios[7]; RadioButton11 = positionRadios[8];

    GroupBox1 = makeGroup(TabSheet4, QString::fromUtf8("展示印章大小"), 4, 4, 289, 77);
    SealN = makeRadio(GroupBox1, QString::fromUtf8("公分"), 16, 24, 60, 17);
    Seal4 = makeRadio(GroupBox1, QString::fromUtf8("四分"), 85, 24, 60, 17);
    Seal5 = makeRadio(GroupBox1, QString::fromUtf8("五分"), 154, 24, 60, 17);
    Seal6 = makeRadio(GroupBox1, QString::fromUtf8("六分"), 224, 24, 60, 17);
    Seal8 = makeRadio(GroupBox1, QString::fromUtf8("八分"), 16, 48, 60, 17);
    Seal10 = makeRadio(GroupBox1, QString::fromUtf8("一寸"), 85, 48, 60, 17);
    sealSizeRadios = {SealN, Seal4, Seal5, Seal6, Seal8, Seal10};
    Button1 = makeButton(GroupBox1, QString::fromUtf8("展示印章開始雕刻"), 160, 48, 120, 25);
    GroupBox3 = makeGroup(TabSheet4, QString::fromUtf8("光點測試"), 4, 88, 289, 41);
    Label7 = makeLabel(GroupBox3, QString::fromUtf8("切割行距"), 8, 20);
    Edit6 = makeEdit(GroupBox3, 72, 16, 40, 21);
    Button5 = makeButton(GroupBox3, QString::fromUtf8("測試印章開始雕刻"), 160, 16, 120, 25);

    Label9 = makeLabel(TabSheet5, QString::fromUtf8("待機水平位置"), 24, 24);
    Edit10 = makeEdit(TabSheet5, 112, 16, 41, 21);
    Label10 = makeLabel(TabSheet5, QString::fromUtf8("待機垂直位置"), 24, 56);
    Edit11 = makeEdit(TabSheet5, 112, 56, 41, 21);
    DoubleSpeedR = place(new QCheckBox(QString::fromUtf8("垂直倍速處理"), TabSheet5), 32, 96, 97, 17);

    ProgressBar1 = place(new QProgressBar(this), 416, 376, 329, 26);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    // Beside the bar, which makes room for it while a job runs.
    StopButton = makeButton(this, QString::fromUtf8("停止"), 665, 376, 80, 26);
    StopButton->setObjectName(QStringLiteral("StopButton"));
    StopButton->setShortcut(QKeySequence(Qt::Key_Escape));
    StopButton->hide();

    Timer1 = new QTimer(this);
    Timer1->setInterval(3000);

    edits = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11};
    for (int i = 0; i < 11; ++i) {
        edits[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        edits[i]->installEventFilter(this);
    }
    for (QLabel *label : {Label1, Label2, Label3, Label4, Label5, Label6, Label7, Label8, Label9, Label10})
        label->adjustSize();

    // The design's names, for findChild and for diagnostics (the families
    // are named above).
    const std::pair<QObject *, const char *> names[] = {
        {Image1, "Image1"},           {Memo1, "Memo1"},
        {GroupBox2, "GroupBox2"},     {RadioButton1, "RadioButton1"},
        {RadioButton2, "RadioButton2"}, {Button4, "Button4"},
        {GroupBox4, "GroupBox4"},     {RadioButton12, "RadioButton12"},
        {RadioButton13, "RadioButton13"}, {RadioButton14, "RadioButton14"},
        {Label1, "Label1"},           {Label2, "Label2"},
        {Label3, "Label3"},           {Label4, "Label4"},
        {Label5, "Label5"},           {Label6, "Label6"},
        {Label7, "Label7"},           {Label8, "Label8"},
        {Label9, "Label9"},           {Label10, "Label10"},
        {ComboBox1, "ComboBox1"},     {Button1, "Button1"},
        {Button2, "Button2"},         {Button3, "Button3"},
        {Button5, "Button5"},         {PageControl1, "PageControl1"},
        {TabSheet1, "TabSheet1"},     {TabSheet2, "TabSheet2"},
        {TabSheet3, "TabSheet3"},     {TabSheet4, "TabSheet4"},
        {TabSheet5, "TabSheet5"},     {GroupBox1, "GroupBox1"},
        {GroupBox3, "GroupBox3"},     {SealN, "SealN"},
        {Seal4, "Seal4"},             {Seal5, "Seal5"},
        {Seal6, "Seal6"},             {Seal8, "Seal8"},
        {Seal10, "Seal10"},           {DoubleSpeedR, "DoubleSpeedR"},
        {ProgressBar1, "ProgressBar1"}, {Timer1, "Timer1"},
    };
    for (const auto &[control, name] : names)
        control->setObjectName(QLatin1String(name));

    buildViewSwitch();
    buildResumeButton();
}

void TQmLaserForm1::connectHandlers()
{
    // A radio button runs its click handler whenever it becomes checked, in
    // code as well as by a click.
    const auto onChecked = [this](QRadioButton *button, void (TQmLaserForm1::*handler)()) {
        connect(button, &QRadioButton::toggled, this, [this, handler](bool checked) {
            if (checked)
                (this->*handler)();
        });
    };
    onChecked(RadioButton1, &TQmLaserForm1::RadioButton1Click);
    onChecked(RadioButton2, &TQmLaserForm1::RadioButton2Click);
    onChecked(RadioButton12, &TQmLaserForm1::RadioButton12Click);
    onChecked(RadioButton13, &TQmLaserForm1::RadioButton13Click);
    onChecked(RadioButton14, &TQmLaserForm1::RadioButton14Click);
    onChecked(RadioButton3, &TQmLaserForm1::RadioButton3Click);
    onChecked(RadioButton4, &TQmLaserForm1::RadioButton4Click);
    onChecked(RadioButton5, &TQmLaserForm1::RadioButton5Click);
    onChecked(RadioButton6, &TQmLaserForm1::RadioButton6Click);
    onChecked(RadioButton7, &TQmLaserForm1::RadioButton7Click);
    onChecked(RadioButton8, &TQmLaserForm1::RadioButton8Click);
    onChecked(RadioButton9, &TQmLaserForm1::RadioButton9Click);
    onChecked(RadioButton10, &TQmLaserForm1::RadioButton10Click);
    onChecked(RadioButton11, &TQmLaserForm1::RadioButton11Click);
    onChecked(SealN, &TQmLaserForm1::SealNClick);
    onChecked(Seal4, &TQmLaserForm1::Seal4Click);
    onChecked(Seal5, &TQmLaserForm1::Seal5Click);
    onChecked(Seal6, &TQmLaserForm1::Seal6Click);
    onChecked(Seal8, &TQmLaserForm1::Seal8Click);
    onChecked(Seal10, &TQmLaserForm1::Seal10Click);

    connect(Button1, &QPushButton::clicked, this, &TQmLaserForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TQmLaserForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TQmLaserForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TQmLaserForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TQmLaserForm1::Button5Click);
    connect(StopButton, &QPushButton::clicked, this, &TQmLaserForm1::StopButtonClick);
    connect(DoubleSpeedR, &QCheckBox::clicked, this, &TQmLaserForm1::DoubleSpeedRClick);

    void (TQmLaserForm1::*const bitBtnClicks[18])() = {
        &TQmLaserForm1::BitBtn1Click,  &TQmLaserForm1::BitBtn2Click,  &TQmLaserForm1::BitBtn3Click,
        &TQmLaserForm1::BitBtn4Click,  &TQmLaserForm1::BitBtn5Click,  &TQmLaserForm1::BitBtn6Click,
        &TQmLaserForm1::BitBtn7Click,  &TQmLaserForm1::BitBtn8Click,  &TQmLaserForm1::BitBtn9Click,
        &TQmLaserForm1::BitBtn10Click, &TQmLaserForm1::BitBtn11Click, &TQmLaserForm1::BitBtn12Click,
        &TQmLaserForm1::BitBtn13Click, &TQmLaserForm1::BitBtn14Click, &TQmLaserForm1::BitBtn15Click,
        &TQmLaserForm1::BitBtn16Click, &TQmLaserForm1::BitBtn17Click, &TQmLaserForm1::BitBtn18Click};
    void (TQmLaserForm1::*const bitBtnPopups[9])() = {
        &TQmLaserForm1::BitBtn10ContextPopup, &TQmLaserForm1::BitBtn11ContextPopup,
        &TQmLaserForm1::BitBtn12ContextPopup, &TQmLaserForm1::BitBtn13ContextPopup,
        &TQmLaserForm1::BitBtn14ContextPopup, &TQmLaserForm1::BitBtn15ContextPopup,
        &TQmLaserForm1::BitBtn16ContextPopup, &TQmLaserForm1::BitBtn17ContextPopup,
        &TQmLaserForm1::BitBtn18ContextPopup};
    for (int i = 0; i < 18; ++i)
        connect(bitBtns[i], &QPushButton::clicked, this, bitBtnClicks[i]);
    for (int i = 0; i < 9; ++i) {
        QPushButton *button = bitBtns[9 + i];
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, this, bitBtnPopups[i]);
    }

    void (TQmLaserForm1::*const deleteClicks[8])() = {
        &TQmLaserForm1::DEL1Click, &TQmLaserForm1::DEL2Click, &TQmLaserForm1::DEL3Click,
        &TQmLaserForm1::DEL4Click, &TQmLaserForm1::DEL5Click, &TQmLaserForm1::DEL6Click,
        &TQmLaserForm1::DEL7Click, &TQmLaserForm1::DEL8Click};
    for (int i = 0; i < 8; ++i) {
        connect(deleteItems[i], &QAction::triggered, this, deleteClicks[i]);
        connect(thumbImages[i], &QWidget::customContextMenuRequested, this,
                [this, i](const QPoint &pos) { thumbnailMenu(i, pos); });
    }

    // Every change of the port box's text or selection.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TQmLaserForm1::ComboBox1Change);
    connect(ComboBox1, &QComboBox::editTextChanged, this, &TQmLaserForm1::ComboBox1Change);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TQmLaserForm1::PageControl1Change);
    connect(Timer1, &QTimer::timeout, this, &TQmLaserForm1::Timer1Timer);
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
        // The click handlers of the window design, Image2Click .. Image9Click.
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
