/*
 * Builds a job's bytes and its start record together, so that the size and digest in the record
 * are taken from the very bytes that will be streamed. A raster job goes from buildRasterJob(),
 * through fromRow() if it resumes, to preparedJob(); a job without rows goes through prepareJob()
 * alone.
 */
#include "journal/journalled_job.h"

#include "platform/platform.h"

#include <utility>

#include "journal/job_setting_table.h"

namespace qm::journal {

QString sealSubject(const JobSeal &seal)
{
    return seal.kind == JobKind::DemoSeal ? QString::fromUtf8("展示印章") : platform::shownPath(seal.file);
}

JournalledRasterJob buildRasterJob(const jobs::RasterJob &raster, const JobSeal &seal,
                                   const jobs::JobSettings &settings, const jobs::JobEncoder &encoder)
{
    JournalledRasterJob built;
    built.job = jobs::buildRasterJob(raster, settings, encoder);
    // The sizes and origin come from the geometry of the built records, not from the settings
    // passed in.
    const qmwire::RasterGeometry &g = built.job.records.geometry;
    JobStart &start = built.start;
    start.kind = seal.kind;
    start.sealFile = seal.file;
    start.sealSha256 = seal.content;
    start.settings = rasterJobSettings(seal.kind, settings, g.sealWidth, g.sealHeight);
    start.originXmm = g.originX;
    start.originYmm = g.originY;
    start.totalRows = built.job.plan.rasterHeight;
    start.totalBytes = qint64(built.job.encoded.bytes.size());
    // A job from its first row: these are its whole bytes.
    start.jobSha256 = jobs::jobBytesSha256(built.job.encoded.bytes);
    return built;
}

JournalledRasterJob JournalledRasterJob::fromRow(int row, const QString &continuesJob) const
{
    JournalledRasterJob resumed;
    resumed.job = job.fromRow(row);
    // The copy keeps totalRows and jobSha256 of the whole job; only totalBytes is counted anew,
    // for the shorter stream.
    resumed.start = start;
    resumed.start.firstRow = row;
    resumed.start.continuesJob = continuesJob;
    resumed.start.totalBytes = qint64(resumed.job.encoded.bytes.size());
    return resumed;
}

PreparedJob preparedJob(JournalledRasterJob job)
{
    // The job is taken by value and its bytes are moved out, which spares a copy when the caller
    // moves it in.
    return {.bytes = std::move(job.job.encoded.bytes),
            .start = std::move(job.start),
            .layout = std::move(job.job.encoded.layout)};
}

PreparedJob prepareJob(std::span<const std::span<const MoveRecord>> chunks, const jobs::JobSettings &settings,
                       const jobs::JobEncoder &encoder, std::optional<JobStart> start)
{
    PreparedJob job;
    job.bytes = jobs::encodeJob(chunks, settings, encoder);
    // Without a start record the job stays unjournalled and no digest is computed; layout keeps
    // its default either way.
    if (start) {
        start->totalBytes = qint64(job.bytes.size());
        start->jobSha256 = jobs::jobBytesSha256(job.bytes);
        job.start = std::move(start);
    }
    return job;
}

}  // namespace qm::journal
