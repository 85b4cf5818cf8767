// testhome.h - shared test support: a temporary program folder for a whole test program, small
// files in it, temporary folders of a test's own, and child processes (this test program run
// again as a helper, the real grimedit, a forked body) with their exit code and output.
//
// The program folder (GRIM_HOME) is read once per process, the first time anything asks for it,
// which may be a static initialiser. A test program that needs a program folder of its own says
// so once, at namespace scope in its test file:
//     GRIM_TEST_PROGRAM_FOLDER();
// Before any ordinary static initialiser runs, the first process of the program then makes a
// fresh folder under the system's temporary folder, exports it as GRIM_HOME and removes it with
// everything in it when it exits. Its child processes (death tests, helpers, forks) inherit the
// folder and never remove it. The same line makes the run headless (GRIM_HEADLESS=1 unless set)
// and makes death tests re-execute the program ("threadsafe" style, unless
// GTEST_DEATH_TEST_STYLE says otherwise): a death-test child then takes the same folder, and the
// fatal box text, written to the standard error the process started with, reaches the captured
// output. The child runs the test's set-up and body up to the death test again: set-up code that
// empties the folder uses startWithEmptyProgramFolder(), which leaves the parent's files alone.
//
// Paths taken by the file helpers: a relative path is below the program folder ("art/door.raw"),
// an absolute one is used as it is (a CTempFolder file, for instance).
//
// Every test program links this module; a benchmark or fuzz target that includes it must add
// tests/support/testhome.cpp to its sources. It writes nothing outside the folders it makes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Gives the whole test program a temporary program folder of its own (see above). Write it once
// at namespace scope in the program's test file; writing it in more files of the same program
// is harmless.
#define GRIM_TEST_PROGRAM_FOLDER()                                                           \
    __attribute__((constructor(101))) static void grimTestProgramFolder() {                  \
        testhome::useTemporaryProgramFolder();                                               \
    }                                                                                        \
    static_assert(true, "")

namespace testhome {

// ---------------------------------------------------------------------------------------------
// The program folder and its files
// ---------------------------------------------------------------------------------------------

// What GRIM_TEST_PROGRAM_FOLDER() runs; callable only before anything asked for the program
// folder. Aborts when the folder cannot be made.
void useTemporaryProgramFolder();

// True in the process that made the temporary program folder; false in its child processes and
// in a program without one.
bool ownsProgramFolder();

// The process's program folder (plat::programFolder()).
std::string programFolder();

// Host path of `path`: a relative path below the program folder, an absolute one as it is.
std::string hostFile(const std::string& path);

// The whole file ("" or no bytes when it cannot be read).
std::string readFile(const std::string& path);
std::vector<uint8_t> readBytes(const std::string& path);

// Writes the file from scratch, making the folders on its way.
void writeFile(const std::string& path, std::string_view bytes);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

bool exists(const std::string& path);

// Removes everything in the program folder now (read-only files included), in whichever process
// calls it.
void clearProgramFolder();

// For a fixture's SetUp, so that each test starts from nothing when one process runs them all:
// empties the program folder in the process that owns it. A death-test child runs SetUp again
// and must keep what its parent and the earlier children wrote (records appended to gtfo.txt,
// an old report it must remove itself), so there it does nothing.
void startWithEmptyProgramFolder();

// ---------------------------------------------------------------------------------------------
// Temporary folders
// ---------------------------------------------------------------------------------------------

// A fresh folder under the system's temporary folder, removed with everything in it. The path
// is empty when the folder could not be made.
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

// ---------------------------------------------------------------------------------------------
// Child processes
// ---------------------------------------------------------------------------------------------

// Environment variables set for a child on top of what it inherits (NAME, value).
using Env = std::vector<std::pair<std::string, std::string>>;

// How a program is started as a child: variables set on top of what it inherits, variables left
// out of it (exact names; with withoutGrimVariables every GRIM_ one) and the folder it starts in
// ("" keeps this process's current folder).
struct SChildOptions {
    Env env;
    std::vector<std::string> without;
    bool withoutGrimVariables = false;
    std::string workingFolder;
};

// How a child ended: its exit code, 128 + the signal that ended it, or -1 when it could not be
// started or did not end in time (it is then killed). Its standard output and error as text.
struct SChildRun {
    int exitCode = -1;
    std::string out, err;
};

// A child process whose standard output and error are captured. Killed when destroyed before
// finish() collected it.
class CChildProcess {
public:
    // Starts argv[0] (looked up in PATH when it holds no slash) with the arguments. The
    // environment is this process's with `env` set on top; with `withoutGrimVariables`, every
    // GRIM_ variable of this process is left out first (a run of the real program that must not
    // see the test run's own settings).
    CChildProcess(const std::vector<std::string>& argv, const Env& env,
                  bool withoutGrimVariables = false);
    // The same with the variables to leave out and the folder to start in given too.
    CChildProcess(const SChildOptions& options, const std::vector<std::string>& argv);
    // Forks this process; the child runs `body` and exits with what it returns. Its standard
    // error and the standard error it started with (plat::originalStderr()) are both captured.
    explicit CChildProcess(const std::function<int()>& body);
    CChildProcess(CChildProcess&& other) noexcept;
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;
    CChildProcess& operator=(CChildProcess&&) = delete;

