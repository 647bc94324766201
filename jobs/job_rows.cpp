#include "jobs/job_rows.h"

#include <algorithm>

#include "wire/wire_decoder.h"

namespace qm::jobs {

std::vector<std::size_t> recordOffsets(std::span<const uint8_t> body, std::size_t records)
{
    const qmwire::Decoded decoded = qmwire::decode(body.data(), body.size());
    const std::vector<qmwire::Move> moves = qmwire::moves(decoded);
    std::vector<std::size_t> offsets;
    if (!decoded.strayBytes.empty() || moves.size() != records)
        return offsets;
    offsets.reserve(records + 1);
    for (const qmwire::Move &move : moves)
        offsets.push_back(move.offset);
    offsets.push_back(body.size());
    return offsets;
}

int JobLayout::rowReached(std::size_t handedBodyBytes) const
{
    if (rows.empty())
        return -1;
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
    const std::size_t skipped = rowFirstBytes[index] - headerBytes;
    resumed.bodyBytes = bodyBytes - skipped;
    resumed.rows.assign(first, rows.end());
    for (std::size_t i = index; i < rowFirstBytes.size(); ++i)
        resumed.rowFirstBytes.push_back(rowFirstBytes[i] - skipped);
    return resumed;
}

JobLayout jobLayout(std::span<const RowStart> rows, std::span<const std::size_t> recordOffsets,
                    std::size_t tailBytes)
{
    JobLayout layout;
    layout.tailBytes = tailBytes;
    if (recordOffsets.empty())
        return layout;
    layout.headerBytes = recordOffsets.front();
    layout.bodyBytes = recordOffsets.back();
    const std::size_t records = recordOffsets.size() - 1;
    for (const RowStart &start : rows) {
        // A row that appends nothing begins where the next one does.
        if (start.firstRecord > records || (!layout.rows.empty() && start.row <= layout.rows.back())) {
            layout.rows.clear();
            layout.rowFirstBytes.clear();
            return layout;
        }
        layout.rows.push_back(start.row);
        layout.rowFirstBytes.push_back(recordOffsets[start.firstRecord]);
    }
    return layout;
}

}  // namespace qm::jobs
