// The serial link against a pseudo-terminal machine: opening on demand, line
// settings, port changes, ports that cannot be opened, and a machine that
// goes away or stalls in the middle of a job.
#include "support/link_fixture.h"
#include "link/move_sink.h"

#include <QSerialPort>
#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <numeric>

#include "platform/platform.h"

namespace linktest {
namespace {

void writeBytes(TQmLaserForm1 &window, const std::vector<uint8_t> &bytes)
{
    window.writePort(bytes.data(), static_cast<int>(bytes.size()));
}

// A job large enough to outlast any pseudo-terminal buffer (11 bytes a record).
void buildLargeJob(TQmLaserForm1 &window, int records)
{
    const qmwire::RasterGeometry geometry{.sealWidth = 100.0, .sealHeight = 100.0, .rasterWidth = 1000,
                                          .rasterHeight = 1000};
    qm::link::RecordSink sink(geometry, [&window](const MoveRecord &record) { window.addMove(record); });
    window.startRecords();
    for (int i = 0; i < records; ++i)
        sink.addPixelMove(i % 2, i % 1000, i / 1000);
}

TEST_F(LinkTest, FirstWriteOpensThePortAndLogsItsName)
{
    EXPECT_EQ(window.portOpen, 0);
    window.writePort(nullptr, 0);  // zero bytes still open the port
    EXPECT_EQ(window.portOpen, 1);
    EXPECT_EQ(log(), openedLog(*machine));

    // Eight-bit clean, no translation, no flow-control characters taken out.
    std::vector<uint8_t> everyByte(256);
    std::iota(everyByte.begin(), everyByte.end(), 0);
    writeBytes(window, everyByte);
    writeBytes(window, {0x11, 0x13, 0x0A});
    std::vector<uint8_t> expected = everyByte;
    expected.insert(expected.end(), {0x11, 0x13, 0x0A});
    EXPECT_EQ(machine->drain(), expected);
    EXPECT_EQ(log(), openedLog(*machine)) << "an open port is not opened again";

    const termios line = machine->lineSettings();
    EXPECT_EQ(cfgetospeed(&line), B19200);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_TRUE(boxes.empty());
}

// Line settings that are not the machine's, as another program may leave them
// (a pseudo-terminal keeps speed and input flags, but always has 8 bits and no
// parity).
void setForeignLine(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios line{};
    ASSERT_EQ(::tcgetattr(fd, &line), 0);
    ::cfsetispeed(&line, B9600);
    ::cfsetospeed(&line, B9600);
    line.c_iflag = (line.c_iflag & ~IGNPAR) | INPCK | IXON;
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &line), 0);
    ::close(fd);
}

// When the port closes (after every seal-image job, on a port change) the
// system may still be sending the tail of a job: the line must stay as it is
// while the port is open, and not switch back, mid-byte, to what it was before.
TEST_F(LinkTest, ClosingLeavesTheLineAtTheMachineSettings)
{
    setForeignLine(machine->path());
    writeBytes(window, {0x80});
    ASSERT_EQ(window.portOpen, 1);
    const termios open = machine->lineSettings();
    EXPECT_EQ(cfgetospeed(&open), B19200);

    window.closePort();
    const termios closed = machine->lineSettings();
    EXPECT_EQ(cfgetospeed(&closed), B19200);
    EXPECT_EQ(cfgetispeed(&closed), cfgetispeed(&open));
    EXPECT_EQ(closed.c_cflag, open.c_cflag);
    EXPECT_EQ(closed.c_iflag, open.c_iflag);
    EXPECT_EQ(machine->drain(), std::vector<uint8_t>{0x80});
}

TEST_F(LinkTest, PortChangeClosesThePortAndTheNextWriteOpensTheNewOne)
{
    qmtest::MachinePty second;
    writeBytes(window, {0x80});
    ASSERT_EQ(window.portOpen, 1);
    window.settingsDirty = false;

    usePort(second);
    EXPECT_EQ(window.portOpen, 0);
    EXPECT_TRUE(window.settingsDirty);
    // Closed at once: nothing holds the first device any more.
    const int fd = ::open(machine->path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);

    writeBytes(window, {0xD0});
    EXPECT_EQ(machine->drain(), std::vector<uint8_t>{0x80});
    EXPECT_EQ(second.drain(), std::vector<uint8_t>{0xD0});
    EXPECT_EQ(log(), openedLog(*machine) + openedLog(second));

    window.ComboBox1->setCurrentIndex(4);
    EXPECT_EQ(window.serialPortIndex, 4);
    EXPECT_EQ(window.ComboBox1->currentText(), QStringLiteral("COM5"));
}

