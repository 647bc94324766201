#include "jobs/burn_preview_build.h"

#include <QDateTime>
#include <QFileInfo>

#include "wire/burn_preview.h"

namespace qm::jobs {

namespace {

JobRecords recordsOf(const PreviewRequest &request)
{
    switch (request.source) {
    case PreviewRequest::Source::SealImage: {
        const SealImage image = loadSealImage(request.path);
        if (!image.ok()) {
            JobRecords job;
            job.error = image.error;
            return job;
        }
        return sealImageRecords(image.bits, image.header, request.settings, request.byteLimit);
    }
    case PreviewRequest::Source::DemoSeal:
        return demoSealRecords(request.demoBits, request.demoSealWidth, request.demoSealHeight, request.settings);
    case PreviewRequest::Source::Nothing:
        break;
    }
    JobRecords job;
    job.error = QString::fromUtf8("沒有選定的印章");
    return job;
}

}  // namespace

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
    const QSize fitted = preview.size().scaled(size, Qt::KeepAspectRatio);
    const bool shrinks = fitted.width() < preview.width();
    return preview.scaled(fitted, Qt::IgnoreAspectRatio, shrinks ? Qt::SmoothTransformation : Qt::FastTransformation);
}

PreviewResult buildBurnPreview(const PreviewRequest &request)
{
    PreviewResult result;
    const JobRecords job = recordsOf(request);
    result.note = job.note;
    if (!job.ok()) {
        result.error = job.error;
        return result;
    }
    if (!request.encoder.bound()) {
        result.error = encoderMissingText();
        return result;
    }
    result.geometry = job.geometry;
    const std::vector<uint8_t> bytes =
        inOnePiece(encodeJob(recordChunks(job.records), request.settings, request.encoder));
    result.bytes = bytes.size();
    const qmwire::RasterGeometry &g = job.geometry;
    result.preview = qmwire::renderBurnPreview(bytes, g);
    result.shown = fitPreview(result.preview, request.viewSize);
    return result;
}

}  // namespace qm::jobs
