// Why the machine's port did not open, as the system said it: a kind, which
// picks the words and the remedy the operator reads (port_open_text), and the
// system's own text, which the log keeps. The port reports it
// (port/machine_port.h); no Qt: the job stream carries it.
#pragma once

#include <string>

namespace qm::link {

enum class PortOpenError {
    None,
    PermissionRefused,  // the system refuses this user the device
    NotFound,           // no such device, or no port chosen
    Busy,               // another program holds it
    Other,
};

struct PortOpenResult {
    PortOpenError error = PortOpenError::None;
    std::string errorString;  // the system's own words; empty when it opened
    bool opened() const { return error == PortOpenError::None; }
};

}  // namespace qm::link
