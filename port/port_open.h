// Why the machine's port did not open, as the system said it: a kind, which
// picks the words and the remedy the operator reads, and the system's own
// text, which the log keeps. No Qt: the job stream carries it.
#pragma once

#include <string>

namespace qm::port {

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

// The kind of an errno of opening a device.
PortOpenError portOpenErrorOfErrno(int systemError);

}  // namespace qm::port
