// actors_testutil.h - shared by the actor framework's tests: the fatal text of a piece of work
// run in a child process.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/testhome.h"

namespace actortest {

// The standard error of a forked child that runs body, which must end in a fatal stop (exit
// code 1).
inline std::string fatalOf(const std::function<void()>& body) {
    const testhome::SChildRun run = testhome::runForked([&] {
        body();
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1) << run.err;
    return run.err;
}

} // namespace actortest
