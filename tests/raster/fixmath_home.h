// fixmath_home.h - kept only for test programs not yet moved to tests/support/testhome.h; new
// tests write GRIM_TEST_PROGRAM_FOLDER() instead. Including this header gives the program a
// temporary program folder of its own, so that fatal stops write their gtfo.txt there.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();
