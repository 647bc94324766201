// Numbers outside the button grid and the nine position types: the window
// never passes them, and they must still land inside the seal.
#include <gtest/gtest.h>

#include "jobs/seal_geometry.h"

namespace {

TEST(SealGeometry, NumbersOffTheGridFallBackToTheCentre)
{
    const QPointF reference(100, 200);
    const QSizeF seal(15, 10);
    for (int type : {-1, 9, 1000}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(qm::jobs::sealOrigin(type, reference, seal), QPointF(92.5, 195));
    }
    for (int button : {0, 10, -5}) {
        SCOPED_TRACE(button);
        EXPECT_EQ(qm::jobs::measureTarget(button, reference, seal, 1.0), QPointF(107.5, 205));
    }
    for (int button : {9, 14, 19, 0}) {
        SCOPED_TRACE(button);
        const qm::jobs::NudgeDirection direction = qm::jobs::nudgeDirection(button);
        EXPECT_EQ(direction.dx, 0);
        EXPECT_EQ(direction.dy, 0);
    }
}

}  // namespace
