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
        form.positionType = 4;
        form.jigX[4] = 100.0;
        form.jigY[4] = 100.0;
        form.homeX = form.homeY = 0;
    }
};

}  // namespace qmtest
