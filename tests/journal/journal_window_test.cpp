// The job journal through the window, at a pace far above the line's: every
// job's records, a failed job's end on the disk before its box, 續刻 offered
// for that seal only, refused when a setting differs, the start-up's account
// of a job the program did not see to its end, and the demo seal going on.
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "jobs/demo_seal_drawing.h"
#include "jobs/job_time.h"
#include "journal/resume_plan.h"
#include "resume_fixture.h"

namespace {

using namespace resumetest;
using qm::journal::JobKind;
using qm::journal::JobOutcome;

class JournalWindow : public ResumeTest {};

// Each kind of job leaves its start, with what it is and the settings it
// used, and its end with the count, which is the whole job's.
TEST_F(JournalWindow, EveryJobKeepsItsStartAndItsEnd)
{
    struct Case {
        const char *name;
        JobKind kind;
        std::function<void(TQmLaserForm1 &)> run;
        int rows;
    };
    const QString seal = inStellmar(QStringLiteral("QMLA@001.BMP"));
    ASSERT_TRUE(qmtest::writeFile(seal.toStdString(), stripedSeal(40, 12)));
    const QString content = qm::jobs::fileSha256(seal);
    const std::vector<Case> cases = {
        {"seal image", JobKind::SealImage,
         [&seal](TQmLaserForm1 &window) {
             window.currentFile = seal;
             window.Button4Click();
         },
         12},
        {"demo seal", JobKind::DemoSeal, [](TQmLaserForm1 &window) { window.Button1Click(); },
         qm::jobs::kDemoSealPixels},
        {"light-spot test", JobKind::LightSpotTest, [](TQmLaserForm1 &window) { window.Button5Click(); }, 0},
    };
    for (const Case &c : cases) {
        attachMachine();
        c.run(window);
        const std::vector<uint8_t> sent = receivedBytes();
        const qm::journal::JournalJob job = lastJob();
        EXPECT_EQ(job.start.kind, c.kind) << c.name;
        EXPECT_TRUE(job.endedWhole()) << c.name;
        EXPECT_EQ(job.start.totalBytes, qint64(sent.size())) << c.name;
        EXPECT_EQ(job.bytesHanded, qint64(sent.size())) << c.name;
        EXPECT_EQ(job.start.totalRows, c.rows) << c.name;
        EXPECT_EQ(job.row, std::max(c.rows - 1, 0)) << c.name << ": the last row";
        EXPECT_EQ(job.start.originXmm, window.originX) << c.name;
        EXPECT_EQ(job.start.settings[QStringLiteral("referenceX")].toDouble(), 104.0) << c.name;
        EXPECT_EQ(job.start.settings[QStringLiteral("speed")].toInt(), window.speed) << c.name;
        EXPECT_EQ(job.start.sealFile, c.kind == JobKind::SealImage ? seal : QString()) << c.name;
        EXPECT_EQ(job.start.sealSha256.isEmpty(), c.kind == JobKind::LightSpotTest) << c.name;
        if (c.kind == JobKind::SealImage) {
            EXPECT_EQ(job.start.sealSha256, content);
        }
        EXPECT_TRUE(window.ResumeButton->isHidden()) << c.name << ": nothing to go on with";
    }
    EXPECT_FALSE(QFile::exists(seal));
    EXPECT_TRUE(boxes.empty());
}

// A journal that cannot be written stops no job: the operator is told once
// a run, with the file and the reason, and each failure is logged.
TEST_F(JournalWindow, AJournalThatCannotBeWrittenIsToldOnceAndTheJobsGoOn)
{
    QTemporaryDir data;
    QFile blocker(data.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = data.filePath(QStringLiteral("blocker/QmLaser/jobs.journal"));
    window.jobJournal = qm::journal::JobJournal(unwritable);

    for (int job = 0; job < 2; ++job) {
        attachMachine();
        window.Button5Click();
        EXPECT_FALSE(receivedBytes().empty()) << "job " << job << " went out";
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes.front().text.contains(unwritable)) << text(boxes.front().text);
    EXPECT_EQ(logLines().filter(unwritable).size(), 2) << "the start of each job; no record follows a lost start";
    EXPECT_TRUE(window.openJournalJobs.empty());
}

// The machine goes away: the journal holds the failed end before the box
// tells of it, the file stays, and 續刻 shows where Stop shows during a job,
// for this seal only.
TEST_F(JournalWindow, AFailedJobIsOnTheDiskBeforeItsBoxAndOffersToGoOn)
{
    showWindow();
    const QString seal = selectQueued(QStringLiteral("QMLA@001.BMP"), stripedSeal());
    attachMachine();
    machine->closeLeaderAfter(3000);
    std::optional<qm::journal::JournalJob> atTheBox;
    boxes.onBox = [&] { atTheBox = lastJob(); };
    leftClick(window.Button4);

    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_TRUE(atTheBox.has_value());
    EXPECT_EQ(atTheBox->outcome, JobOutcome::Failed);
    EXPECT_FALSE(atTheBox->failureReason.isEmpty());
    EXPECT_GT(atTheBox->bytesHanded, 0);
    EXPECT_TRUE(boxes.front().text.contains(QString::fromUtf8("已送出 %1 位元組中的 %2")
                                                .arg(atTheBox->start.totalBytes)
                                                .arg(atTheBox->bytesHanded)))
        << text(boxes.front().text);
    EXPECT_TRUE(QFile::exists(seal));

    ASSERT_TRUE(window.ResumeButton->isVisible());
    EXPECT_EQ(window.ResumeButton->geometry(), window.StopButton->geometry());
    EXPECT_EQ(window.ResumeButton->text(), QString::fromUtf8("續刻"));
    EXPECT_LT(window.ProgressBar1->geometry().right(), window.ResumeButton->x()) << "the bar makes room";
    // For a look at the window: QM_SCREENSHOT_DIR=folder.
    if (const QString shots = qEnvironmentVariable("QM_SCREENSHOT_DIR"); !shots.isEmpty())
        window.grab().save(shots + QStringLiteral("/window-resume-offered.png"));

    // Going on is a choice of manual mode.
    window.RadioButton1->setChecked(true);
    EXPECT_FALSE(window.ResumeButton->isVisible());
    window.RadioButton2->setChecked(true);
    EXPECT_TRUE(window.ResumeButton->isVisible());

    // Another seal, or none selected: nothing to go on with.
    selectQueued(QStringLiteral("QMLA@002.BMP"), stripedSeal(40, 12));
    EXPECT_FALSE(window.ResumeButton->isVisible());
    EXPECT_EQ(window.ProgressBar1->geometry().right(), window.StopButton->geometry().right());
    window.FormActivate();
    EXPECT_FALSE(window.ResumeButton->isVisible());
    window.selectQueuedImage(0);
    EXPECT_TRUE(window.ResumeButton->isVisible());

    // Cancelled: nothing goes out.
    answerResume(std::nullopt);
    attachMachine();
    leftClick(window.ResumeButton);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_TRUE(receivedBytes().empty());
    EXPECT_TRUE(QFile::exists(seal));
}

// A setting that places or shapes the burn differs from the job that was
// cut short: refused, the box names the setting and both values, and
// nothing is sent or asked.
TEST_F(JournalWindow, ResumeIsRefusedWhenASettingDiffersNamingItAndBothValues)
{
    struct Case {
        const char *name;
        std::function<void(TQmLaserForm1 &)> change;
        const char *named;
    };
    const std::vector<Case> cases = {
        {"a changed jig point",
         [](TQmLaserForm1 &window) {
             QLineEdit *x = window.Edit1;
             x->selectAll();
             QTest::keyClicks(x, QStringLiteral("105"));
             QTest::keyClick(x, Qt::Key_Return);
         },
         "水平位置 104.00 → 105.00"},
        {"a changed carving mode",
         [](TQmLaserForm1 &window) { QTest::mouseClick(window.RadioButton14, Qt::LeftButton); },
         "雕刻模式 垂直雕刻 → 斜坡要刻外框"},
        {"a changed speed, named by its field's caption",
         [](TQmLaserForm1 &window) {
             QLineEdit *field = window.Edit3;
             field->selectAll();
             QTest::keyClicks(field, QStringLiteral("90"));
             QTest::keyClick(field, Qt::Key_Return);
         },
         "雕刻速度 100 → 90"},
    };
    showWindow();
    answerResume();
    for (const Case &c : cases) {
        window.jigX[4] = 104.0;
        window.RadioButton12->setChecked(true);
        window.updateOrigin();
        const QString seal = selectQueued(QStringLiteral("QMLA@001.BMP"), stripedSeal());
        attachMachine();
        machine->closeLeaderAfter(3000);
        window.Button4Click();
        const QString cutShort = lastJob().id;
        ASSERT_TRUE(window.ResumeButton->isVisible()) << c.name;
        boxes.clear();

        c.change(window);
        attachMachine();
        leftClick(window.ResumeButton);

        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes.front().kind, qm::window::BoxKind::Error) << c.name;
        EXPECT_TRUE(boxes.front().text.contains(QString::fromUtf8(c.named)))
            << c.name << ": " << text(boxes.front().text);
        EXPECT_TRUE(boxes.front().text.contains(QDir::toNativeSeparators(seal))) << c.name;
        EXPECT_TRUE(questions.empty()) << c.name;
        EXPECT_TRUE(receivedBytes().empty()) << c.name;
        EXPECT_EQ(lastJob().id, cutShort) << c.name << ": no job was started";
        EXPECT_TRUE(logLines().last().startsWith(QString::fromUtf8("無法續刻："))) << c.name;
        EXPECT_TRUE(QFile::exists(seal));
    }
}

// The journal of a program killed mid-job, as it leaves it: a start and a
// progress record, no end.
qm::journal::JournalJob writeJobCutShort(const QString &seal, qint64 handed, qint64 total, int row, int rows)
{
    qm::journal::JobStart start;
    start.kind = JobKind::SealImage;
    start.sealFile = seal;
    start.sealSha256 = qm::jobs::fileSha256(seal);
    start.totalBytes = total;
    start.totalRows = rows;
    qm::journal::JobJournal journal(qm::journal::defaultJournalPath());
    EXPECT_TRUE(journal.start(start));
    EXPECT_TRUE(journal.progress(handed, row));
    return qm::journal::readJournal(journal.filePath()).lastJob.value_or(qm::journal::JournalJob{});
}

// The next start keeps the seal of a job cut short in the queue (an arrival
// is no longer swept away), says which file and how far it went in one box
// and the log, switches automatic mode off for good, and says it once.
TEST_F(JournalWindow, TheNextStartTellsOfAJobCutShortAndKeepsItsSeal)
{
    const QString arrival = inStellmar(QStringLiteral("SEAL@001.BMP"));
    ASSERT_TRUE(qmtest::writeFile(arrival.toStdString(), stripedSeal()));
    const QByteArray content = queuetest::readFile(arrival);
    const QString stale = inStellmar(QStringLiteral("SEAL@002.BMP"));
    ASSERT_TRUE(qmtest::writeFile(stale.toStdString(), stripedSeal(40, 12)));
    window.RadioButton1->setChecked(true);
    ASSERT_TRUE(window.saveSettingsOrReport());
    writeJobCutShort(arrival, 15911, 46285, 16, 46);

    TQmLaserForm1 restarted;
    restarted.Timer1->stop();
    const QString queued = inStellmar(QStringLiteral("QMLA@001.BMP"));
    EXPECT_EQ(filesIn(stellmar), QStringList{QStringLiteral("QMLA@001.BMP")})
        << "kept in the queue, the stale arrival swept";
    EXPECT_EQ(queuetest::readFile(queued), content);
    ASSERT_EQ(boxes.size(), 1u);
    const QString box = boxes.front().text;
    EXPECT_TRUE(box.contains(QDir::toNativeSeparators(queued))) << "its name now: " << text(box);
    EXPECT_TRUE(box.contains(QString::fromUtf8("進度：已送出 46285 位元組中的 15911，第 17 列，共 46 列"))) << text(box);
    EXPECT_TRUE(box.contains(QString::fromUtf8("續刻"))) << text(box);
    EXPECT_TRUE(box.contains(QString::fromUtf8("手動模式"))) << text(box);
    EXPECT_TRUE(restarted.RadioButton2->isChecked());
    QFile store(QString::fromStdString(qmtest::configRoot()) + QStringLiteral("/Velquist/QmLaser.reg"));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_TRUE(store.readAll().contains("\"Auto Mode\"=dword:00000000")) << "manual mode after a restart too";
    const QString log = restarted.Memo1->toPlainText();
    const QString logLine =
        QString::fromUtf8("程式在雕刻中結束，雕刻未完成：%1").arg(QDir::toNativeSeparators(queued));
    EXPECT_TRUE(log.contains(logLine)) << text(log);
    EXPECT_EQ(lastJob().outcome, JobOutcome::CutShort) << "told once";

    // Told once: the start after it says nothing, and the seal can still go on.
    boxes.clear();
    TQmLaserForm1 again;
    again.Timer1->stop();
    EXPECT_TRUE(boxes.empty());
    again.FormActivate();
    again.selectQueuedImage(0);
    EXPECT_FALSE(again.ResumeButton->isHidden());
}

// A queue name already taken: the arrival of the job cut short joins the
// queue under a free name, where the operator sees it, rather than being
// swept away or left where no one sees it.
TEST_F(JournalWindow, AnArrivalOfAJobCutShortWhoseQueueNameIsTakenJoinsUnderAFreeOne)
{
    const QString arrival = inStellmar(QStringLiteral("SEAL@001.BMP"));
    ASSERT_TRUE(qmtest::writeFile(arrival.toStdString(), stripedSeal()));
    const QByteArray content = queuetest::readFile(arrival);
    const QString other = inStellmar(QStringLiteral("QMLA@001.BMP"));
    ASSERT_TRUE(qmtest::writeFile(other.toStdString(), stripedSeal(40, 12)));
    writeJobCutShort(arrival, 900, 46285, 0, 46);

    TQmLaserForm1 restarted;
    restarted.Timer1->stop();
    const QString queued = inStellmar(QStringLiteral("QMLA@999.BMP"));
    EXPECT_FALSE(QFile::exists(arrival));
    EXPECT_EQ(queuetest::readFile(queued), content);
    EXPECT_TRUE(QFile::exists(other));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes.front().text.contains(QDir::toNativeSeparators(queued))) << text(boxes.front().text);
    EXPECT_TRUE(restarted.Memo1->toPlainText().contains(QString::fromUtf8("未完成雕刻的印章圖檔放入佇列")));
}

