// The window with a journal of its own: empty input folders and no journal
// at its start, the seal placed at jig point 104.00 / 104.00, the 續刻
// question answered by the test, and the burn of what a machine received.
#pragma once

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "wire/burn_preview.h"
#include "jobs/seal_digest.h"
#include "journal/job_journal.h"
#include "window/resume_dialog.h"
#include "panel/queue/queue_fixture.h"
#include "support/bmp_writer.h"
#include "support/test_env.h"
#include "wire/wire_decoder.h"

namespace resumetest {

inline std::string text(const QString &value)
{
    return value.toStdString();
}

// Removed before the window is built, so that it starts on no journal.
class FreshJournal {
protected:
    FreshJournal()
    {
        for (const QString &file : {journalPath(), journalPath() + QStringLiteral(".1")})
            QFile::remove(file);
    }
    static QString journalPath() { return qm::journal::defaultJournalPath(); }
};

// 254 dpi, so a pixel is 0.1 mm: kept columns and burned runs two pixels
// wide, every row cutting many short runs. 176 x 46 pixels make a vertical
// job of about 46 KB.
inline std::vector<uint8_t> stripedSeal(int width = 176, int height = 46)
{
    return qmtest::bmpOfPixels(width, height, {.dpi = 254}, [](int x, int y) { return (x / 2 + y) % 2 == 0; });
}

// Kept squares of five pixels on a burned floor, for the slope: every square
// stands in its own slope.
inline std::vector<uint8_t> squaresSeal(int width, int height)
{
    return qmtest::bmpOfPixels(width, height, {.dpi = 254},
                               [](int x, int y) { return !((x / 5) % 3 == 1 && (y / 5) % 3 == 1); });
}

class ResumeTest : public FreshJournal, public queuetest::QueueTest {
protected:
    ResumeTest()
    {
        window.positionType = 4;
        window.jigX[4] = window.jigY[4] = 104.0;
        window.updateOrigin();
        window.homeX = window.homeY = 0;
        window.RadioButton12->setChecked(true);
        window.doubleSpeed = 0;
        window.Edit7->setText(QStringLiteral("0.50"));
        window.Edit7Exit();
        boxes.clear();
    }
    ~ResumeTest() override { qm::window::setResumeRowHook({}); }

    // A queue file, shown and selected as the operator selects it.
    QString selectQueued(const QString &name, const std::vector<uint8_t> &bytes)
    {
        const QString path = inStellmar(name);
        EXPECT_TRUE(qmtest::writeFile(path.toStdString(), bytes));
        window.FormActivate();
        for (int i = 0; i < window.thumbCount; ++i)
            if (window.thumbFiles[i] == path)
                window.selectQueuedImage(i);
        EXPECT_EQ(window.currentFile, path);
        return path;
    }

    // The bytes of the job of `path` as it goes out whole, from a copy of
    // the file (the copy is engraved and deleted, the file stays); where its
    // raster lay goes to wholeJobGeometry.
    std::vector<uint8_t> wholeJobBytes(const QString &path)
    {
        const QString copy = path + QStringLiteral(".copy");
        EXPECT_TRUE(QFile::copy(path, copy));
        attachMachine();
        window.linePace = qmtest::kFastLinePace;
        const QString selected = window.currentFile;
        window.currentFile = copy;
        window.Button4Click();
        wholeJobGeometry = geometryOf(window);
        // The refresh after a whole job drops the selection: made again.
        window.FormActivate();
        for (int i = 0; i < window.thumbCount; ++i)
            if (window.thumbFiles[i] == selected)
                window.selectQueuedImage(i);
        return receivedBytes();
    }

    // The 續刻 question is answered with the row it proposes, moved by
    // `rowsLater`, or cancelled.
    void answerResume(std::optional<int> rowsLater = 0)
    {
        qm::window::setResumeRowHook([this, rowsLater](const qm::window::ResumeQuestion &question) -> std::optional<int> {
            questions.push_back(question);
            if (!rowsLater)
                return std::nullopt;
            return question.proposedRow + *rowsLater;
        });
    }

