// A job as the journal keeps it: the seal it carves, its start record and
// its bytes. A raster job (seal image or demo seal) is built here in one
// call, for the window, 續刻 and the tests alike: its records, rows,
// geometry, bytes and start record with the digest of its bytes.
#pragma once

#include <QString>

#include <optional>
#include <span>
#include <vector>

#include "jobs/job_build.h"
#include "jobs/job_encoding.h"
#include "jobs/job_rows.h"
#include "journal/job_journal.h"
#include "link/job_stream.h"

namespace qm::journal {

// The seal a job carves, as the journal knows it.
struct JobSeal {
    JobKind kind = JobKind::SealImage;
    QString file;     // the seal image file; empty for the demo seal
    QString content;  // hex SHA-256: of the file's bytes, or imageSha256 of the demo seal's drawing
};

// The seal as the operator knows it: its file, or "展示印章".
QString sealSubject(const JobSeal &seal);

// A job ready to stream: its bytes and, for a job the journal keeps, its
// start record (the size and digest of the bytes filled in) and where its
// rows begin in the bytes.
struct PreparedJob {
    link::JobBytes bytes;
    std::optional<JobStart> start;  // none: a job the journal does not keep
    jobs::JobLayout layout;
};

// A raster job built, and the start record the journal keeps of it.
struct JournalledRasterJob {
    jobs::RasterJobBuild job;
    JobStart start;
    bool ok() const { return job.ok(); }
    // The job going on with the job `continuesJob` (its id) from raster row
    // `row` on: its records and bytes from there, and a start record that
    // keeps the whole job's digest.
    JournalledRasterJob fromRow(int row, const QString &continuesJob) const;
};

// Builds the raster job of `seal` (its rows, as rasterJob gives them) with
// the settings and encoder in force, from its first row.
JournalledRasterJob buildRasterJob(const jobs::RasterJob &raster, const JobSeal &seal,
                                   const jobs::JobSettings &settings, const jobs::JobEncoder &encoder);

// The job as it streams, its records no longer needed.
PreparedJob preparedJob(JournalledRasterJob job);

// A job of records that are not rows (the light-spot test's grid): encoded
// (every chunk full but the last) with the settings and the encoder, and
// known by the digest of its bytes when the journal keeps it.
PreparedJob prepareJob(std::span<const std::span<const MoveRecord>> chunks, const jobs::JobSettings &settings,
                       const jobs::JobEncoder &encoder, std::optional<JobStart> start);

}  // namespace qm::journal
