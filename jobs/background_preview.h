// Builds burn previews on a worker thread, one at a time, and hands each
// result to the thread of a context object (the window's). A request made
// while a build runs waits; a newer one replaces it, and the result of a
// build that was overtaken is dropped, so only the newest request is shown.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "jobs/burn_preview_build.h"

namespace qm::jobs {

class BackgroundPreview {
public:
    using Deliver = std::function<void(const PreviewResult &)>;
    BackgroundPreview(QObject *context, Deliver deliver);
    // Waits for a running build; its result is not delivered.
    ~BackgroundPreview();
    BackgroundPreview(const BackgroundPreview &) = delete;
    BackgroundPreview &operator=(const BackgroundPreview &) = delete;

    void request(PreviewRequest request);
    bool busy() const { return worker_.joinable(); }

private:
    void start(PreviewRequest request);
    void finished(PreviewResult result);

    QPointer<QObject> context_;
    // Dropped first in the destructor: a result still queued then finds it gone.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    Deliver deliver_;
    std::optional<PreviewRequest> waiting_;
    std::thread worker_;
};

}  // namespace qm::jobs
