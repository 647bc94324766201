// Where the seal lies on the machine: its origin from the jig point, the
// points the measure buttons visit and the directions of the nudge buttons.
// Millimetres; X grows to the right and Y downward as the seal image is seen.
#pragma once

#include <QPointF>
#include <QSizeF>

namespace qm::jobs {

// The seal's top-left corner when its point `positionType` lies at
// `reference`. A number that is no jig point places the seal by its centre.
QPointF sealOrigin(int positionType, QPointF reference, QSizeF seal);

// Where measure button 1..9 sends the head: the centre of the seal (5) or a
// point of its border line, `edgeInset` inside the seal's edges, laid out
// over the same 3 x 3 grid as the position types.
QPointF measureTarget(int button, QPointF origin, QSizeF seal, double edgeInset);

// Direction of nudge button 10..18, each axis -1, 0 or +1. The standby
// button 14 in the middle of the grid, and any other number, moves nothing.
struct NudgeDirection {
    int dx = 0;
    int dy = 0;
};
NudgeDirection nudgeDirection(int button);

}  // namespace qm::jobs