// A port typed as a path outside /dev, as a link to the machine's device:
// by its full path and relative to the working folder, it opens, a job's
// bytes arrive, and the device is held: another window cannot open it by its
// own name meanwhile.
TEST_F(LinkTest, APortTypedAsAPathOutsideDevOpens)
{
    TQmLaserForm1 other;
    other.Timer1->stop();
    other.ComboBox1->setEditText(portText(*machine));
    QTemporaryDir links;
    ASSERT_TRUE(links.isValid());
    const QString working = links.path() + QStringLiteral("/work");
    ASSERT_TRUE(QDir().mkdir(working));
    for (const QString &link : {links.path() + QStringLiteral("/ttyV0"), working + QStringLiteral("/ttyV0")})
        ASSERT_TRUE(QFile::link(portText(*machine), link));
    const QString workingBefore = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working));
    for (const QString &typed :
         {links.path() + QStringLiteral("/ttyV0"), QStringLiteral("./ttyV0"), QStringLiteral("../ttyV0")}) {
        SCOPED_TRACE(typed.toStdString());
        usePort(typed);
        window.Memo1->clear();
        buildLargeJob(window, 10);
        const qm::link::StreamResult result = window.sendJob(window.prepareBufferedJob());
        EXPECT_EQ(result.outcome, qm::link::StreamResult::Outcome::Whole) << result.reason;
        EXPECT_EQ(result.portOpening.error, qm::link::PortOpenError::None) << result.portOpening.errorString;
        EXPECT_EQ(machine->drain().size(), result.total);
        EXPECT_EQ(log().mid(0, 2), (QStringList{typed, QStringLiteral("Com Port OK.")}));
        writeBytes(other, {0xA0});
        EXPECT_EQ(other.portOpen, 0);
        window.closePort();
    }
    QDir::setCurrent(workingBefore);
    EXPECT_TRUE(machine->drain().empty());
}

// A direct write to a port that cannot be opened drops the bytes without a
// word; the next write tries again. (A job says why: below.)
struct UnopenablePort {
    const char *name;
    void (*choose)(TQmLaserForm1 &window, const QString &regularFile);
};

class UnopenablePortTest : public LinkTest, public ::testing::WithParamInterface<UnopenablePort> {};

TEST_P(UnopenablePortTest, DropsBytesSilentlyAndRetriesLater)
{
    QTemporaryFile regularFile;
    ASSERT_TRUE(regularFile.open());
    regularFile.write("untouched");
    regularFile.flush();

    GetParam().choose(window, regularFile.fileName());
    window.Memo1->clear();
    writeBytes(window, {0x80, 0x00, 0x01});
    window.writePort(nullptr, 0);
    EXPECT_EQ(window.portOpen, 0);
    EXPECT_TRUE(log().isEmpty()) << log().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(boxes.empty());
    regularFile.seek(0);
    EXPECT_EQ(regularFile.readAll(), QByteArray("untouched"));

    usePort(*machine);
    writeBytes(window, {0xD0});
    EXPECT_EQ(machine->drain(), std::vector<uint8_t>{0xD0}) << "the dropped bytes stay dropped";
    EXPECT_EQ(log(), openedLog(*machine));
}

INSTANTIATE_TEST_SUITE_P(
    Ports, UnopenablePortTest,
    ::testing::Values(
        UnopenablePort{"EmptyListItem",
                       [](TQmLaserForm1 &window, const QString &) {
                           window.ComboBox1->setCurrentIndex(window.ComboBox1->count() - 1);
                       }},
        UnopenablePort{"MissingDevice",
                       [](TQmLaserForm1 &window, const QString &) {
                           window.ComboBox1->setEditText(QStringLiteral("/dev/qmlaser-no-such-port"));
                       }},
        UnopenablePort{"RegularFile",
                       [](TQmLaserForm1 &window, const QString &file) {
                           window.ComboBox1->setEditText(file);
                       }}),
    [](const auto &info) { return std::string(info.param.name); });

// A job whose port does not open: nothing goes, and its box tells why the
// port did not open, not that a write failed.
TEST_F(LinkTest, AJobWhosePortDoesNotOpenSaysWhy)
{
    usePort(QStringLiteral("/dev/qmlaser-no-such-port"));
    buildLargeJob(window, 10);
    window.Memo1->clear();
    const qm::link::StreamResult result = window.sendJob(window.prepareBufferedJob());
    EXPECT_EQ(result.outcome, qm::link::StreamResult::Outcome::Failed);
    EXPECT_EQ(result.sent, 0u);
    EXPECT_EQ(result.portOpening.error, qm::link::PortOpenError::NotFound);

    window.reportUnfinishedJob(result, QString());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes.front().text.startsWith(QString::fromUtf8("雕刻未開始：無法開啟序列埠 /dev/qmlaser-no-such-port：找不到")))
        << boxes.front().text.toStdString();
    ASSERT_EQ(log().size(), 1) << log().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(log().front().endsWith(QStringLiteral("No such file or directory"))) << log().front().toStdString();
}

