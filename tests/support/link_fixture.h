// A main window wired to a pseudo-terminal machine, and the packets it
// received in a comparable form.
#pragma once

#include <QComboBox>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "support/window_fixture.h"
#include "wire/wire_decoder.h"

namespace linktest {

// One packet as the tests compare it: the command and its fields that matter
// (x and y of a move; the value of a dwell, speed, power or mode packet).
struct Step {
    qmwire::Command command{};
    int32_t a = 0;
    int32_t b = 0;
    bool operator==(const Step &) const = default;
};

inline void PrintTo(const Step &step, std::ostream *out)
{
    *out << qmwire::commandName(step.command) << "(" << step.a << ", " << step.b << ")";
}

inline Step travel(int32_t x, int32_t y) { return {qmwire::Command::TravelMove, x, y}; }
inline Step cut(int32_t x, int32_t y) { return {qmwire::Command::CutMove, x, y}; }

// The packets of a stream; a stray byte fails the test.
inline std::vector<Step> steps(const std::vector<uint8_t> &bytes)
{
    const qmwire::Decoded decoded = qmwire::decode(bytes);
    EXPECT_TRUE(decoded.strayBytes.empty()) << decoded.strayBytes.size() << " stray bytes";
    std::vector<Step> result;
    for (const qmwire::Packet &p : decoded.packets) {
        switch (p.command) {
        case qmwire::Command::TravelMove:
        case qmwire::Command::CutMove:
            result.push_back({p.command, p.x, p.y});
            break;
        case qmwire::Command::ProcessParams:
            result.push_back({p.command, p.param1, p.param2});
            break;
        case qmwire::Command::ProcessPrefix:
            result.push_back({p.command, p.sub, 0});
            break;
        default:
            result.push_back({p.command, p.value, 0});
        }
    }
    return result;
}

// The settings every test uses: speed 100, powers 30 / 20.
constexpr int kSpeed = 100, kHighPower = 30, kLowPower = 20;

// Process start and group start of a job of the given group mode code.
inline std::vector<Step> framingHead(int modeCode)
{
    using qmwire::Command;
    return {{Command::ProcessPrefix, 0x11, 0}, {Command::ProcessParams, 1, 1}, {Command::ProcessTrailer, 0, 0},
            {Command::GroupMode, modeCode, 0},  {Command::Speed, kSpeed * 1000, 0},
            {Command::LowPower, kLowPower * 16384 / 100, 0}, {Command::HighPower, kHighPower * 16384 / 100, 0}};
}
inline std::vector<Step> framingTail()
{
    return {{qmwire::Command::GroupEnd, 0, 0}, {qmwire::Command::ProcessEnd, 0, 0}};
}
// Group mode codes of the direct commands (mode 0) and of engraving jobs (mode 3).
constexpr int kDirectModeCode = 0x00, kJobModeCode = 0x01;
// Bytes of the framing before the moves with the settings above.
constexpr std::size_t kFramingHeadBytes = 20 + 18;

inline std::vector<Step> concat(std::initializer_list<std::vector<Step>> parts)
{
    std::vector<Step> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class LinkTest : public qmtest::WindowFixture {
protected:
    LinkTest()
    {
        window.speed = kSpeed;
        window.highPower = kHighPower;
        window.lowPower = kLowPower;
        window.homeX = window.homeY = 0;
        machine = std::make_unique<qmtest::MachinePty>();
        usePort(*machine);
    }

    void SetUp() override
    {
        ASSERT_NE(window.moveToFn, nullptr) << "the encoder library was not bound";
        window.Memo1->clear();
    }

    void usePort(const qmtest::MachinePty &pty) { usePort(QString::fromStdString(pty.path())); }
    void usePort(const QString &text) { window.ComboBox1->setEditText(text); }
    QString portText(const qmtest::MachinePty &pty) const { return QString::fromStdString(pty.path()); }

    // Every line, empty ones included (logLines() passes over those).
    QStringList log() const
    {
        const QString text = window.Memo1->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    QStringList openedLog(const qmtest::MachinePty &pty) const
    {
        return {portText(pty), QStringLiteral("Com Port OK.")};
    }
};

}  // namespace linktest
