// The seal image queue, the input folders and automatic mode.
#include "window/main_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

#include <utility>

#include "platform/platform.h"
#include "window/message_boxes.h"
#include "jobs/seal_bitmap.h"
#include "panel/arrival_watch.h"
#include "panel/input_folders.h"
#include "panel/queue_images.h"

namespace {

using qm::panel::Arrival;

// An automatic job is prompted when no more than this many empty ticks passed
// since the previous one: the operator is probably still at the machine.
constexpr int kPromptIdleTicks = 20;

QString arrivalFolder()
{
    return qm::platform::mapFixedPath(qm::panel::kArrivalFolder);
}

QString importFolder()
{
    return qm::platform::mapFixedPath(qm::panel::kImportFolder);
}

void showThumbnail(QLabel *thumb, const QString &path)
{
    const qm::platform::Result<QImage> picture = qm::panel::readThumbnail(path, thumb->size());
    if (!picture.ok()) {
        thumb->setPixmap(QPixmap::fromImage(qm::panel::unreadablePlaceholder(thumb->size())));
        thumb->setToolTip(QString::fromUtf8("無法讀取 %1：%2").arg(qm::platform::shownPath(path), picture.error));
    } else {
        thumb->setPixmap(QPixmap::fromImage(picture.value));
        thumb->setToolTip(qm::platform::shownPath(path));
    }
    thumb->show();
}

// Renames an arrival that was not engraved to a name outside the input
// patterns, so that no later tick takes it again, and says where it went. A
// file that cannot be renamed stays where it is and is passed over.
QString setArrivalAside(TQmLaserForm1 &form, const QString &path)
{
    const qm::platform::Result<QString> aside = qm::panel::setAsidePath(path);
    const qm::platform::Outcome moved =
        aside.ok() ? qm::panel::moveWithoutOverwrite(path, aside.value) : qm::platform::Outcome{aside.error};
    if (moved.ok()) {
        form.addLog(QString::fromUtf8("印章圖檔已改名為 %1").arg(aside.value));
        return QString::fromUtf8("檔案已改名為 %1").arg(qm::platform::shownPath(aside.value));
    }
    form.arrivalWatch.refuse(path);
    form.addLog(QString::fromUtf8("印章圖檔留在原處：%1（%2）").arg(path, moved.error));
    return QString::fromUtf8("檔案無法改名（%1），留在原處").arg(moved.error);
}

// Sets an arrival aside and tells the operator once, with the reason.
void reportArrivalSetAside(TQmLaserForm1 &form, const QString &path, const QString &reason)
{
    const QString whereItWent = setArrivalAside(form, path);
    qm::window::showError(&form,
                       QString::fromUtf8("印章圖檔 %1：%2\n%3").arg(qm::platform::shownPath(path), reason, whereItWent));
}

// The queue file that an arrival of the arrival folder becomes.
QString queuePathOf(const Arrival &arrival)
{
    return QFileInfo(arrival.path).dir().filePath(qm::panel::queueNameForArrival(arrival.name));
}

// Automatic mode: the arrival is engraved where it lies and deleted after.
void engraveArrival(TQmLaserForm1 &form, const Arrival &arrival)
{
    if (arrival.fromImport)
        qm::jobs::stampImportHeader(arrival.path);
    // Read once; a file that cannot be engraved is reported with where it went.
    qm::jobs::SealImage image = qm::jobs::loadSealImage(arrival.path);
    if (!image.ok()) {
        reportArrivalSetAside(form, arrival.path, QString::fromUtf8("無法雕刻：%1").arg(image.error));
        return;
    }
    form.currentFile = arrival.path;
    QString refusal;
    const auto outcome =
        form.engraveLoadedImage(arrival.path, std::move(image), form.idleTicks <= kPromptIdleTicks, refusal);
    // The job replaced the preview and the seal size: a manual selection no
    // longer stands.
    form.currentFile.clear();
    form.Button4->hide();
    form.updateResumeOffer();

    using Outcome = TQmLaserForm1::SealJobOutcome;
    switch (outcome) {
    case Outcome::Engraved:
        form.idleTicks = 0;
        form.removeEngravedFile(arrival.path);
        return;
    case Outcome::Refused:
        form.addLog(QString::fromUtf8("印章圖檔無法雕刻：%1").arg(arrival.path));
        reportArrivalSetAside(form, arrival.path, QString::fromUtf8("無法雕刻：%1").arg(refusal));
        return;
    case Outcome::Unfinished:
        // Reported, and automatic mode is off. An arrival left in the arrival
        // folder would be swept away at the next start, so it goes into the
        // queue now, where the operator sees it; one that cannot is renamed
        // out of the input patterns and the operator told.
        if (!arrival.fromImport) {
            const qm::platform::Result<QString> queued =
                form.moveIntoQueue(arrival.path, qm::panel::queueNameForArrival(arrival.name));
            if (!queued.ok())
                reportArrivalSetAside(form, arrival.path,
                                      QString::fromUtf8("雕刻未完成，無法移入佇列（%1）").arg(queued.error));
            form.FormActivate();
        }
        return;
    case Outcome::FileMissing:
        return;  // a job that read its file never misses it
    }
}

// An arrival that could not be moved into the queue: told once, with the
// reason, and passed over until it changes.
void reportArrivalLeftInPlace(TQmLaserForm1 &form, const Arrival &arrival, const QString &error)
{
    form.arrivalWatch.refuse(arrival.path);
    form.addLog(QString::fromUtf8("印章圖檔留在原處：%1（%2）").arg(arrival.path, error));
    qm::window::showError(&form, QString::fromUtf8("印章圖檔 %1 無法移入佇列（%2），留在原處")
                                  .arg(qm::platform::shownPath(arrival.path), error));
}

// Names in the input folders that no path reaches: told once, in the log and
// in one error box, so that the operator can rename them.
void reportUnreachableNames(TQmLaserForm1 &form, const QStringList &names)
{
    if (names.isEmpty())
        return;
    for (const QString &name : names)
        form.addLog(QString::fromUtf8("印章圖檔的檔名無法使用，留在原處：%1").arg(name));
    qm::window::showError(&form, QString::fromUtf8("印章圖檔的檔名含有無法辨識的字元，無法處理，請將檔案改名：\n%1")
                                  .arg(qm::platform::shownPath(names.join(QLatin1Char('\n')))));
}

// Manual mode, arrival folder: SEAL@nnn.BMP becomes QMLA@nnn.BMP (the tick
// waits while that name is taken).
void queueArrival(TQmLaserForm1 &form, const Arrival &arrival)
{
    const qm::platform::Result<QString> queued =
        form.moveIntoQueue(arrival.path, qm::panel::queueNameForArrival(arrival.name));
    if (!queued.ok())
        reportArrivalLeftInPlace(form, arrival, queued.error);
    form.FormActivate();
}

// Manual mode, import folder: stamped and moved into the queue under the next
// import number, which is used up whether or not the move succeeds. A number
// already in the queue leaves the file for the next tick and the next number.
void importArrival(TQmLaserForm1 &form, const Arrival &arrival)
{
    qm::jobs::stampImportHeader(arrival.path);
    const QString target = QDir(arrivalFolder()).filePath(qm::panel::queueFileName(form.nextImportNumber));
    form.nextImportNumber = qm::panel::nextImportNumberAfter(form.nextImportNumber);
    if (!qm::panel::fileNameTaken(target)) {
        if (const qm::platform::Outcome moved = qm::panel::moveWithoutOverwrite(arrival.path, target); !moved.ok())
            reportArrivalLeftInPlace(form, arrival, moved.error);
    }
    form.FormActivate();
}

}  // namespace

