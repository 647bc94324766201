// The kind of refusal an errno of opening a device stands for.
#pragma once

#include "link/port_open.h"

namespace qm::port {

link::PortOpenError portOpenErrorOfErrno(int systemError);

}  // namespace qm::port
