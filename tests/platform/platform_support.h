// platform_support.h - kept only for test programs not yet moved to tests/support/testhome.h,
// which now holds these fixtures: temporary folders and runs of the test program as a helper.
#pragma once

#include <string>

#include "tests/support/testhome.h"

namespace test {

using testhome::CTempFolder;
using testhome::Env;
using testhome::helperName;
using testhome::runHelper;
using SHelperRun = testhome::SChildRun;

inline std::string readWholeFile(const std::string& path) { return testhome::readFile(path); }
inline void writeWholeFile(const std::string& path, const std::string& text) {
    testhome::writeFile(path, text);
}

} // namespace test