// One tick: at most one arrival, the arrival folder before the import folder.
void TQmLaserForm1::Timer1Timer()
{
    if (queueBusy || jobRunning)
        return;
    queueBusy = 1;
    const auto clearBusy = qScopeGuard([this] { queueBusy = 0; });

    const qm::panel::ArrivalScan scan = arrivalWatch.scan(arrivalFolder(), importFolder());
    reportUnreachableNames(*this, scan.unreachable);
    if (!scan.foundAny) {
        ++idleTicks;
        return;
    }
    const bool automatic = RadioButton1->isChecked();
    for (const Arrival &arrival : scan.ready) {
        if (automatic) {
            engraveArrival(*this, arrival);
            return;
        }
        if (arrival.fromImport) {
            importArrival(*this, arrival);
            return;
        }
        // Waits until the queue file of its number is engraved or deleted.
        if (!qm::panel::fileNameTaken(queuePathOf(arrival))) {
            queueArrival(*this, arrival);
            return;
        }
    }
}

// Refresh: the thumbnail row shows the first eight queue files by name.
void TQmLaserForm1::FormActivate()
{
    for (QLabel *thumb : thumbImages)
        thumb->hide();
    Button4->hide();
    updateResumeOffer();
    // In automatic mode the row stays hidden, and a job waiting in its prompt
    // keeps the queue busy.
    if (RadioButton1->isChecked())
        return;
    const auto clearBusy = qScopeGuard([this] { queueBusy = 0; });

    thumbCount = 0;
    thumbFiles.fill(QString());
    for (const QString &path : qm::panel::queuedSealFiles()) {
        if (thumbCount == int(thumbImages.size()))
            break;
        thumbNumbers[thumbCount] = qm::panel::queueNumberOf(QFileInfo(path).fileName()).value_or(-1);
        thumbFiles[thumbCount] = path;
        showThumbnail(thumbImages[thumbCount], thumbFiles[thumbCount]);
        ++thumbCount;
    }
}

