// replaychild.h - shared by the scene layer's replay tests: one damaged input run in a child
// process of its own, which must end with exit code 0 (loaded) or 1 (the fatal report), never by
// a signal and never with a sanitizer report.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/testhome.h"

namespace replaytest {

// Runs body in a forked child and checks how it ended; returns its exit code.
inline int runChild(const std::function<void()>& body, const std::string& what) {
    const testhome::SChildRun run = testhome::runForked([&] {
        body();
        return 0;
    });
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << what << " exit " << run.exitCode << "\n"
                                                        << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << what << "\n" << run.err;
    EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << what << "\n" << run.err;
    return run.exitCode;
}

} // namespace replaytest
