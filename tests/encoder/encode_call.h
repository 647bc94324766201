// One encoder call on a filled buffer, and the names of table rows, for the
// byte-exact packet tables.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "encoder/hex.h"

namespace qmtest {

// The filling of every output buffer: a byte that differs from it past the
// returned count was written without being counted.
constexpr uint8_t kSentinel = 0xAA;

// Runs one encoder call on a buffer of 8000 sentinel bytes (the program's
// packet buffer size); checks that nothing past the returned count changed and
// returns the bytes written.
inline Bytes encode(const std::function<int32_t(uint8_t *)> &call)
{
    std::vector<uint8_t> buffer(8000, kSentinel);
    const int32_t count = call(buffer.data());
    EXPECT_GE(count, 0);
    EXPECT_LE(count, 8000);
    for (std::size_t k = static_cast<std::size_t>(count); k < buffer.size(); ++k) {
        if (buffer[k] != kSentinel) {
            ADD_FAILURE() << "byte " << k << " written past the returned count " << count;
            break;
        }
    }
    return Bytes(buffer.begin(), buffer.begin() + count);
}

// Names each instance of a table test after its row.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}

}  // namespace qmtest
