// testend.cpp - shared test support: the end of every test of a test program runs the drops
// that shared helpers registered for it (tests/support/testend.h).
#include "tests/support/testend.h"

#include <gtest/gtest.h>

namespace {

class CTestDrops : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { testend::runDrops(); }
};

// Listening from the start: gtest_main runs the tests after every static initialiser.
const bool gDropsListen = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new CTestDrops);
    return true;
}();

} // namespace
