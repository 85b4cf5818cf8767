// temphome.h - kept only for test programs not yet moved to tests/support/testhome.h; new tests
// write GRIM_TEST_PROGRAM_FOLDER() instead. Including this header gives the program a temporary
// program folder of its own; runTestsInTempHome just runs the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/platform.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

inline int runTestsInTempHome(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
