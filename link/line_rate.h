// The speed of the serial line, as the link paces jobs to it: the wire's own
// figure (wire/line_rate.h), which qmwire shares.
#pragma once

#include "wire/line_rate.h"

namespace qm::link {

using qmwire::kLineBytesPerSecond;
using qmwire::lineSeconds;

}  // namespace qm::link
