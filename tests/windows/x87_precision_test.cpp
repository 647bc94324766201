// The 32-bit QmParam.dll rounds in double precision whatever the caller's x87
// precision, and the emulator is able to show it: the same encoder built for
// the x87 unit (QmParam_x87.dll) gives other bytes at 64-bit precision.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <vector>

#include "QmParam.h"
#include "encoder/entry_points.h"
#include "encoder/hex.h"
#include "i386_dll.h"

namespace {

using qmtest::Bytes;
using qmtest::hex;
using qmtest::I386Dll;
using qmtest::operator+;
using qmtest::toHex;

constexpr uint16_t k53BitPrecision = 0x027F;
constexpr uint16_t k64BitPrecision = 0x037F;

// QM_MoveTo on travel records to each x, at one x87 precision.
Bytes moveTo(I386Dll &dll, const std::vector<double> &xs, uint16_t controlWord)
{
    std::vector<MoveRecord> records;
    for (const double x : xs)
        records.push_back(MoveRecord{Travel, 0.0, x, 0.0});
    dll.reset();
    const uint32_t recordsAt = dll.allocate(static_cast<uint32_t>(records.size() * sizeof(MoveRecord)));
    const uint32_t outAt = dll.allocate(static_cast<uint32_t>(18 * records.size()));
    dll.write(recordsAt, records.data(), static_cast<uint32_t>(records.size() * sizeof(MoveRecord)));
    const I386Dll::Outcome outcome =
        dll.call("QM_MoveTo", {recordsAt, static_cast<uint32_t>(records.size()), outAt}, controlWord);
    EXPECT_EQ(outcome.stackOffset, 0);
    Bytes out(outcome.eax);
    dll.read(outAt, out.data(), outcome.eax);
    return out;
}

// Travel coordinates near half a micrometre, where the rounding shows.
std::vector<double> halfMicrometres(int count)
{
    std::vector<double> xs;
    for (int k = 0; k < count; ++k)
        xs.push_back(k * 0.001 + 0.0005);
    return xs;
}

TEST(X87Precision, TheEmulatedCpuHonoursThePrecisionControl)
{
    I386Dll x87(QMPARAM_X87_I686_DLL);
    // 1.0005 mm is 1000.4999... µm in 64-bit precision and 1000.5 in double.
    EXPECT_EQ(toHex(moveTo(x87, {1.0005}, k53BitPrecision)), "80 00 00 00 07 69 00 00 00 00 00");
    EXPECT_EQ(toHex(moveTo(x87, {1.0005}, k64BitPrecision)), "80 00 00 00 07 68 00 00 00 00 00");
}

TEST(X87Precision, QmParamDllRoundsInDoubleAtBothPrecisions)
{
    I386Dll dll(QMPARAM_I686_DLL);
    I386Dll x87(QMPARAM_X87_I686_DLL);
    const std::vector<double> xs = halfMicrometres(400);
    int differingOnX87 = 0;
    for (int chunk = 0; chunk < 10; ++chunk) {
        std::vector<double> part(xs);
        for (double &x : part)
            x += chunk * 0.4;
        const Bytes at53 = moveTo(dll, part, k53BitPrecision);
        EXPECT_EQ(toHex(moveTo(dll, part, k64BitPrecision)), toHex(at53));
        // The rule of QmParam.h, in this machine's double arithmetic.
        Bytes expected;
        for (const double x : part) {
            const uint32_t micrometres = static_cast<uint32_t>(static_cast<int32_t>(x * 1000.0 + 0.5));
            expected = expected + Bytes{0x80, uint8_t(micrometres >> 28 & 0x7F), uint8_t(micrometres >> 21 & 0x7F),
                                        uint8_t(micrometres >> 14 & 0x7F), uint8_t(micrometres >> 7 & 0x7F),
                                        uint8_t(micrometres & 0x7F)} +
                       hex("00 00 00 00 00");
        }
        EXPECT_EQ(toHex(at53), toHex(expected));
        const Bytes onX87 = moveTo(x87, part, k64BitPrecision);
        for (std::size_t k = 0; k < part.size(); ++k)
            differingOnX87 += std::memcmp(onX87.data() + 11 * k, at53.data() + 11 * k, 11) != 0;
    }
    // Without SSE2 arithmetic a fair share of these would go out wrong.
    EXPECT_GT(differingOnX87, 0);
    std::cout << differingOnX87 << " of 4000 coordinates differ on the x87 build at 64-bit precision\n";
}

TEST(X87Precision, TheEmulatedDllExportsTheSeventeenNames)
{
    I386Dll dll(QMPARAM_I686_DLL);
    EXPECT_EQ(dll.exportNames(), qmtest::kEntryPoints);
}

}  // namespace
