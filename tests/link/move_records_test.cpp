// The motion stream's arithmetic without a window: pixel mapping at the run
// ends, and how the move buffer spills into chunks.
#include "link/move_records.h"
#include "wire/raster_geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(PixelToMachine, RunEndsMapToTheSealEdgeAndOnePixelBeyond)
{
    // 12.12 mm over 286 pixels: a pixel is not a round number of millimetres.
    EXPECT_EQ(qmwire::pixelToMachine(286, 12.12, 286, 30.0), 30.0 + 12.12);
    EXPECT_EQ(qmwire::pixelToMachine(0, 12.12, 286, 30.0), 30.0);
    EXPECT_DOUBLE_EQ(qmwire::pixelToMachine(-1, 12.12, 286, 30.0), 30.0 - 12.12 / 286);
    EXPECT_LT(qmwire::pixelToMachine(10, 12.12, 286, 30.0), qmwire::pixelToMachine(11, 12.12, 286, 30.0));
}

// The preview reads moves back through the inverse: every pixel of a raster,
// its far edge and one beyond come back where they were sent.
TEST(PixelToMachine, TheInverseGivesEachPixelBack)
{
    const qmwire::RasterGeometry geometry{30.0, 40.5, 12.12, 9.31, 286, 220};
    for (int px = -1; px <= geometry.rasterWidth + 1; ++px)
        EXPECT_NEAR(geometry.pixelX(geometry.machineX(px)), px, 1e-9) << px;
    for (int py = -1; py <= geometry.rasterHeight + 1; ++py)
        EXPECT_NEAR(geometry.pixelY(geometry.machineY(py)), py, 1e-9) << py;
}

TEST(MakeRoom, SpillsOnlyAFullBufferIntoANewChunk)
{
    constexpr std::size_t kRecords = 400;
    MoveRecord buffer[kRecords]{};
    for (std::size_t i = 0; i < kRecords; ++i)
        buffer[i] = qm::link::moveTo(static_cast<int>(i % 2), static_cast<double>(i), -static_cast<double>(i));
    std::vector<std::unique_ptr<std::array<MoveRecord, kRecords>>> chunks;

    EXPECT_EQ(qm::link::makeRoom(buffer, 0, chunks), 0);
    EXPECT_EQ(qm::link::makeRoom(buffer, 399, chunks), 399);
    EXPECT_TRUE(chunks.empty());

    EXPECT_EQ(qm::link::makeRoom(buffer, 400, chunks), 0);
    ASSERT_EQ(chunks.size(), 1u);
    for (std::size_t i = 0; i < kRecords; ++i) {
        EXPECT_EQ((*chunks[0])[i].kind, buffer[i].kind);
        EXPECT_EQ((*chunks[0])[i].x, buffer[i].x);
        EXPECT_EQ((*chunks[0])[i].y, buffer[i].y);
    }
    EXPECT_EQ(qm::link::makeRoom(buffer, 400, chunks), 0);
    EXPECT_EQ(chunks.size(), 2u) << "chunks are added at the end";
}

}  // namespace
