/*
 * Sorts the errno of the Unix port's failed system calls into PortOpenError kinds, with one
 * stateless switch.
 */
#include "port/port_open.h"

#include <cerrno>

namespace qm::port {

using link::PortOpenError;

PortOpenError portOpenErrorOfErrno(int systemError)
{
    switch (systemError) {
    case 0:
        return PortOpenError::None;
    case EACCES:
    case EPERM:
    case EROFS:
        return PortOpenError::PermissionRefused;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
        return PortOpenError::NotFound;
    case EBUSY:
        return PortOpenError::Busy;
    // EWOULDBLOCK from flock would land here, so lockLine reports it as Busy itself.
    default:
        return PortOpenError::Other;
    }
}

}  // namespace qm::port
