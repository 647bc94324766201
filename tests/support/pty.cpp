#include "support/pty.h"

namespace qmtest {
MachinePty::MachinePty() = default;
MachinePty::~MachinePty() = default;
std::vector<uint8_t> MachinePty::drain() { return {}; }
}  // namespace qmtest