// The system refusing this user the device: the job's box says so and names the
// dialout group with the command; the log keeps the system's words. Root
// passes every permission check, so as root a child that has become
// "nobody" meets the refusal.
TEST_F(LinkTest, APortTheSystemRefusesNamesTheDialoutGroup)
{
    ASSERT_EQ(::chmod(machine->path().c_str(), 0), 0);
    QString box, logLine, user;
    buildLargeJob(window, 10);
    const auto runJob = [this] { window.reportUnfinishedJob(window.sendJob(window.prepareBufferedJob()), QString()); };
    if (::geteuid() != 0) {
        runJob();
        ASSERT_EQ(boxes.size(), 1u);
        box = boxes.front().text;
        logLine = log().join(QLatin1Char('\n'));
        user = qm::platform::loginName();
    } else {
        int answer[2];
        ASSERT_EQ(::pipe(answer), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(answer[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            runJob();
            const QByteArray told = (boxes.empty() ? QString() : boxes.front().text).toUtf8() + '\0' +
                                    log().join(QLatin1Char('\n')).toUtf8() + '\0' + qm::platform::loginName().toUtf8();
            [[maybe_unused]] auto sent = ::write(answer[1], told.constData(), told.size());
            ::_exit(0);
        }
        ::close(answer[1]);
        QByteArray told;
        char chunk[4096];
        for (ssize_t got; (got = ::read(answer[0], chunk, sizeof chunk)) > 0;)
            told.append(chunk, got);
        ::close(answer[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
            GTEST_SKIP() << "this root cannot become nobody";
        const QList<QByteArray> parts = told.split('\0');
        ASSERT_EQ(parts.size(), 3) << told.toStdString();
        box = QString::fromUtf8(parts[0]);
        logLine = QString::fromUtf8(parts[1]);
        user = QString::fromUtf8(parts[2]);
    }
    ::chmod(machine->path().c_str(), 0620);
    EXPECT_TRUE(box.contains(QString::fromUtf8("沒有使用序列埠的權限"))) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("sudo usermod -aG dialout ") + user)) << box.toStdString();
    EXPECT_FALSE(user.isEmpty());
    EXPECT_TRUE(logLine.contains(QString::fromUtf8("（沒有權限）：") + QString::fromLocal8Bit(std::strerror(EACCES))))
        << logLine.toStdString();
    EXPECT_EQ(window.portOpen, 0);
}

// Another process holding the device, the way serial tools hold one.
// LockFile: another program's QSerialPort (its lock file and the exclusive
// mode, no flock), held in this process.
enum class Hold { Flock, ExclusiveMode, LockFile };

class DeviceHolder {
public:
    DeviceHolder(const std::string &path, Hold hold)
    {
        if (hold == Hold::LockFile) {
            port_ = std::make_unique<QSerialPort>(QString::fromStdString(path));
            held_ = port_->open(QIODevice::ReadWrite);
            return;
        }
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            // Only async-signal-safe calls between fork and _exit.
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
            const bool held = fd >= 0 && (hold == Hold::Flock ? ::flock(fd, LOCK_EX | LOCK_NB) == 0
                                                              : ::ioctl(fd, TIOCEXCL) == 0);
            char answer = held ? '1' : '0';
            [[maybe_unused]] auto sent = ::write(ready[1], &answer, 1);
            [[maybe_unused]] auto got = ::read(release[0], &answer, 1);
            if (hold == Hold::ExclusiveMode)
                ::ioctl(fd, TIOCNXCL);  // the mode belongs to the device, not to this descriptor
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char answer = '0';
        held_ = ::read(ready[0], &answer, 1) == 1 && answer == '1';
        ::close(ready[0]);
        release_ = release[1];
    }
    ~DeviceHolder() { letGo(); }
    bool held() const { return held_; }
    void letGo()
    {
        port_.reset();
        if (child_ <= 0)
            return;
        ::close(release_);
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
    }

private:
    pid_t child_ = -1;
    int release_ = -1;
    bool held_ = false;
    std::unique_ptr<QSerialPort> port_;
};

class HeldDeviceTest : public LinkTest, public ::testing::WithParamInterface<Hold> {};

TEST_P(HeldDeviceTest, CannotBeOpenedUntilReleased)
{
    if (GetParam() == Hold::ExclusiveMode && ::geteuid() == 0)
        GTEST_SKIP() << "the exclusive mode does not stop root";
    setForeignLine(machine->path());
    DeviceHolder holder(machine->path(), GetParam());
    ASSERT_TRUE(holder.held());
    const termios held = machine->lineSettings();

    writeBytes(window, {0x80});
    EXPECT_EQ(window.portOpen, 0);
    EXPECT_TRUE(log().isEmpty());
    // A job on the held port says who holds it, with the system's words in the log.
    buildLargeJob(window, 10);
    window.reportUnfinishedJob(window.sendJob(window.prepareBufferedJob()), QString());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes.front().text.contains(QString::fromUtf8("正被其他程式使用"))) << boxes.front().text.toStdString();
    ASSERT_EQ(log().size(), 1);
    EXPECT_TRUE(log().front().contains(QString::fromUtf8("（被其他程式佔用）："))) << log().front().toStdString();
    // The holder's line is left as it is.
    const termios after = machine->lineSettings();
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&held));
    EXPECT_EQ(after.c_iflag, held.c_iflag);

    holder.letGo();
    writeBytes(window, {0xD0});
    EXPECT_EQ(window.portOpen, 1);
    EXPECT_EQ(machine->drain(), std::vector<uint8_t>{0xD0});
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldDeviceTest, ::testing::Values(Hold::Flock, Hold::ExclusiveMode, Hold::LockFile),
                         [](const auto &info) {
                             switch (info.param) {
                             case Hold::Flock: return std::string("Flock");
                             case Hold::ExclusiveMode: return std::string("ExclusiveMode");
                             case Hold::LockFile: return std::string("LockFile");
                             }
                             return std::string();
                         });

