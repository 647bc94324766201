/*
 * Keeps the journal in step with one job while its bytes are streamed. start() comes first and
 * settles whether the job is in the journal; without a start record, handed() and finish() write
 * nothing there. openJobsAfter() belongs after finish(), as it trusts the journal only while
 * written_ still holds.
 */
#include "journal/job_recorder.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>

namespace qm::journal {

JobOutcome journalOutcome(const link::StreamResult &result)
{
    switch (result.outcome) {
    case link::StreamResult::Outcome::Whole:
        return JobOutcome::Done;
    case link::StreamResult::Outcome::Stopped:
        return JobOutcome::StoppedByOperator;
    case link::StreamResult::Outcome::Failed:
        break;
    }
    return JobOutcome::Failed;
}

JobRecorder::JobRecorder(JobJournal &journal, JobStart start, jobs::JobLayout layout, Clock clock)
    : journal_(journal), start_(std::move(start)), layout_(std::move(layout)), clock_(std::move(clock))
{
}

JobRecorder::Clock JobRecorder::steadyClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

bool JobRecorder::start()
{
    const bool whole = journal_.start(start_);
    // A start record written to a journal that could not be set aside is
    // in the journal all the same: its job gets its progress and its end.
    written_ = !journal_.jobId().isEmpty();
    return whole;
}

int JobRecorder::rowAt(std::size_t bodyHanded) const
{
    // A count past the body is held at bodyBytes, and a negative answer from rowReached becomes
    // row 0.
    return std::max(layout_.rowReached(std::min(bodyHanded, layout_.bodyBytes)), 0);
}

void JobRecorder::handed(std::size_t bytesHanded)
{
    const qint64 now = clock_();
    // lastRecorded_ begins at 0, so no record is written before bytes have gone. After a record at
    // 1000 ms, a call at 1400 ms is dropped and a later one carries the newer count.
    if (bytesHanded == lastRecorded_ || !progressRecordDue(now, lastProgressAt_))
        return;
    lastProgressAt_ = now;
    lastRecorded_ = bytesHanded;
    if (!journal_.jobId().isEmpty())
        journal_.progress(qint64(bytesHanded), rowAt(bytesHanded));
}

bool JobRecorder::finish(const link::StreamResult &result)
{
    if (!written_)
        return true;  // a job whose start is not in the journal has nothing to end there
    const int row = rowAt(result.bodySent);
    // After a stop or a failure, the end record is tried only once the progress record is written.
    written_ = (result.whole() || journal_.progress(qint64(result.sent), row)) &&
               journal_.end(journalOutcome(result), QString::fromStdString(result.reason), qint64(result.sent), row);
    return written_;
}

std::vector<JournalJob> JobRecorder::openJobsAfter(std::vector<JournalJob> before,
                                                   const link::StreamResult &result) const
{
    const JournalState state = journal_.read();
    if (written_ && state.error.isEmpty())
        return openJobs(state);
    // With sent at 0 the seal is untouched, so the earlier list still holds in full.
    if (result.sent > 0) {
        std::erase_if(before, [this](const JournalJob &open) {
            return open.start.kind == start_.kind && open.start.sealSha256 == start_.sealSha256;
        });
    }
    return before;
}

}  // namespace qm::journal
