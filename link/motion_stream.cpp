// The motion command stream: records in 400-record chunks, job framing.
#include "app/qmlaserform.h"
#include "link/move_records.h"

#include <QProgressBar>

#include <algorithm>

namespace {

// Marks the packets of one motion operation: once one of its writes fails,
// the link drops the rest of them (see writePort) until the operation ends.
class LinkOperation {
public:
    explicit LinkOperation(TQmLaserForm1 &form) : form_(form) { ++form_.linkOperationDepth; }
    ~LinkOperation()
    {
        // Operations nest: sendJob() holds one while openJob() and closeJob() make their own. Only
        // the outermost clears the flag, so a write that fails in openJob() also stops the records
        // that follow it.
        if (--form_.linkOperationDepth == 0)
            form_.linkOperationFailed = false;
    }
    // A copy would lower the depth a second time for a single increment.
    LinkOperation(const LinkOperation &) = delete;
    LinkOperation &operator=(const LinkOperation &) = delete;

private:
    TQmLaserForm1 &form_;
};

// The record at the cursor, after making room for it; the cursor moves on.
MoveRecord &appendRecord(TQmLaserForm1 &form)
{
    // A full buffer is moved to a chunk only when the next record arrives, so after exactly 400
    // records they are all still in the buffer and chunkList is empty.
    form.moveCount = qm::link::makeRoom(form.moveBuffer, form.moveCount, form.chunkList);
    MoveRecord &record = form.moveBuffer[form.moveCount];
    ++form.moveCount;
    form.moveCursor = form.moveBuffer + form.moveCount;
    return record;
}

void showProgress(QProgressBar &bar, int value)
{
    bar.setValue(value);
    bar.repaint();  // the job holds the thread: paint now, not at the next event loop
}

}  // namespace

// Starts the process, then the group inside it. Both packets are built in the same packetBuffer,
// so each is written before the next is encoded.
void TQmLaserForm1::openJob(int groupMode)
{
    if (!encoderReady("openJob"))
        return;
    const LinkOperation operation(*this);
    const ProcessRecord process = qm::link::jobProcess();
    writePort(packetBuffer, processStartFn(&process, packetBuffer));
    const GroupRecord group = qm::link::jobGroup(lowPower, highPower, groupMode, speed);
    writePort(packetBuffer, groupStartFn(&group, packetBuffer));
    // closeJob() leaves this at 1, so moveHeadTo() and Button2Click() send their empty job only
    // while no job has been opened before.
    processOpen = 1;
}

// Ends the group before the process, the reverse of the order in openJob().
void TQmLaserForm1::closeJob()
{
    if (!encoderReady("closeJob"))
        return;
    const LinkOperation operation(*this);
    writePort(packetBuffer, groupEndFn(packetBuffer));
    writePort(packetBuffer, processEndFn(packetBuffer));
}

void TQmLaserForm1::moveHeadTo(double x, double y)
{
    if (!encoderReady("moveHeadTo"))
        return;
    const LinkOperation operation(*this);
    if (processOpen == 0) {
        openJob(0);
        closeJob();
    }
    // x and y are offsets from the home position. The record takes slot 0 of the buffer that job
    // records also use and leaves moveCount alone, so a call between startRecords() and sendJob()
    // would overwrite a gathered record.
    moveBuffer[0] = qm::link::moveTo(0, homeX + x, homeY + y);
    writePort(packetBuffer, moveToFn(moveBuffer, 1, packetBuffer));
}

// Must come before the first record of each job: sendJob() drops the chunks but leaves moveCount
// as it was, so the old tail would otherwise lead the next job.
void TQmLaserForm1::startRecords()
{
    chunkList.clear();
    moveCount = 0;
    moveCursor = moveBuffer;
}

void TQmLaserForm1::addPixelMove(int cut, int px, int py)
{
    appendRecord(*this) = qm::link::moveTo(cut, qm::link::pixelToMachine(px, sealWidth, bitmapWidth, originX),
                                           qm::link::pixelToMachine(py, sealHeight, bitmapHeight, originY));
}

// Unlike addPixelMove(), this passes kind through unchanged and carries the power in the record's
// value field.
void TQmLaserForm1::addPixelPowerMove(int kind, int px, int py, int power)
{
    appendRecord(*this) = MoveRecord{.kind = kind,
                                     .value = static_cast<double>(power),
                                     .x = qm::link::pixelToMachine(px, sealWidth, bitmapWidth, originX),
                                     .y = qm::link::pixelToMachine(py, sealHeight, bitmapHeight, originY)};
}

// x and y are already in machine units, measured from the seal's origin, so they are shifted but
// not scaled.
void TQmLaserForm1::addSealMove(int cut, double x, double y)
{
    appendRecord(*this) = qm::link::moveTo(cut, originX + x, originY + y);
}

// Sends the full chunks in the order they were filled, then what is left in the buffer, all within
// one job. With 1000 records, the 401st and 801st each push out a chunk, so two chunks go first
// and 200 records follow from the buffer.
void TQmLaserForm1::sendJob()
{
    if (encoderReady("sendJob")) {
        const LinkOperation operation(*this);
        const int chunks = static_cast<int>(chunkList.size());
        ProgressBar1->setValue(0);
        ProgressBar1->setRange(0, chunks);
        openJob(3);
        for (int i = 0; i < chunks; ++i) {
            writePort(packetBuffer, moveToFn(chunkList[i]->data(), kChunkRecords, packetBuffer));
            showProgress(*ProgressBar1, i);
        }
        if (moveCount > 0)
            writePort(packetBuffer, moveToFn(moveBuffer, static_cast<uint32_t>(moveCount), packetBuffer));
        closeJob();
        // An empty range would show Qt's busy indicator on an idle bar.
        ProgressBar1->setMaximum(std::max(chunks, 1));
        showProgress(*ProgressBar1, 0);
    }
    // The job's records are spent either way.
    chunkList.clear();
    // clear() has already freed the chunks; this asks for the list's own storage back as well.
    chunkList.shrink_to_fit();
}

void TQmLaserForm1::Button2Click()
{
    if (!encoderReady("manual dot"))
        return;
    const LinkOperation operation(*this);
    if (processOpen == 0) {
        openJob(0);
        closeJob();
    }
    // The dot fires at headX, headY exactly as stored, with no home or seal origin added.
    moveBuffer[0] = qm::link::dotAt(headX, headY, 1.0);
    writePort(packetBuffer, moveToFn(moveBuffer, 1, packetBuffer));
}

void TQmLaserForm1::Button3Click()
{
    if (!encoderReady("outline"))
        return;
    const LinkOperation operation(*this);
    // Opens a job of its own each time, whatever processOpen says, because the outline's moves are
    // sent between the group's start and end.
    openJob(0);
    const auto corners = qm::link::outline(originX, originY, sealWidth, sealHeight);
    std::copy(corners.begin(), corners.end(), moveBuffer);
    writePort(packetBuffer, moveToFn(moveBuffer, static_cast<uint32_t>(corners.size()), packetBuffer));
    closeJob();
}

void TQmLaserForm1::BitBtn14Click()
{
    if (!encoderReady("standby position"))
        return;
    const LinkOperation operation(*this);
    openJob(0);
    // Zero here is the machine's own zero: neither the home position nor the seal origin is added.
    moveBuffer[0] = qm::link::moveTo(0, 0.0, 0.0);
    writePort(packetBuffer, moveToFn(moveBuffer, 1, packetBuffer));
    closeJob();
}
