// platform_support.h - shared fixtures of the host-layer tests: temporary program folders and
// runs of the test program itself as a helper process.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

std::string readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const std::string& text);

// A helper process: this test program started again with GRIM_TEST_HELPER=<name> and the given
// environment, its stdout and stderr captured.
struct SHelperRun {
    int exitCode = -1;
    std::string out, err;
};
using Env = std::vector<std::pair<std::string, std::string>>;
SHelperRun runHelper(const std::string& name, const Env& env, int timeoutMs = 20000);

// The same, started in the background: waitForOutput reads until the helper's stdout holds
// `text` (false on time-out or end), finish collects the rest and the exit code.
class CHelper {
public:
    CHelper(const std::string& name, const Env& env);
    ~CHelper();
    bool waitForOutput(const std::string& text, int timeoutMs = 20000);
    SHelperRun finish(int timeoutMs = 20000);

private:
    bool pump(int timeoutMs);
    int mPid = -1;
    int mFds[2] = {-1, -1};
    SHelperRun mRun;
};

// The helper this process should act as ("" in the test run itself).
const char* helperName();

} // namespace test
