// The motion command stream: a job's records in 400-record chunks, its
// framing, and the direct motion commands (head moves, dot, outline, standby).
#include "window/main_window.h"
#include "link/move_records.h"


#include <algorithm>

#include "port/machine_port.h"

namespace {

// Marks the packets of one motion operation: once one of its writes fails,
// the link drops the rest of them (see writePort) until the operation ends.
class LinkOperation {
public:
    // Operations nest: moveHeadTo counts to 1, and openJob inside it to 2 and back to 1.
    explicit LinkOperation(TQmLaserForm1 &form) : form_(form) { ++form_.linkOperationDepth; }
    ~LinkOperation()
    {
        // Only the outermost operation clears the failure, so a write that fails inside a nested
        // openJob still holds back the packets its caller sends next.
        if (--form_.linkOperationDepth == 0)
            form_.linkOperationFailed = false;
    }
    // A copy would count down a second time for one count up.
    LinkOperation(const LinkOperation &) = delete;
    LinkOperation &operator=(const LinkOperation &) = delete;

private:
    TQmLaserForm1 &form_;
};

}  // namespace

void TQmLaserForm1::openJob(int groupMode)
{
    if (!encoderReady("開始指令"))
        return;
    const LinkOperation operation(*this);
    const ProcessRecord process = qm::link::jobProcess();
    // The packet is built in packetBuffer before writePort runs; the next one reuses the buffer,
    // so each must be written before another is built.
    writePort(packetBuffer, processStartFn(&process, packetBuffer));
    const GroupRecord group = qm::link::jobGroup(lowPower, highPower, groupMode, speed);
    writePort(packetBuffer, groupStartFn(&group, packetBuffer));
    // closeJob leaves this at 1, so moveHeadTo and Button2Click do not send their empty job again
    // after it.
    processOpen = 1;
}

void TQmLaserForm1::closeJob()
{
    if (!encoderReady("結束指令"))
        return;
    const LinkOperation operation(*this);
    // Ends in the reverse order of openJob: the group first, then the process around it.
    writePort(packetBuffer, groupEndFn(packetBuffer));
    writePort(packetBuffer, processEndFn(packetBuffer));
}

void TQmLaserForm1::moveHeadTo(double x, double y)
{
    if (!encoderReady("移動雷射頭"))
        return;
    const LinkOperation operation(*this);
    if (processOpen == 0) {
        openJob(0);
        closeJob();
    }
    // The target is relative to the home point: homeX 10 and x 5 give 15. Slot 0 is shared with
    // the records addMove collects; moveCount stays as it is.
    moveBuffer[0] = qm::link::moveTo(0, homeX + x, homeY + y);
    writePort(packetBuffer, moveToFn(moveBuffer, 1, packetBuffer));
}

void TQmLaserForm1::startRecords()
{
    chunkList.clear();
    moveCount = 0;
    moveCursor = moveBuffer;
}

void TQmLaserForm1::addMove(const MoveRecord &record)
{
    // Must come before the store, since it returns the index to use: for 5 the record goes to
    // moveBuffer[5], moveCount becomes 6 and moveCursor points just past it.
    moveCount = qm::link::makeRoom(moveBuffer, moveCount, chunkList);
    moveBuffer[moveCount] = record;
    ++moveCount;
    moveCursor = moveBuffer + moveCount;
}

void TQmLaserForm1::addSealMove(int cut, double x, double y)
{
    // Seal coordinates count from the seal's origin: originX 20 and x 3 give 23.
    addMove(qm::link::moveTo(cut, originX + x, originY + y));
}

void TQmLaserForm1::Button2Click()
{
    if (!encoderReady("手動打點"))
        return;
    const LinkOperation operation(*this);
    if (processOpen == 0) {
        openJob(0);
        closeJob();
    }
    moveBuffer[0] = qm::link::dotAt(headX, headY, 1.0);
    writePort(packetBuffer, moveToFn(moveBuffer, 1, packetBuffer));
}

void TQmLaserForm1::Button3Click()
{
    if (!encoderReady("雕刻外框"))
        return;
    const LinkOperation operation(*this);
    openJob(0);
    const auto corners = qm::link::outline(originX, originY, sealWidth, sealHeight);
    // The copy checks no bounds, so moveBuffer must have room for every corner.
    std::copy(corners.begin(), corners.end(), moveBuffer);
    writePort(packetBuffer, moveToFn(moveBuffer, static_cast<uint32_t>(corners.size()), packetBuffer));
    closeJob();
}

void TQmLaserForm1::BitBtn14Click()
{
    if (!encoderReady("待機位置"))
        return;
    const LinkOperation operation(*this);
    openJob(0);
    moveBuffer[0] = qm::link::moveTo(0, 0.0, 0.0);
    writePort(packetBuffer, moveToFn(moveBuffer, 1, packetBuffer));
    closeJob();
}
