#include "jobs/background_preview.h"

#include <QMetaObject>

#include <memory>
#include <utility>

namespace qm::jobs {

BackgroundPreview::BackgroundPreview(QObject *context, Deliver deliver)
    : context_(context), deliver_(std::move(deliver))
{
}

BackgroundPreview::~BackgroundPreview()
{
    // A result still queued for this object must find it gone.
    alive_.reset();
    if (worker_.joinable())
        worker_.join();
}

void BackgroundPreview::request(PreviewRequest request)
{
    if (busy())
        waiting_ = std::move(request);
    else
        start(std::move(request));
}

void BackgroundPreview::start(PreviewRequest request)
{
    QObject *const context = context_;
    const std::weak_ptr<const bool> alive = alive_;
    worker_ = std::thread([this, context, alive, request = std::move(request)] {
        PreviewResult result = buildBurnPreview(request);
        // Runs on the context's thread, and not at all once the context is gone.
        QMetaObject::invokeMethod(
            context,
            [this, alive, result = std::move(result)]() mutable {
                if (alive.lock())
                    finished(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

void BackgroundPreview::finished(PreviewResult result)
{
    worker_.join();
    if (waiting_) {
        PreviewRequest next = std::move(*waiting_);
        waiting_.reset();
        start(std::move(next));
        return;
    }
    deliver_(result);
}

}  // namespace qm::jobs
