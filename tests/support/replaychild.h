// replaychild.h - shared by the replay drivers of damaged inputs: one input read in a forked child
// of its own, which must end by loading it (exit code 0) or through the fatal report (exit code
// 1), never by a signal and never with a sanitizer report.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/testhome.h"

namespace replaychild {

// Runs body in a forked child with its standard error captured and checks how it ended (`what`
// names the input in a failure). Returns the child's exit code.
inline int run(const std::function<void()>& body, const std::string& what) {
    const testhome::SChildRun run = testhome::runForked([&] {
        body();
        return 0;
    });
    const std::string& err = run.err;
    EXPECT_TRUE(run.exitCode >= 0 && run.exitCode < 128) << what << " died by a signal\n" << err;
    const int code = run.exitCode;
    EXPECT_TRUE(code == 0 || code == 1) << what << " exit " << code << "\n" << err;
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << what << "\n" << err;
    EXPECT_EQ(err.find("runtime error"), std::string::npos) << what << "\n" << err;
    return code;
}

} // namespace replaychild