    bool started() const { return mPid > 0; }
    // The child's process id (-1 when it could not be started).
    int pid() const { return mPid; }
    // True while the child has not ended (it is not collected: finish() still reports it).
    bool running() const;
    // Reads the output until the standard output holds `text`; false on time-out or when the
    // child's output ended without it.
    bool waitForOutput(const std::string& text, int timeoutMs = 20000);
    // Reads the rest of the output and waits for the end.
    SChildRun finish(int timeoutMs = 20000);

private:
    bool pump(int timeoutMs);
    int mPid = -1;
    int mFds[2] = {-1, -1};
    SChildRun mRun;
};

// This test program started again with GRIM_TEST_HELPER=<name> and `env`: a test program acts
// as helper <name> from a static initialiser that checks helperName().
CChildProcess startHelper(const std::string& name, const Env& env);
SChildRun runHelper(const std::string& name, const Env& env, int timeoutMs = 20000);
// The helper this process should act as ("" in the test run itself).
const char* helperName();

// Runs `body` in a forked child (see CChildProcess) and waits for it.
SChildRun runForked(const std::function<int()>& body, int timeoutMs = 60000);

// Makes a test file with the ffmpeg command line (no shell) from a generated input, an ffmpeg
// filter graph such as "color=c=white:s=64x48:r=25", followed by the output arguments (codec
// options, then the output path). True when ffmpeg succeeded; otherwise its error output goes
// to this process's standard error.
bool ffmpegGenerate(const std::string& input, const std::vector<std::string>& output);

// Test programs only (they know where the build put them):
// Makes `home` a copy of the build's sample program folder for a run of grimedit (every
// end-to-end run starts from one), adding what start-up requires when the sample does not hold
// it yet (the settings file, the standard palette). The sample ships firstTimeFlag=1, whose
// monitor calibration waits for five keys: unless `firstStart` is set, the copy's
// system\grimholt.ini gets firstTimeFlag=0, so that a run goes straight to the loading picture.
// False, with the reason on standard error, when the copy or the settings file fails.
bool prepareGrimeditFolder(const std::string& home, bool firstStart = false);
// Starts grimedit headless with GRIM_HOME = home and, unless empty, GRIM_INPUT = script; no
// other GRIM_ variable of the test run reaches it. GRIM_MEMORY reports memory above both limits
// of start-up's memory warnings, so that no warning box waits for a key; `env` is set on top
// (a test's own GRIM_MEMORY figures, for instance).
CChildProcess startGrimedit(const std::string& home, const std::string& script,
                            const Env& env = {});

} // namespace testhome
