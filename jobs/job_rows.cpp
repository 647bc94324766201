/*
 * Maps a count of sent bytes to an engraved row, and cuts a layout down to the part from a given
 * row on. Both use binary searches, so rows and rowFirstBytes must ascend and match index for
 * index.
 */
#include "jobs/job_rows.h"

#include <algorithm>

namespace qm::jobs {

int JobLayout::rowReached(std::size_t handedBodyBytes) const
{
    if (rows.empty())
        return -1;
    // Zero is handled first because the unsigned subtraction below would wrap round.
    if (handedBodyBytes == 0)
        return rows.front();
    // The last row that begins at or before the last byte handed.
    const auto after = std::upper_bound(rowFirstBytes.begin(), rowFirstBytes.end(), handedBodyBytes - 1);
    return after == rowFirstBytes.begin() ? rows.front() : rows[std::size_t(after - rowFirstBytes.begin()) - 1];
}

JobLayout JobLayout::fromRow(int row) const
{
    JobLayout resumed;
    resumed.headerBytes = headerBytes;
    resumed.tailBytes = tailBytes;
    resumed.bodyBytes = headerBytes;
    const auto first = std::lower_bound(rows.begin(), rows.end(), row);
    if (first == rows.end())
        return resumed;
    const std::size_t index = std::size_t(first - rows.begin());
    // With a 20-byte header and the row at byte 80, 60 bytes drop out and the row begins at byte
    // 20.
    const std::size_t skipped = rowFirstBytes[index] - headerBytes;
    resumed.bodyBytes = bodyBytes - skipped;
    resumed.rows.assign(first, rows.end());
    for (std::size_t i = index; i < rowFirstBytes.size(); ++i)
        resumed.rowFirstBytes.push_back(rowFirstBytes[i] - skipped);
    return resumed;
}

}  // namespace qm::jobs
