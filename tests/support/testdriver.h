// testdriver.h - shared test support for the test driver libraries (tests/support/testdriver.cpp,
// built into GRIM_TEST_DRIVERS in the variants listed in tests/support/CMakeLists.txt): putting
// one into a program folder's drivers folder, reading the lines it logged, and, for tests of
// code that calls the driver, a variant loaded and active in the test process itself.
//
// Header only. A test program that uses it depends on the target `testdrivers`.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "raster/hwdriver.h"
#include "raster/screen.h"
#include "tests/support/testhome.h"

namespace drivertest {

// The file name of a variant ("full" -> "full.so").
inline std::string fileName(const std::string& variant) { return variant + ".so"; }

// Copies the variant into <home>/<folder>/<name> (name defaults to the variant's file name) and
// returns the name. A variant the build did not make fails the copy with an exception, and so
// the test.
inline std::string install(const std::string& home, const std::string& variant,
                           const std::string& folder = "drivers", std::string name = "") {
    namespace fs = std::filesystem;
    if (name.empty()) name = fileName(variant);
    const fs::path target = fs::path(home) / folder;
    fs::create_directories(target);
    // A new file, never one rewritten in place: a library loaded earlier may still be mapped.
    fs::remove(target / name);
    fs::copy_file(fs::path(GRIM_TEST_DRIVERS) / fileName(variant), target / name);
    return name;
}

// The lines of a driver log file ("drivertest.log" of the folder the driver ran in), empty when
// there is none.
inline std::vector<std::string> logLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The entry point names of the lines, in order.
inline std::vector<std::string> callNames(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (const std::string& line : lines) names.push_back(line.substr(0, line.find(' ')));
    return names;
}

// The first line of the entry point, "" when it was not called.
inline std::string firstCall(const std::vector<std::string>& lines, const std::string& name) {
    for (const std::string& line : lines)
        if (line == name || line.rfind(name + " ", 0) == 0) return line;
    return "";
}

// The blank-separated fields of a line.
inline std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string f; in >> f;) out.push_back(f);
    return out;
}

// ---------------------------------------------------------------------------------------------
// A driver in the test process (the program folder of tests/support/testhome.h)
// ---------------------------------------------------------------------------------------------

// The lines the driver logged into the program folder, which activate() makes the current
// folder, and forgetting them.
inline std::vector<std::string> programLog() {
    return logLines(testhome::hostFile("drivertest.log"));
}
inline void clearProgramLog() { std::filesystem::remove(testhome::hostFile("drivertest.log")); }

// Makes the program folder the current folder (the driver logs there), installs the variant
// into its drivers folder, names it in rendererDLLPath, loads it for the platform's window with
// hardware wanted and sets its video mode at the screen's size and depth over the screen's row
// table. True when the driver is active; its log is then empty. The caller unloads it
// (unloadRendererDllIfLoaded, or freeScreenBuffers) and clears useDirect3D.
inline bool activate(const std::string& variant) {
    plat::enterProgramFolder();
    const std::string name = install(testhome::programFolder(), variant);
    std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "%s", name.c_str());
    useDirect3D = 1;
    const bool active =
        loadRendererDllForWindow(plat::windowHandle()) == 1 &&
        setRendererVideoMode(gScreen.width, gScreen.height, gScreen.bitsPerPixel) == 1 &&
        gRendererActive == 1;
    clearProgramLog();
    return active;
}

} // namespace drivertest
