/*
 * Fills in the plain records that frame a job and move the head. The functions keep no state and
 * send nothing, so the caller decides when a record goes out.
 */
#include "link/move_records.h"

namespace qm::link {

ProcessRecord jobProcess()
{
    return ProcessRecord{.startMode = 0, .param1 = 1, .param2 = 1, .value1 = 0.0, .value2 = 0.0};
}

GroupRecord jobGroup(int lowPower, int highPower, int mode, int speed)
{
    return GroupRecord{.lowPower = lowPower, .highPower = highPower, .mode = mode,
                       .speed = static_cast<double>(speed)};
}

MoveRecord moveTo(int cut, double x, double y)
{
    // Any non-zero cut counts as a cut, negative values included.
    return MoveRecord{.kind = static_cast<int32_t>(cut != 0 ? Cut : Travel), .value = 0.0, .x = x, .y = y};
}

MoveRecord dotAt(double x, double y, double dwell)
{
    return MoveRecord{.kind = Dot, .value = dwell, .x = x, .y = y};
}

std::array<MoveRecord, 5> outline(double originX, double originY, double width, double height)
{
    const double right = originX + width;
    const double bottom = originY + height;
    // Origin (10, 20) with size 30 x 40 gives (10, 20), (40, 20), (40, 60), (10, 60) and (10, 20)
    // again; the repeated corner closes the rectangle.
    return {moveTo(0, originX, originY), moveTo(1, right, originY), moveTo(1, right, bottom),
            moveTo(1, originX, bottom), moveTo(1, originX, originY)};
}

}  // namespace qm::link