    qm::journal::JournalJob lastJob() const
    {
        const qm::journal::JournalState state = qm::journal::readJournal(journalPath());
        EXPECT_TRUE(state.error.isEmpty()) << text(state.error);
        EXPECT_TRUE(state.lastJob.has_value()) << "no job in the journal";
        return state.lastJob.value_or(qm::journal::JournalJob{});
    }

    // Where the raster of the last job lay, for reading back its burn.
    static qmwire::RasterGeometry geometryOf(const TQmLaserForm1 &window)
    {
        return {window.originX, window.originY, window.sealWidth, window.sealHeight, window.bitmapWidth,
                window.bitmapHeight};
    }

    std::vector<qm::window::ResumeQuestion> questions;
    qmwire::RasterGeometry wholeJobGeometry;
};

// What the bytes burn, raster pixel by pixel.
inline qmwire::BurnTones burnOf(const std::vector<uint8_t> &bytes, const qmwire::RasterGeometry &geometry)
{
    return qmwire::burnTones(qmwire::moves(qmwire::decode(bytes)), geometry);
}

// Two burns on one blank: each pixel as the stronger of them left it.
inline qmwire::BurnTones together(qmwire::BurnTones a, const qmwire::BurnTones &b)
{
    for (std::size_t i = 0; i < a.tone.size() && i < b.tone.size(); ++i)
        a.tone[i] = std::max(a.tone[i], b.tone[i]);
    return a;
}

// The pixels where two burns differ.
inline int differingPixels(const qmwire::BurnTones &a, const qmwire::BurnTones &b)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    int differing = 0;
    for (std::size_t i = 0; i < a.tone.size(); ++i)
        differing += a.tone[i] != b.tone[i] ? 1 : 0;
    return differing;
}

// The packets before a job's first move, and after its last.
struct Framing {
    std::vector<qmwire::Command> head, tail;
};
inline Framing framingOf(const std::vector<uint8_t> &bytes)
{
    const qmwire::Decoded decoded = qmwire::decode(bytes);
    Framing framing;
    const auto isMove = [](const qmwire::Packet &p) {
        return p.command == qmwire::Command::TravelMove || p.command == qmwire::Command::CutMove ||
               p.command == qmwire::Command::PowerLevel;
    };
    const auto first = std::find_if(decoded.packets.begin(), decoded.packets.end(), isMove);
    const auto last = std::find_if(decoded.packets.rbegin(), decoded.packets.rend(), isMove).base();
    for (auto p = decoded.packets.begin(); p != first; ++p)
        framing.head.push_back(p->command);
    for (auto p = last; p != decoded.packets.end(); ++p)
        framing.tail.push_back(p->command);
    return framing;
}
inline bool operator==(const Framing &a, const Framing &b)
{
    return a.head == b.head && a.tail == b.tail;
}

// The moves of the whole job from the move that begins raster row `row`:
// what a job resumed there must send.
// The raster row a move lies in.
inline int rowOfMove(const qmwire::Move &move, const qmwire::RasterGeometry &g)
{
    return int(std::lround((move.y / 1000.0 - g.originY) * g.rasterHeight / g.sealHeight));
}

inline std::vector<qmwire::Move> movesFromRow(const std::vector<qmwire::Move> &whole, int row,
                                              const qmwire::RasterGeometry &g)
{
    const auto first = std::find_if(whole.begin(), whole.end(),
                                    [&](const qmwire::Move &m) { return rowOfMove(m, g) >= row; });
    return {first, whole.end()};
}

inline bool sameMoves(const std::vector<qmwire::Move> &a, const std::vector<qmwire::Move> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const qmwire::Move &x, const qmwire::Move &y) {
        return x.kind == y.kind && x.x == y.x && x.y == y.y && x.level == y.level;
    });
}

}  // namespace resumetest
