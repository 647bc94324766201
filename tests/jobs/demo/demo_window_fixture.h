// The window fixture for the demo seal and the light-spot test: the seal is
// placed by its centre on a jig point of its own.
#pragma once

#include "support/window_fixture.h"

namespace qmtest {

class DemoWindowFixture : public WindowFixture {
protected:
    DemoWindowFixture()
    {
        // The fixture holds the seal's centre at (100, 100).
        window.positionType = 4;
        window.jigX[4] = 100.0;
        window.jigY[4] = 100.0;
        window.homeX = window.homeY = 0;
    }
};

}  // namespace qmtest