// Selection acts on the file the thumbnail shows. A file that cannot be
// engraved is refused with its reason and leaves the previous selection whole.
void TQmLaserForm1::selectQueuedImage(int index)
{
    if (index < 0 || index >= thumbCount || thumbFiles[index].isEmpty())
        return;
    const QString path = thumbFiles[index];
    const qm::jobs::SealImage image = qm::jobs::loadSealImage(path);
    QString reason = image.error;
    std::optional<qm::jobs::SealSize> size;
    if (image.ok()) {
        size = qm::jobs::sealSizeOf({.width = image.bits.width(),
                                     .height = image.bits.height(),
                                     .edgeInset = image.header.insetPx,
                                     .dpi = image.header.dpi});
        if (!size)
            reason = qm::jobs::dpiRefusal(image.header.dpi);
    }
    if (!size) {
        qm::window::showError(this, QString::fromUtf8("印章圖檔 %1 無法使用：%2").arg(qm::platform::shownPath(path), reason));
        return;
    }
    currentFile = path;
    Image1->setPixmap(QPixmap::fromImage(image.bits));
    bitmapWidth = image.bits.width();
    bitmapHeight = image.bits.height();
    setSealSize(size->width, size->height, size->edgeInset);
    updateOrigin();
    Button4->show();
    Button1->hide();
    updateResumeOffer();
}

// The pop-up menu stays open while the timer ticks; a refresh meanwhile may
// move another file into this thumbnail's place. The menu remembers the file
// it was opened on, and its delete acts on that one.
void TQmLaserForm1::thumbnailMenu(int index, const QPoint &at)
{
    if (index < 0 || index >= thumbCount)
        return;
    menuFiles[index] = thumbFiles[index];
    popupMenus[index]->popup(thumbImages[index]->mapToGlobal(at));
}

void TQmLaserForm1::deleteQueuedImage(int index)
{
    if (index < 0 || index >= int(thumbImages.size()))
        return;
    QString path;
    std::swap(path, menuFiles[index]);  // used once
    if (path.isEmpty() && index < thumbCount)
        path = thumbFiles[index];
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.remove() && file.exists())
        qm::window::showError(this, QString::fromUtf8("無法刪除 %1：%2").arg(qm::platform::shownPath(path), file.errorString()));
}

void TQmLaserForm1::thumbnailDelete(int index)
{
    deleteQueuedImage(index);
    FormActivate();
}

qm::platform::Result<QString> TQmLaserForm1::moveIntoQueue(const QString &path, const QString &queueName)
{
    const qm::platform::Result<QString> queued = qm::panel::freeQueuePath(arrivalFolder(), queueName);
    if (!queued.ok())
        return queued;
    if (const qm::platform::Outcome moved = qm::panel::moveWithoutOverwrite(path, queued.value); !moved.ok())
        return {.error = moved.error};
    if (QFileInfo(queued.value).fileName() != queueName)
        addLog(QString::fromUtf8("佇列檔名 %1 已被使用，印章圖檔改放入 %2").arg(queueName, qm::platform::shownPath(queued.value)));
    return queued;
}

void TQmLaserForm1::removeEngravedFile(const QString &path)
{
    QFile engraved(path);
    if (!engraved.remove() && engraved.exists())
        reportArrivalSetAside(*this, path, QString::fromUtf8("已雕刻，但無法刪除（%1）").arg(engraved.errorString()));
}

void TQmLaserForm1::RadioButton1Click()
{
    autoMode = 1;
    settingsDirty = true;
    updateResumeOffer();
}

void TQmLaserForm1::RadioButton2Click()
{
    autoMode = 0;
    settingsDirty = true;
    updateResumeOffer();
}
