// edtools_driver_test.cpp - the editor toolkit over an active hardware driver (the test driver
// library): grabHardwareFrame and putHardwareFrame copy every row between the driver's frame and
// the software rows inside one lock and one unlock with 1, the first window opened grabs and
// each close puts, and without an active driver nothing reaches the driver.
#include "tests/ui/edtools_testutil.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "raster/hwdriver.h"
#include "tests/support/testdriver.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

const std::vector<std::string> LOCK_AND_UNLOCK = {"APIDLLlockFrame", "APIDLLunlockFrame 1"};

class ToolkitOverDriver : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        CToolkitTest::SetUp();
        ASSERT_TRUE(drivertest::activate("full"));
    }
    void TearDown() override {
        CToolkitTest::TearDown(); // freeScreenBuffers unloads the driver
        useDirect3D = 0;
    }

    static std::vector<std::string> log() { return drivertest::programLog(); }
    // The driver saw one lock and one unlock with 1 since the log was cleared.
    static void expectOneLockAndUnlock() { EXPECT_EQ(log(), LOCK_AND_UNLOCK); }
    static void clearLog() { drivertest::clearProgramLog(); }

    static size_t rowBytes() { return size_t(gScreen.width) * size_t(gScreen.bitsPerPixel / 8); }
    // The rows the row table points at now.
    static Rows currentRows() {
        Rows rows(size_t(gScreen.height));
        for (int y = 0; y < gScreen.height; ++y)
            rows[size_t(y)].assign(gScreen.rowTable[y], gScreen.rowTable[y] + rowBytes());
        return rows;
    }
    // A pattern that differs in every row and column and with every seed.
    static Rows pattern(int seed) {
        Rows rows(size_t(gScreen.height), std::vector<uint8_t>(rowBytes()));
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                rows[y][x] = uint8_t(x * 7 + y * 13 + size_t(seed) * 101);
        return rows;
    }
    static void writeRows(const Rows& rows) {
        for (int y = 0; y < gScreen.height; ++y)
            std::memcpy(gScreen.rowTable[y], rows[size_t(y)].data(), rowBytes());
    }
    // The driver's frame, read and written through a lock of its own.
    static Rows driverRows() {
        EXPECT_EQ(lockRendererFrame(), 1);
        Rows rows = currentRows();
        unlockRendererFrame(1);
        return rows;
    }
    static void writeDriverRows(const Rows& rows) {
        EXPECT_EQ(lockRendererFrame(), 1);
        writeRows(rows);
        unlockRendererFrame(1);
    }
    // The software rows' addresses, which every copy must give back.
    static std::vector<uint8_t*> rowTable() {
        return std::vector<uint8_t*>(gScreen.rowTable, gScreen.rowTable + gScreen.height);
    }
};

TEST_F(ToolkitOverDriver, GrabAndPutCopyEveryRowInsideOneLockAndAnUnlockWithOne) {
    const std::vector<uint8_t*> software = rowTable();
    writeDriverRows(pattern(1));
    writeRows(pattern(2));
    clearLog();

    gEdTools->grabHardwareFrame();
    expectOneLockAndUnlock();
    EXPECT_EQ(rowTable(), software);
    EXPECT_EQ(gScreen.bitsPerPixel, 32);
    EXPECT_TRUE(currentRows() == pattern(1)) << "the software rows hold the driver's frame";

    writeRows(pattern(3));
    clearLog();
    gEdTools->putHardwareFrame();
    expectOneLockAndUnlock();
    EXPECT_EQ(rowTable(), software);
    EXPECT_TRUE(currentRows() == pattern(3)) << "the software rows stay";
    EXPECT_TRUE(driverRows() == pattern(3)) << "the driver's frame holds the software rows";
}

TEST_F(ToolkitOverDriver, TheFirstWindowGrabsAndEveryCloseRestoresAndPuts) {
    writeDriverRows(pattern(4));
    writeRows(pattern(5));
    clearLog();
    gEdTools->openWindow(100, 100, 300, 200, "Outer", 0);
    expectOneLockAndUnlock();
    EXPECT_TRUE(currentRows() == pattern(4)) << "the toolkit draws over the driver's picture";
    gEdTools->paintWindow();
    const Rows withOuter = currentRows();
    clearLog();
    gEdTools->openWindow(150, 120, 250, 180, "Inner", 0); // not the first: no grab
    gEdTools->paintWindow();
    EXPECT_TRUE(log().empty());
    gEdTools->closeWindow();
    expectOneLockAndUnlock();
    EXPECT_TRUE(driverRows() == withOuter) << "closing the inner window puts the outer one back";
    clearLog();
    gEdTools->closeWindow();
    expectOneLockAndUnlock();
    EXPECT_EQ(gEdToolsState.windowCount, 0);
    EXPECT_TRUE(driverRows() == pattern(4)) << "closing the first window puts back the grab";

    clearLog();
    gEdTools->openWindow(100, 100, 300, 200, nullptr, 1); // saves nothing: no grab
    gEdTools->popWindow();
    EXPECT_TRUE(log().empty());
}

TEST_F(ToolkitOverDriver, WithoutAnActiveDriverNothingIsCopied) {
    restoreRendererVideoMode();
    ASSERT_EQ(gRendererActive, 0);
    writeRows(pattern(6));
    clearLog();
    gEdTools->grabHardwareFrame();
    gEdTools->putHardwareFrame();
    gEdTools->openWindow(100, 100, 300, 200, "Box", 0);
    gEdTools->closeWindow();
    EXPECT_TRUE(log().empty());
    EXPECT_TRUE(currentRows() == pattern(6));
}

} // namespace
