// The road of one seal image, as the operator and the seal-design program
// travel it: another program writes the image into the arrival folder, the
// timer takes it in, and the machine (a pseudo-terminal) receives the raster
// of that image at the seal origin of the current jig point.
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cmath>

#include "queue_fixture.h"
#include "wire/wire_decoder.h"

namespace {

using queuetest::readFile;

// The image as drawn below, 16 x 3 pixels at 100 dpi with an inset of 3:
// row 0 black (kept), row 1 black except pixels 4..9, row 2 white (burned).
constexpr int kWidth = 16;
constexpr int kHeight = 3;
constexpr int kDpi = 100;

// The raster of that image, pixel positions: row 0 is all kept and only
// starts its row; row 1 runs forward with a burned run from 4 to 9; row 2
// runs backward, burned from end to end.
struct PixelMove {
    int kind;  // 0 travel, 1 cut
    int x, y;
};
constexpr PixelMove kRaster[] = {
    {0, 0, 0},
    {0, 0, 1}, {0, 4, 1}, {1, 10, 1}, {0, 16, 1},
    {0, 16, 2}, {0, 15, 2}, {1, -1, 2},
};

class SealRoad : public queuetest::QueueTest {
protected:
    void SetUp() override
    {
        QueueTest::SetUp();
        showWindow();
        // The operator types the machine's port into the port box.
        attachMachine();
        receivedBytes();
    }

    // The seal-design program's part, played by ImageMagick.
    void designProgramWrites(const QString &name) const
    {
        const QString path = inStellmar(name);
        const int status = QProcess::execute(
            QStringLiteral("convert"),
            {"-size", "16x3", "xc:white", "-fill", "black", "-draw", "rectangle 0,0 15,0", "-draw",
             "rectangle 0,1 3,1", "-draw", "rectangle 10,1 15,1", "-type", "bilevel", "-units",
             "PixelsPerCentimeter", "-density", "1x0.03", "BMP3:" + path});
        ASSERT_EQ(status, 0) << "convert failed";
        // 100 pixels a centimetre is stored as 100 a metre: the 100 dpi and
        // the inset of 3 that the design program means.
        ASSERT_EQ(readFile(path).mid(38, 8), QByteArray::fromHex("6400000003000000"));
    }

    QString settingsFile() const
    {
        return QString::fromStdString(qmtest::configRoot()) + QStringLiteral("/Velquist/QmLaser.reg");
    }

    // What reached the machine is the raster of the image, in one process and
    // one group of the engraving mode, placed at the origin that the current jig point
    // gives for this seal size.
    void expectImageEngravedAtJigPoint()
    {
        const qmwire::Decoded decoded = receivedPackets();
        int groupModes = 0;
        for (const qmwire::Packet &packet : decoded.packets) {
            if (packet.command == qmwire::Command::GroupMode) {
                EXPECT_EQ(packet.value, 1);  // the code of group mode 3
                ++groupModes;
            }
        }
        EXPECT_EQ(groupModes, 1);

        ASSERT_EQ(window.positionType, 4);  // centre of the seal on the jig point
        const double sealWidth = kWidth * 25.4 / kDpi;
        const double sealHeight = kHeight * 25.4 / kDpi;
        const double originX = window.jigX[4] - sealWidth / 2;
        const double originY = window.jigY[4] - sealHeight / 2;

        const std::vector<qmwire::Move> moves = qmwire::moves(decoded);
        ASSERT_EQ(moves.size(), std::size(kRaster));
        for (std::size_t i = 0; i < moves.size(); ++i) {
            const PixelMove &expected = kRaster[i];
            const double x = originX + expected.x * sealWidth / kWidth;
            const double y = originY + expected.y * sealHeight / kHeight;
            EXPECT_EQ(moves[i].kind, expected.kind) << "move " << i;
            EXPECT_NEAR(moves[i].x, std::lround(x * 1000), 1) << "move " << i;
            EXPECT_NEAR(moves[i].y, std::lround(y * 1000), 1) << "move " << i;
        }
    }
};

TEST_F(SealRoad, ManualModeFromArrivalToMachine)
{
    designProgramWrites("SEAL@123.BMP");
    tick(2);
    ASSERT_EQ(filesIn(stellmar), QStringList({"QMLA@123.BMP"}));
    ASSERT_FALSE(window.Image2->isHidden());

    QTest::mouseClick(window.Image2, Qt::LeftButton);
    EXPECT_EQ(window.currentFile, inStellmar("QMLA@123.BMP"));
    EXPECT_DOUBLE_EQ(window.edgeInset, 3 * 25.4 / kDpi);
    ASSERT_TRUE(window.Button4->isVisible());

    QFile::remove(settingsFile());
    QTest::mouseClick(window.Button4, Qt::LeftButton);

    expectImageEngravedAtJigPoint();
    EXPECT_TRUE(filesIn(stellmar).isEmpty());
    EXPECT_TRUE(QFile::exists(settingsFile()));
    EXPECT_TRUE(errorBoxes().empty());
    EXPECT_EQ(promptCount(), 0);
}

TEST_F(SealRoad, AutomaticModeEngravesTheArrivalAtOnce)
{
    QTest::mouseClick(window.RadioButton1, Qt::LeftButton);
    ASSERT_TRUE(window.RadioButton1->isChecked());
    QFile::remove(settingsFile());

    designProgramWrites("SEAL@124.BMP");
    tick(2);

    EXPECT_EQ(promptCount(), 1) << "the first automatic job after start-up";
    expectImageEngravedAtJigPoint();
    EXPECT_TRUE(filesIn(stellmar).isEmpty());
    EXPECT_TRUE(readFile(settingsFile()).contains("\"Auto Mode\"=dword:00000001"));
    EXPECT_TRUE(errorBoxes().empty());
}

}  // namespace
