// refusal.h - shared by the tests of file readers: what standard error holds when a reader's
// refusal stops the program (the reader's reason on its own line, then the fatal report's line),
// and a table runner that checks a list of damaged inputs in death tests.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/testhome.h"

namespace refusal {

// The two lines: "<reason>\nFatal: <fatal>\n".
inline std::string lines(const std::string& reason, const std::string& fatal) {
    return reason + "\nFatal: " + fatal + "\n";
}

// Standard error that holds the two lines.
inline testing::Matcher<const std::string&> stops(const std::string& reason,
                                                  const std::string& fatal) {
    return testing::HasSubstr(lines(reason, fatal));
}

struct SCase {
    const char* what;
    std::function<void()> prepare;   // writes the damaged input
    std::function<void()> read;      // reads it; must stop the program
    const char* reason;
    const char* fatal;
};

// Each case on an emptied program folder: prepare, then read in a death test that must end with
// exit code 1 and the reason on the line before the fatal report.
inline void expectAll(const std::vector<SCase>& cases) {
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        testhome::clearProgramFolder();
        if (c.prepare) c.prepare();
        EXPECT_EXIT(c.read(), testing::ExitedWithCode(1), stops(c.reason, c.fatal));
    }
}

} // namespace refusal
