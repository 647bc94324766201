// A job on its way to the machine, without the window: the recorder that
// keeps the journal of it while it streams.
#pragma once

#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "journal/job_journal.h"
#include "jobs/job_rows.h"
#include "link/job_stream.h"

namespace qm::journal {

// The journal's outcome of a stream's.
JobOutcome journalOutcome(const link::StreamResult &result);

// Keeps the journal of one job: its start record on the disk before the
// first byte goes, a progress record at most once a second while the count
// moves, and at its end a last progress record (after a stop or a failure)
// and the end record. No record follows a start that was not written.
class JobRecorder {
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    JobRecorder(JobJournal &journal, JobStart start, jobs::JobLayout layout, Clock clock = steadyClock());

    // Writes the start record; false when it or the setting aside of a full
    // journal failed (the journal's error() says why). A job whose start
    // record was not written goes on unrecorded; one whose start is written
    // gets its records whatever the setting aside did.
    bool start();
    // The bytes handed to the system so far, as the progress timer sees them.
    void handed(std::size_t bytesHanded);
    // The job's end: a last progress record after a stop or a failure, and
    // the end record. False when one could not be written; true, writing
    // nothing, for a job whose start is not in the journal.
    bool finish(const link::StreamResult &result);

    // The open jobs once the job has ended: as the journal tells them when
    // every record was written; otherwise `before`, less the jobs of the
    // same seal when bytes went out, for the job the journal does not hold
    // may have changed that seal.
    std::vector<JournalJob> openJobsAfter(std::vector<JournalJob> before, const link::StreamResult &result) const;

    static Clock steadyClock();

private:
    int rowAt(std::size_t bodyHanded) const;

    JobJournal &journal_;
    JobStart start_;
    jobs::JobLayout layout_;
    Clock clock_;
    std::optional<qint64> lastProgressAt_;
    std::size_t lastRecorded_ = 0;
    bool written_ = false;  // every record of the job so far is in the journal
};

}  // namespace qm::journal
