/*
 * Turns a PreviewRequest into a picture of the burn, and reports failure as text in the result.
 * The source becomes a raster job, the bound encoder turns that into bytes, and the picture is
 * drawn from those bytes and then fitted to the view. Each step needs the one before it, so a
 * failure returns early with a null preview. No state is kept here between calls.
 */
#include "jobs/burn_preview_build.h"

#include <QDateTime>
#include <QFileInfo>

#include <utility>

#include "jobs/raster_job.h"
#include "wire/burn_preview.h"

namespace qm::jobs {

namespace {

// The raster job of the request, or why there is none.
RasterJob rasterJobOf(const PreviewRequest &request, QString &error)
{
    switch (request.source) {
    case PreviewRequest::Source::SealImage: {
        const SealImage image = loadSealImage(request.path);
        if (!image.ok()) {
            error = image.error;
            return {};
        }
        return sealImageJob(image.bits, image.header, request.settings, request.byteLimit);
    }
    case PreviewRequest::Source::DemoSeal:
        return demoSealJob(request.demoBits, request.demoSealWidth, request.demoSealHeight, request.settings);
    case PreviewRequest::Source::Nothing:
        break;
    }
    error = QString::fromUtf8("沒有選定的印章");
    return {};
}

}  // namespace

// Compares every field of PreviewRequest, so a field added there must be added here too.
bool sameJob(const PreviewRequest &a, const PreviewRequest &b)
{
    return a.source == b.source && a.path == b.path && a.fileStamp == b.fileStamp &&
           a.demoSealWidth == b.demoSealWidth && a.demoSealHeight == b.demoSealHeight && a.demoBits == b.demoBits &&
           a.settings == b.settings && a.encoder == b.encoder && a.byteLimit == b.byteLimit &&
           a.viewSize == b.viewSize;
}

QString fileStamp(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return {};
    return QStringLiteral("%1 %2").arg(file.size()).arg(file.lastModified().toMSecsSinceEpoch());
}

QImage fitPreview(const QImage &preview, const QSize &size)
{
    if (preview.isNull() || size.isEmpty())
        return {};
    // A 400 x 400 preview in a 300 x 200 view becomes 200 x 200.
    const QSize fitted = preview.size().scaled(size, Qt::KeepAspectRatio);
    const bool shrinks = fitted.width() < preview.width();
    return preview.scaled(fitted, Qt::IgnoreAspectRatio, shrinks ? Qt::SmoothTransformation : Qt::FastTransformation);
}

PreviewResult buildBurnPreview(const PreviewRequest &request)
{
    PreviewResult result;
    const RasterJob raster = rasterJobOf(request, result.error);
    if (!result.ok())
        return result;
    // Copied before the job is checked, so the note reaches the caller even when the job has
    // failed.
    result.note = raster.plan.note;
    if (!raster.ok()) {
        result.error = raster.plan.error;
        return result;
    }
    if (!request.encoder.bound()) {
        result.error = encoderMissingText();
        return result;
    }
    RasterJobBuild job = buildRasterJob(raster, request.settings, request.encoder);
    result.geometry = job.records.geometry;
    // The bytes are moved out of the job, so nothing after this line may rely on
    // job.encoded.bytes.
    const std::vector<uint8_t> bytes = inOnePiece(std::move(job.encoded.bytes));
    result.bytes = bytes.size();
    result.preview = qmwire::renderBurnPreview(bytes, result.geometry);
    result.shown = fitPreview(result.preview, request.viewSize);
    return result;
}

}  // namespace qm::jobs
