// A job's size and its time on the line, as the operator reads them.
#pragma once

#include <QString>

#include <cstdint>

namespace qm::jobs {

// Whole seconds the line needs for `bytes`, rounded up: a job never takes
// less than it says.
int64_t lineWholeSeconds(uint64_t bytes);

// m:ss under an hour, h:mm:ss from an hour on ("0:07", "3:25", "1:02:09").
// Negative counts as 0.
QString clockText(int64_t seconds);

// "<bytes> 位元組，<m:ss>" for a job of that many bytes.
QString jobSizeText(uint64_t bytes);

}  // namespace qm::jobs
