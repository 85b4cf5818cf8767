// memorywarnings_test.cpp - start-up's memory warnings on the headless display: a warning box
// one byte below each limit, none at the limits.
#include "tests/ui/edtools_testutil.h"

#include <string>

#include "foundation/startup.h"

namespace {

const char* const RAM_TEXT =
    "Windows is reporting 60.0MB of system RAM.\nGrimholt requires at least 64MB of system "
    "RAM.\nIf you think you have at least 64MB of system RAM\nthen ignore this message.\nSee "
    "README.TXT for more information.";
const char* const SWAP_TEXT =
    "Windows is reporting 200.0MB of free swap disk space.\nGrimholt runs best with at least "
    "200MB free.\nSee README.TXT for more information.";

class MemoryWarnings : public edtest::CToolkitTest {};

TEST_F(MemoryWarnings, ABoxBelowEachLimitAndNoneAtThem) {
    struct SCase {
        uint32_t physical, freePageFile;
        int frames;           // presented while the boxes wait for Enter
        const char* lastText; // of the last warning box ("" for none)
    } cases[] = {
        {MIN_PHYSICAL_MEMORY, MIN_FREE_PAGE_FILE, 0, ""},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0, ""},
        {MIN_PHYSICAL_MEMORY - 1, MIN_FREE_PAGE_FILE, 2, RAM_TEXT},
        {MIN_PHYSICAL_MEMORY, MIN_FREE_PAGE_FILE - 1, 2, SWAP_TEXT},
        {MIN_PHYSICAL_MEMORY - 1, MIN_FREE_PAGE_FILE - 1, 5, SWAP_TEXT},
    };
    for (const SCase& c : cases) {
        gPhysicalMemory = c.physical;
        gFreePageFile = c.freePageFile;
        gEdToolsState.messages[eEdWarning][0] = 0;
        script({{2, "key 28"}, {5, "key 28"}});
        showMemoryWarnings();
        EXPECT_EQ(framesShown(), c.frames) << c.physical << " " << c.freePageFile;
        EXPECT_STREQ(gEdToolsState.messages[eEdWarning], c.lastText);
        EXPECT_EQ(gEdToolsState.windowCount, 0);
    }
}

} // namespace
