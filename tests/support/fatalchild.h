// fatalchild.h - shared by the tests of fatal stops: a piece of work run in a forked child that
// must end in a fatal stop, and the text it stopped with. Header only (it checks through
// GoogleTest, which the benchmarks and fuzz targets that link testhome.cpp do not have).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/testhome.h"

namespace testhome {

// Runs `body` in a forked child (runForked), expects as a test check that the child ended with
// exit code 1 (a fatal stop) and returns its standard error, the fatal text.
inline std::string fatalTextOf(const std::function<void()>& body) {
    const SChildRun run = runForked([&] {
        body();
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1) << run.err;
    return run.err;
}

} // namespace testhome
