// settings_testfile.h - the settings file of the test program's own program folder, written and
// read as bytes by the settings tests.
#pragma once

#include <filesystem>
#include <string>

#include "foundation/fileio.h"
#include "foundation/settings.h"
#include "tests/support/testhome.h"

namespace settingsfile {

// Host path of the settings file, found the way the program finds it.
inline std::string settingsHost() { return hostPathOf(SETTINGS_FILE); }

inline void writeSettings(const std::string& text) {
    std::filesystem::create_directories(testhome::hostFile("system"));
    testhome::writeFile(settingsHost(), text);
}

inline std::string readSettings() { return testhome::readFile(settingsHost()); }

} // namespace settingsfile