// The demo seal cut short goes on from the row that holds the last byte the
// line surely delivered (a second before the last byte handed, as after a
// failed line): the question shows that row, the rows sent apart and what
// is left, and the job sends the whole job's moves from that row, framed as
// a job.
TEST_F(JournalWindow, TheDemoSealCutShortGoesOnFromTheRowSurelyDelivered)
{
    window.chooseSealSize(4);
    window.settingsDirty = true;  // the next start reads the same settings
    ASSERT_TRUE(window.saveSettingsOrReport());
    attachMachine();
    window.Button1Click();
    const std::vector<uint8_t> whole = receivedBytes();
    const qmwire::RasterGeometry geometry = geometryOf(window);
    const qm::journal::JournalJob done = lastJob();
    ASSERT_TRUE(done.endedWhole());

    // The program was killed in row 200 of 400: the journal keeps the start
    // and one progress record.
    QFile journal(journalPath());
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    QByteArray startLine;
    for (const QByteArray &line : journal.readAll().split('\n'))
        if (line.contains("\"type\":\"start\"") && line.contains(done.id.toUtf8()))
            startLine = line;
    journal.close();
    ASSERT_FALSE(startLine.isEmpty());
    const qint64 handed = qint64(whole.size() / 2);
    const std::vector<qmwire::Move> wholeMoves = qmwire::moves(qmwire::decode(whole));
    const std::size_t delivered = std::size_t(handed) - qm::journal::kBytesALineMayLose;
    const auto after = std::upper_bound(wholeMoves.begin(), wholeMoves.end(), delivered - 1,
                                        [](std::size_t at, const qmwire::Move &move) { return at < move.offset; });
    ASSERT_NE(after, wholeMoves.begin());
    const int proposed = rowOfMove(*std::prev(after), geometry);
    EXPECT_LT(proposed, 199) << "before the row the journal reached";
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate));
    journal.write(startLine + "\n{\"type\":\"progress\",\"id\":\"" + done.id.toUtf8() +
                  "\",\"bytesHanded\":" + QByteArray::number(handed) + ",\"row\":199}\n");
    journal.close();

    TQmLaserForm1 restarted;
    restarted.Timer1->stop();
    restarted.linePace = qmtest::kFastLinePace;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes.front().text.contains(QString::fromUtf8("展示印章"))) << text(boxes.front().text);
    ASSERT_FALSE(restarted.ResumeButton->isHidden()) << "the demo seal's page shows its start button";

    answerResume();
    machine = std::make_unique<qmtest::MachinePty>();
    restarted.ComboBox1->setEditText(QString::fromStdString(machine->path()));
    restarted.ResumeButtonClick();
    const std::vector<uint8_t> resumed = receivedBytes();

    ASSERT_EQ(questions.size(), 1u);
    const qm::window::ResumeQuestion &question = questions.front();
    EXPECT_EQ(question.proposedRow, proposed);
    EXPECT_EQ(question.totalRows, 400);
    const QString howFar = QString::fromUtf8("已送出 %1 位元組中的 %2，第 200 列，共 400 列").arg(whole.size()).arg(handed);
    EXPECT_TRUE(question.howFar.contains(howFar)) << text(question.howFar);
    EXPECT_EQ(question.bytesFrom(0), whole.size());
    EXPECT_EQ(question.bytesFrom(proposed), resumed.size());
    EXPECT_EQ(question.preview.size(), QSize(geometry.rasterWidth + 2, geometry.rasterHeight + 2));

    EXPECT_EQ(framingOf(resumed), framingOf(whole));
    const std::vector<qmwire::Move> moves = qmwire::moves(qmwire::decode(resumed));
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.front().kind, int(Travel)) << "a travel to the row's first point";
    EXPECT_TRUE(sameMoves(moves, movesFromRow(wholeMoves, proposed, geometry)));
    const qm::journal::JournalJob resumedJob = lastJob();
    EXPECT_TRUE(resumedJob.endedWhole());
    EXPECT_EQ(resumedJob.start.firstRow, proposed);
    EXPECT_EQ(resumedJob.start.continuesJob, done.id);
    EXPECT_EQ(resumedJob.start.totalBytes, qint64(resumed.size()));
    EXPECT_TRUE(restarted.ResumeButton->isHidden()) << "the seal is whole";

    // The question as the operator sees it: the proposed row, and what is
    // left from the row chosen.
    qm::window::ResumeDialog dialog(&restarted, question);
    auto *row = dialog.findChild<QSpinBox *>(QStringLiteral("ResumeRow"));
    auto *left = dialog.findChild<QLabel *>(QStringLiteral("ResumeLeft"));
    ASSERT_TRUE(row && left);
    EXPECT_EQ(row->value(), proposed + 1);
    EXPECT_EQ(dialog.row(), proposed);
    EXPECT_TRUE(left->text().contains(qm::jobs::jobSizeText(resumed.size()))) << text(left->text());
    row->setValue(1);
    EXPECT_TRUE(left->text().contains(qm::jobs::jobSizeText(whole.size()))) << text(left->text());
    row->setValue(200);
    // For a look at it: QM_SCREENSHOT_DIR=folder.
    if (const QString shots = qEnvironmentVariable("QM_SCREENSHOT_DIR"); !shots.isEmpty())
        dialog.grab().save(shots + QStringLiteral("/resume-question.png"));
}

}  // namespace
