#include "jobs/seal_geometry.h"

#include "jobs/jig_points.h"

namespace qm::jobs {

namespace {

// Column or row of the 3 x 3 grid: the near edge, the middle, the far edge.
enum GridPlace { NearEdge = 0, Middle = 1, FarEdge = 2 };

GridPlace columnOf(int cell)
{
    return static_cast<GridPlace>(cell % 3);
}

GridPlace rowOf(int cell)
{
    return static_cast<GridPlace>(cell / 3);
}

// How far the held point lies from the seal's near edge along one axis.
double heldPointOffset(GridPlace place, double length)
{
    switch (place) {
    case NearEdge: return 0.0;
    case Middle: return length * 0.5;
    case FarEdge: break;
    }
    return length;
}

// A point of the border line (inset from the edges) or the middle, along one axis.
double measurePoint(GridPlace place, double start, double length, double inset)
{
    switch (place) {
    case NearEdge: return start + inset;
    case Middle: return start + length * 0.5;
    case FarEdge: break;
    }
    return start + length - inset;
}

int stepOf(GridPlace place)
{
    return static_cast<int>(place) - 1;
}

}  // namespace

QPointF sealOrigin(int positionType, QPointF reference, QSizeF seal)
{
    if (!isJigPoint(positionType))
        positionType = kDefaultJigPoint;
    return {reference.x() - heldPointOffset(columnOf(positionType), seal.width()),
            reference.y() - heldPointOffset(rowOf(positionType), seal.height())};
}

QPointF measureTarget(int button, QPointF origin, QSizeF seal, double edgeInset)
{
    // The measure and nudge buttons lie over the jig points' 3 x 3 grid.
    int cell = button - 1;
    if (!isJigPoint(cell))
        cell = kDefaultJigPoint;  // the centre
    return {measurePoint(columnOf(cell), origin.x(), seal.width(), edgeInset),
            measurePoint(rowOf(cell), origin.y(), seal.height(), edgeInset)};
}

NudgeDirection nudgeDirection(int button)
{
    const int cell = button - 10;
    if (!isJigPoint(cell))
        return {};
    return {stepOf(columnOf(cell)), stepOf(rowOf(cell))};
}

}  // namespace qm::jobs
