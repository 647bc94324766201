// What the journal keeps of a job about to be sent: its start record and
// where its rows begin among its records.
#pragma once

#include <vector>

#include "jobs/job_rows.h"
#include "journal/job_journal.h"

namespace qm::journal {

struct JournalledJob {
    JobStart start;  // the size and digest of the bytes are filled in once the job is encoded
    std::vector<jobs::RowStart> rows;
};

}  // namespace qm::journal
