/*
 * Turns a byte count into whole seconds at the line's rate, and writes size and time as text.
 */
#include "jobs/job_time.h"

#include <algorithm>

#include "link/line_rate.h"

namespace qm::jobs {

int64_t lineWholeSeconds(uint64_t bytes)
{
    const uint64_t rate = qm::link::kLineBytesPerSecond;
    // Testing the remainder rounds up without adding to bytes, so a huge count cannot overflow.
    return static_cast<int64_t>(bytes / rate + (bytes % rate != 0 ? 1 : 0));
}

QString clockText(int64_t seconds)
{
    seconds = std::max<int64_t>(seconds, 0);
    const int64_t hours = seconds / 3600;
    // 3729 seconds give 62 % 60 = 2 minutes, shown as 1:02:09.
    const int64_t minutes = seconds / 60 % 60;
    const int64_t rest = seconds % 60;
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(rest, 2, 10, QLatin1Char('0'));
}

QString jobSizeText(uint64_t bytes)
{
    return QString::fromUtf8("%1 位元組，%2").arg(bytes).arg(clockText(lineWholeSeconds(bytes)));
}

}  // namespace qm::jobs
