// The controls of the main window: their names, places, sizes and captions.
#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "window/message_boxes.h"
#include "window/main_window.h"
#include "support/window_fixture.h"
#include "support/test_env.h"

namespace {

// Checks the built window against a table: the test finds each row's control by object name and
// compares only what the row fills in. A negative x leaves out the place, a zero width the size
// and a null caption the text, so a row sized 0, 0 can still have its place and caption checked.
// captionOf() reads the caption from whichever kind of widget the name leads to. Parent checks at
// the end tie sample controls to their pages, which the table cannot do.
struct ControlRow {
    const char *name;
    // Relative to the parent, as pos() gives it: BitBtn1 at 8, 16 is measured from its page. The
    // tab pages carry -1, as their place is not compared.
    int x, y;
    int width, height;    // 0: sized to its caption
    const char *caption;  // nullptr: no caption
};

// A sample of every kind of control, on the window and on each page.
const ControlRow kControls[] = {
    {"Image1", 4, 4, 400, 400, nullptr},
    {"Memo1", 4, 4, 400, 400, nullptr},
    {"Image2", 4, 408, 80, 80, nullptr},
    {"Image6", 381, 408, 80, 80, nullptr},
    {"Image9", 664, 408, 80, 80, nullptr},
    {"GroupBox2", 408, 0, 337, 41, "運作模式"},
    {"RadioButton1", 16, 16, 80, 17, "自動模式"},
    {"RadioButton2", 104, 16, 80, 17, "手動模式"},
    {"Button4", 208, 11, 97, 25, "手動開始雕刻"},
    {"GroupBox4", 408, 44, 337, 70, "雕刻模式"},
    {"RadioButton12", 16, 16, 0, 0, "垂直雕刻"},
    {"RadioButton14", 16, 48, 0, 0, "斜坡要刻外框"},
    {"Label8", 144, 22, 0, 0, "斜坡寬度      底部值    脊部值"},
    {"Edit7", 152, 38, 40, 21, nullptr},
    {"Edit9", 264, 40, 40, 21, nullptr},
    {"Label3", 416, 128, 0, 0, "輸出選擇 "},
    {"ComboBox1", 478, 120, 70, 21, nullptr},  // widened up to Button2, so that port names show
    {"Button2", 552, 120, 97, 25, "手動打點"},
    {"Button3", 656, 120, 89, 25, "雕刻外框"},
    {"Label1", 416, 160, 0, 0, "水平位置                         mm"},
    {"Edit1", 480, 152, 60, 21, nullptr},
    {"Label2", 600, 160, 0, 0, "垂直位置                      mm"},
    {"Edit2", 656, 152, 60, 21, nullptr},
    {"Label4", 416, 192, 0, 0, "雕刻速度"},
    {"Edit3", 480, 184, 49, 21, nullptr},
    {"Label5", 536, 192, 0, 0, "雷射強度  H"},
    {"Edit4", 610, 184, 55, 21, nullptr},
    {"Label6", 675, 192, 0, 0, "L"},
    {"Edit5", 688, 184, 57, 21, nullptr},
    {"PageControl1", 416, 208, 329, 161, nullptr},
    {"TabSheet1", -1, -1, 0, 0, "測量印章"},
    {"TabSheet2", -1, -1, 0, 0, "調整中心"},
    {"TabSheet3", -1, -1, 0, 0, "夾具中心"},
    {"TabSheet4", -1, -1, 0, 0, "印章測試"},
    {"TabSheet5", -1, -1, 0, 0, "待機位置"},
    {"BitBtn1", 8, 16, 75, 25, "左上"},
    {"BitBtn5", 108, 56, 75, 25, "中心"},
    {"BitBtn9", 208, 96, 75, 25, "右下"},
    {"BitBtn11", 108, 16, 75, 25, "上移"},
    {"BitBtn14", 108, 56, 75, 25, "待機位置"},
    {"RadioButton3", 24, 24, 70, 17, "左上角"},
    {"RadioButton7", 120, 60, 70, 17, "正中心"},
    {"RadioButton11", 216, 96, 70, 17, "下上角"},
    {"GroupBox1", 4, 4, 289, 77, "展示印章大小"},
    {"SealN", 16, 24, 0, 0, "公分"},
    {"Seal10", 85, 48, 0, 0, "一寸"},
    {"Button1", 160, 48, 120, 25, "展示印章開始雕刻"},
    {"GroupBox3", 4, 88, 289, 41, "光點測試"},
    {"Label7", 8, 20, 0, 0, "切割行距"},
    {"Edit6", 72, 16, 40, 21, nullptr},
    {"Button5", 160, 16, 120, 25, "測試印章開始雕刻"},
    {"Label9", 24, 24, 0, 0, "待機水平位置"},
    {"Edit10", 112, 16, 41, 21, nullptr},
    {"Label10", 24, 56, 0, 0, "待機垂直位置"},
    {"Edit11", 112, 56, 41, 21, nullptr},
    {"DoubleSpeedR", 32, 96, 97, 17, "垂直倍速處理"},
    {"ProgressBar1", 416, 376, 329, 26, nullptr},
};

// Asks the widget's own class for its text and falls back to the tab bar, since a page's caption
// stands on its tab.
QString captionOf(const TQmLaserForm1 &window, const QWidget *control)
{
    // Covers push buttons, radio buttons and check boxes, which share this base class.
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (const auto *group = qobject_cast<const QGroupBox *>(control))
        return group->title();
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    // indexOf() takes a non-const pointer but only looks the widget up; it gives -1 for a widget
    // that is not a page.
    const int page = window.PageControl1->indexOf(const_cast<QWidget *>(control));
    return page >= 0 ? window.PageControl1->tabText(page) : QString();
}

TEST(WindowControls, StandAtTheirPlaces)
{
    // Declared before the window and so destroyed after it: boxes raised while the window closes
    // are taken too.
    const qmtest::RecordedBoxes boxes;
    // Without this the window would start from whatever an earlier test saved.
    QDir(QString::fromStdString(qmtest::configRoot()) + QStringLiteral("/Velquist")).removeRecursively();
    TQmLaserForm1 window;
    window.Timer1->stop();

    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("石泉松月雷射雕刻機小精靈 1.00 (2007/3/16)"));
    EXPECT_EQ(window.size(), QSize(qm::window::kClientWidth, qm::window::kClientHeight));
    for (const ControlRow &row : kControls) {
        SCOPED_TRACE(row.name);
        // The search goes down through group boxes and pages, so nested controls are found from
        // the window itself.
        const auto *control = window.findChild<QWidget *>(QLatin1String(row.name));
        // Ends the test on a missing name, since the lines below dereference the pointer.
        ASSERT_NE(control, nullptr);
        // Zero is a real coordinate (GroupBox2 has y 0), so the mark for "not compared" has to be
        // negative.
        if (row.x >= 0) {
            EXPECT_EQ(control->pos(), QPoint(row.x, row.y));
        }
        if (row.width > 0) {
            EXPECT_EQ(control->size(), QSize(row.width, row.height));
        }
        if (row.caption) {
            EXPECT_EQ(captionOf(window, control), QString::fromUtf8(row.caption));
        }
    }
    // Each page holds its own controls.
    EXPECT_EQ(window.BitBtn1->parentWidget(), window.TabSheet1);
    // Places repeat from page to page: BitBtn5 and BitBtn14 both stand at 108, 56. Only the parent
    // shows that a control is on the right page.
    EXPECT_EQ(window.BitBtn14->parentWidget(), window.TabSheet2);
    EXPECT_EQ(window.RadioButton3->parentWidget(), window.TabSheet3);
    EXPECT_EQ(window.GroupBox1->parentWidget(), window.TabSheet4);
    EXPECT_EQ(window.DoubleSpeedR->parentWidget(), window.TabSheet5);
}

}  // namespace
