// A port that does not open: the kind of refusal read from the system's
// error.
#include <gtest/gtest.h>

#include <cerrno>

#include "port/port_open.h"

namespace {

using qm::link::PortOpenError;

TEST(PortOpenError, FromTheSystemsErrno)
{
    const struct {
        int systemError;
        PortOpenError kind;
    } cases[] = {
        {0, PortOpenError::None},           {EACCES, PortOpenError::PermissionRefused},
        {EPERM, PortOpenError::PermissionRefused}, {ENOENT, PortOpenError::NotFound},
        {ENODEV, PortOpenError::NotFound},  {ENXIO, PortOpenError::NotFound},
        {EBUSY, PortOpenError::Busy},       {EIO, PortOpenError::Other},
        {ENOTTY, PortOpenError::Other},
    };
    for (const auto &c : cases)
        EXPECT_EQ(qm::port::portOpenErrorOfErrno(c.systemError), c.kind) << "errno " << c.systemError;
}

}  // namespace
