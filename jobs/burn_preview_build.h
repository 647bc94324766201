// The burn preview of a job, built from values alone so that a worker thread
// can build it: the job's records, its bytes from the bound encoder, and the
// picture of what those bytes cut, read back with the wire decoder.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

#include "jobs/job_build.h"
#include "jobs/job_encoding.h"

namespace qm::jobs {

struct PreviewRequest {
    enum class Source { Nothing, SealImage, DemoSeal };
    Source source = Source::Nothing;
    QString path;                 // SealImage: the seal image file, read by the build
    QString fileStamp;            // SealImage: its size and time of change when asked
    QImage demoBits;              // DemoSeal: demoSealBitmap(), drawn by the caller
    double demoSealWidth = 0, demoSealHeight = 0;  // DemoSeal: the chosen size, mm
    JobSettings settings;
    JobEncoder encoder;
    int64_t byteLimit = 0;        // the largest grade map that may be built (0: no limit)
    QSize viewSize;               // the shown picture fits in this; empty: not made
};

struct PreviewResult {
    qmwire::RasterGeometry geometry;
    QImage preview;     // the raster with its outline, one image pixel a raster pixel
    QImage shown;       // preview fitted into the view size, its aspect kept
    uint64_t bytes = 0; // of the encoded job
    QString note;       // as the job would log it
    QString error;      // why there is no preview; empty when there is one
    bool ok() const { return error.isEmpty(); }
};

PreviewResult buildBurnPreview(const PreviewRequest &request);

// Whether two requests give the same preview: the same source, settings and
// encoder, and the same file (path and stamp) or demo seal.
bool sameJob(const PreviewRequest &a, const PreviewRequest &b);

// The size and time of change of a file, to tell a replaced file from the old
// one under the same name; empty when there is no such file.
QString fileStamp(const QString &path);

// The preview fitted into `size`, its aspect kept: smoothed when it shrinks,
// pixels kept sharp when it grows.
QImage fitPreview(const QImage &preview, const QSize &size);

}  // namespace qm::jobs
