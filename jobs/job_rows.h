// A raster job's rows in its bytes: where each engraved row begins, so that a
// count of bytes handed to the machine tells the row it reached, and a job
// can be sent again from any row on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qm::jobs {

// Where an engraved row begins among a job's records.
struct RowStart {
    int row = 0;                  // raster row
    std::size_t firstRecord = 0;  // index of its first record
    bool operator==(const RowStart &) const = default;
};

// A job's bytes told by its rows: the body (process start, group start, the
// records) and the tail (group end, process end).
struct JobLayout {
    std::size_t headerBytes = 0;  // process start and group start
    std::size_t bodyBytes = 0;    // the header and every record
    std::size_t tailBytes = 0;
    std::vector<int> rows;                   // the engraved rows, in the order sent
    std::vector<std::size_t> rowFirstBytes;  // where each begins in the job's bytes

    std::size_t totalBytes() const { return bodyBytes + tailBytes; }
    bool hasRows() const { return !rows.empty(); }
    // The row that holds the last of the first `bodyBytes` bytes of the
    // body: the first row while they end in the header, the last row once
    // the body is whole. -1 for a job without rows.
    int rowReached(std::size_t bodyBytes) const;
    // The job as it is sent again from `row` on: the header, the records of
    // the engraved rows from `row` on, the tail. Without rows when no row
    // is engraved from there.
    JobLayout fromRow(int row) const;
};

}  // namespace qm::jobs
