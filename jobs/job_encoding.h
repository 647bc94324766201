// The bytes of an engraving job from its move records and the settings it is
// built with: one process with one group of mode 3, each encoder call
// covering at most one chunk of records. link/ streams what this gives.
#pragma once

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

#include "QmParam.h"
#include "jobs/job_rows.h"
#include "jobs/seal_job_plan.h"
#include "link/job_stream.h"

namespace qm::jobs {

// The encoder entry points a job is encoded with.
struct JobEncoder {
    QM_ProcessStartFn processStart = nullptr;
    QM_ProcessEndFn processEnd = nullptr;
    QM_GroupStartFn groupStart = nullptr;
    QM_GroupEndFn groupEnd = nullptr;
    QM_MoveToFn moveTo = nullptr;
    bool bound() const { return processStart && processEnd && groupStart && groupEnd && moveTo; }
    bool operator==(const JobEncoder &) const = default;
};

// Why a job cannot be built or sent without the encoder library; the jobs
// say it in their own sentences.
QString encoderMissingText();

// Process start, and group start with the powers and speed of `settings`;
// one encoder call per chunk as the body (a chunk is at most kChunkRecords
// records; a longer one is cut, an empty one skipped); group end and process
// end as the tail. Nothing when the encoder is not bound.
link::JobBytes encodeJob(std::span<const std::span<const MoveRecord>> chunks, const JobSettings &settings,
                         const JobEncoder &encoder);

// A job's bytes and where its rows lie in them.
struct EncodedJob {
    link::JobBytes bytes;
    JobLayout layout;  // without rows when the job has none
};

// As encodeJob, the records in chunks of at most kChunkRecords that also end
// where a row of `rows` begins (its first record among `records`), so that
// the encoder's own counts tell where each row begins in the bytes. The
// bytes are those of encodeJob. Nothing when the encoder is not bound; a
// layout without rows when a row lies beyond the records or out of order.
EncodedJob encodeRows(std::span<const MoveRecord> records, std::span<const RowStart> rows,
                      const JobSettings &settings, const JobEncoder &encoder);

// The job sent from raster row `row` on (the first engraved row at or after
// it): the header, the rows from there, the tail, and their layout.
EncodedJob encodedFromRow(const EncodedJob &whole, int row);

// Consecutive records cut into chunks of kChunkRecords, the last one shorter.
std::vector<std::span<const MoveRecord>> recordChunks(std::span<const MoveRecord> records);

// The body followed by the tail, as the wire carries them.
std::vector<uint8_t> inOnePiece(link::JobBytes job);

// Hex SHA-256 of a job's bytes as the wire carries them: what the journal
// knows a job by, so that a job goes on only while it is built the same.
QString jobBytesSha256(const link::JobBytes &job);

}  // namespace qm::jobs
