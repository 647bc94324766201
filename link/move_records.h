// The arithmetic of the motion stream, free of any window: the records of a
// job's framing and of the direct motion commands, and the chunk
// bookkeeping of the move buffer.
#pragma once

#include "QmParam.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace qm::link {

// The fixed process parameters of every job.
ProcessRecord jobProcess();
// Group settings: powers in percent, group mode (0 direct commands, 3
// engraving jobs), the integer speed setting.
GroupRecord jobGroup(int lowPower, int highPower, int mode, int speed);

// A Travel (cut 0) or Cut (cut non-zero) move to (x, y) millimetres.
MoveRecord moveTo(int cut, double x, double y);
// A travel to (x, y) that then fires the laser in place for dwell.
MoveRecord dotAt(double x, double y, double dwell);
// The seal outline: travel to the top-left corner, then cut clockwise (as the
// image is seen) around the width x height rectangle back to it.
std::array<MoveRecord, 5> outline(double originX, double originY, double width, double height);

// Records of one full chunk of the move buffer.
constexpr int kChunkRecords = 400;
using MoveChunk = std::array<MoveRecord, kChunkRecords>;

// Makes room for one more record in a buffer of N: a full buffer is copied
// into a new chunk at the end of chunks and starts over. Returns the records
// now in the buffer. Memory grows by one chunk per N records.
template <std::size_t N>
int makeRoom(const MoveRecord (&buffer)[N], int count,
             std::vector<std::unique_ptr<std::array<MoveRecord, N>>> &chunks)
{
    if (count < static_cast<int>(N))
        return count;
    auto chunk = std::make_unique<std::array<MoveRecord, N>>();
    std::copy_n(buffer, N, chunk->begin());
    chunks.push_back(std::move(chunk));
    return 0;
}

}  // namespace qm::link