TEST_F(LinkTest, SecondWindowCannotOpenThePortTheFirstHolds)
{
    TQmLaserForm1 other;
    other.Timer1->stop();
    other.ComboBox1->setEditText(portText(*machine));
    other.Memo1->clear();

    writeBytes(window, {0x80});
    ASSERT_EQ(window.portOpen, 1);
    writeBytes(other, {0xA0});
    EXPECT_EQ(other.portOpen, 0);
    EXPECT_TRUE(other.Memo1->toPlainText().isEmpty());

    window.closePort();
    writeBytes(other, {0xD0});
    EXPECT_EQ(other.portOpen, 1);
    EXPECT_EQ(machine->drain(), (std::vector<uint8_t>{0x80, 0xD0}));
}

TEST_F(LinkTest, MachineGoneMidJobEndsTheJobAndTheNextPortWorks)
{
    buildLargeJob(window, 100000);  // about 1.1 MB
    machine->closeLeaderAfter(20000);
    const qm::link::StreamResult result = window.sendJob(window.prepareBufferedJob());

    EXPECT_EQ(result.outcome, qm::link::StreamResult::Outcome::Failed);
    EXPECT_GE(result.sent, 20000u) << "the machine's bytes, and what the system held for it";
    EXPECT_LT(result.sent, 40000u) << "the device fails at the first write after the machine went";
    EXPECT_GT(result.total, 1'000'000u);
    EXPECT_EQ(machine->received(), 20000u);
    EXPECT_EQ(window.portOpen, 0);
    EXPECT_EQ(log(), openedLog(*machine)) << "the job's caller reports it";
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(window.chunkList.empty());

    qmtest::MachinePty fresh;
    usePort(fresh);
    window.moveHeadTo(1.0, 2.0);
    EXPECT_EQ(steps(fresh.drain()), std::vector<Step>{travel(1000, 2000)});
    EXPECT_EQ(log().mid(2), openedLog(fresh));
}

TEST_F(LinkTest, StalledMachineCostsOneTimeOutPerJob)
{
    buildLargeJob(window, 50000);  // about 550 KB, well past what the line buffers
    machine->stopReadingAfter(10000);
    const qm::link::StreamResult result = window.sendJob(window.prepareBufferedJob());

    EXPECT_EQ(result.outcome, qm::link::StreamResult::Outcome::Failed);
    EXPECT_TRUE(result.reason.ends_with(" 毫秒內沒有送出任何位元組")) << result.reason;
    EXPECT_EQ(window.portOpen, 0);
    EXPECT_EQ(log(), openedLog(*machine)) << "no attempt to reopen during the job";
}

}  // namespace
}  // namespace linktest
