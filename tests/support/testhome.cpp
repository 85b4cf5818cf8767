// testhome.cpp - shared test support: temporary program folders, their files, child processes.
#include "tests/support/testhome.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/platform.h"

// Gives a test run a program folder of its own and runs child processes with their output
// captured. useTemporaryProgramFolder makes the folder and names it in the environment, where
// children find it; only the process that made it removes it, at exit. The file helpers resolve
// relative paths against the program folder. A CChildProcess is spawned or forked, keeps the read
// ends of two pipes, and pump moves what arrives into mRun until finish collects the exit status.
// The last part fills a folder for grimedit and starts it there.
extern char** environ;

namespace testhome {
namespace {

namespace fs = std::filesystem;

// Names the folder this program made; a child process finds it set and leaves the folder alone.
constexpr const char* MARKER = "GRIM_TEST_HOME";

// The process that made the temporary program folder (0: none made here). Constant-initialised:
// it is set before any dynamic initialiser runs.
pid_t gOwnerPid = 0;

// Test runs never open a window unless a test asks for one (a helper told GRIM_HEADLESS=0).
__attribute__((constructor(101))) void headlessByDefault() { setenv("GRIM_HEADLESS", "1", 0); }

// A fresh folder "<temporary folder>/<prefix>XXXXXX" with its real path, or "" on failure.
std::string makeTempFolder(const char* prefix) {
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp replaces the six X in place, so pattern holds the real name afterwards.
    if (!mkdtemp(pattern.data())) return "";
    // Symbolic links are resolved so that the path compares equal to one the system reports. If
    // that fails the folder exists all the same, and its unresolved name is returned.
    fs::path real = fs::canonical(pattern, error);
    return error ? pattern : real.string();
}

// Removes `path` and everything in it, read-only folders included.
void removeTree(const fs::path& path) {
    std::error_code error;
    // The top folder comes first: without read and search rights the iterator below could not open
    // it.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
    // A folder gets its rights while the iterator stands on it, before the increment steps inside.
    // Changing the order would stop the walk at the first locked folder.
    for (auto it = fs::recursive_directory_iterator(path, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // Kept apart from error, which ends the loop: one entry that cannot be changed must not
        // stop the walk.
        std::error_code ignored;
        // Setting permissions follows a symbolic link and would change a folder outside the tree,
        // so links are passed over.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    // Failures are dropped; at worst something stays behind in the temporary folder.
    fs::remove_all(path, error);
}

void removeProgramFolder() {
    if (gOwnerPid != getpid()) return;   // a forked child ends: the folder is still in use
    if (const char* home = std::getenv(MARKER)) removeTree(home);
}

// Uses the steady clock, so a change of the system time cannot shorten or stretch a timeout.
long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Makes both pipes or neither. Close-on-exec keeps the ends out of other programs started
// meanwhile; a stray copy of a write end would keep the reader from ever seeing the end of the
// stream.
bool makePipes(int outPipe[2], int errPipe[2]) {
    if (pipe2(outPipe, O_CLOEXEC) != 0) return false;
    if (pipe2(errPipe, O_CLOEXEC) == 0) return true;
    close(outPipe[0]);
    close(outPipe[1]);
    return false;
}

} // namespace

// ---- The program folder and its files ----

void useTemporaryProgramFolder() {
    // The last argument 0 keeps a value that is already set, here and on the next line.
    setenv("GRIM_HEADLESS", "1", 0);
    setenv("GTEST_DEATH_TEST_STYLE", "threadsafe", 0);
    if (std::getenv(MARKER)) return;   // a child of the test run: the parent's folder
    const std::string home = makeTempFolder("grimtest-");
    if (home.empty()) {
        std::perror("grimtest: cannot make a temporary program folder");
        std::abort();
    }
    // Placed in the environment, so that every process started from now on inherits it and returns
    // early above.
    setenv(MARKER, home.c_str(), 1);
    setenv("GRIM_HOME", home.c_str(), 1);
    // Set only by the maker. A child that found the marker keeps 0 here, and neither clears nor
    // removes the folder.
    gOwnerPid = getpid();
    std::atexit(removeProgramFolder);
}

// False in both kinds of child: one started as a new program has 0, and a forked one has inherited
// its parent's number, which is not its own.
bool ownsProgramFolder() { return gOwnerPid != 0 && gOwnerPid == getpid(); }

std::string programFolder() { return plat::programFolder(); }

// An absolute path is returned as it is; "data/x" becomes the program folder followed by
// "/data/x".
std::string hostFile(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    return programFolder() + "/" + path;
}

// A missing file reads as an empty string, just like an empty one; exists() tells them apart.
std::string readFile(const std::string& path) {
    std::ifstream in(hostFile(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<uint8_t> readBytes(const std::string& path) {
    const std::string text = readFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Creates missing parent folders and replaces the whole file. Failure is not reported, so a caller
// that depends on the result has to read it back, as setFirstTimeFlag does.
void writeFile(const std::string& path, std::string_view bytes) {
    const fs::path host = hostFile(path);
    std::error_code ignored;
    fs::create_directories(host.parent_path(), ignored);
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool exists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(hostFile(path), ignored);
}

// Removes the contents but keeps the folder itself, whose name the environment still holds.
void clearProgramFolder() {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(programFolder(), error))
        removeTree(entry.path());
}

void startWithEmptyProgramFolder() {
    // In a child this does nothing, which leaves the parent's files in place.
    if (ownsProgramFolder()) clearProgramFolder();
}

// ---- Temporary folders ----

CTempFolder::CTempFolder() : mPath(makeTempFolder("grimtmp-")) {}

CTempFolder::~CTempFolder() {
    // The path is empty when the folder could not be made.
    if (!mPath.empty()) removeTree(mPath);
}

// ---- Child processes ----

CChildProcess::CChildProcess(const std::vector<std::string>& argv, const Env& env,
                             bool withoutGrimVariables)
    : CChildProcess(SChildOptions{env, {}, withoutGrimVariables, ""}, argv) {}

CChildProcess::CChildProcess(const SChildOptions& options, const std::vector<std::string>& argv) {
    // Without a program name nothing is started, and finish returns at once with an empty result.
    if (argv.empty()) return;
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        bool left = options.withoutGrimVariables && v.rfind("GRIM_", 0) == 0;
        // Inherited variables about to be set again are dropped, so each name occurs once. The "="
        // in the test keeps GRIM_HOME from also matching a longer name such as GRIM_HOMEPAGE.
        for (const auto& kv : options.env)
            if (v.rfind(kv.first + "=", 0) == 0) left = true;
        for (const std::string& name : options.without)
            if (v.rfind(name + "=", 0) == 0) left = true;
        if (!left) vars.push_back(v);
    }
    // Added after the filter, so a GRIM_ variable given here reaches the child even with
    // withoutGrimVariables.
    for (const auto& kv : options.env) vars.push_back(kv.first + "=" + kv.second);
    std::vector<char*> envp;
    // These pointers go into the strings of vars, so vars must be complete by now and must not
    // grow before the spawn.
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);

    int outPipe[2], errPipe[2];
    if (!makePipes(outPipe, errPipe)) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies on 1 and 2 lose close-on-exec and stay open in the child, while the four original
    // ends close by themselves.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    if (!options.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
    pid_t pid = -1;
    const int rc =
        posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends, or the pipes would never report their end and pump
    // would never return false.
    close(outPipe[1]);
    close(errPipe[1]);
    mFds[0] = outPipe[0];
    mFds[1] = errPipe[0];
    // If the spawn failed no process is recorded; the read ends are still closed by the
    // destructor.
    if (rc == 0) mPid = pid;
}

CChildProcess::CChildProcess(const std::function<int()>& body) {
    int outPipe[2], errPipe[2];
    if (!makePipes(outPipe, errPipe)) return;
    // Text still buffered would otherwise be copied by the fork and written twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // The platform may keep the original error stream on a descriptor of its own; it is sent
        // to the same pipe so that its text is captured too.
        if (std::FILE* original = plat::originalStderr(); original && fileno(original) > 2)
            dup2(errPipe[1], fileno(original));
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
        const int code = body();
        // _exit skips the parent's exit handlers and static destructors, which must not run in the
        // copy, but it also skips flushing, hence the flush first.
        std::fflush(nullptr);
        _exit(code);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    mFds[0] = outPipe[0];
    mFds[1] = errPipe[0];
    if (pid > 0) mPid = pid;
}

CChildProcess::CChildProcess(CChildProcess&& other) noexcept
    : mPid(other.mPid), mFds{other.mFds[0], other.mFds[1]}, mRun(std::move(other.mRun)) {
    // The emptied source then neither kills the process nor closes the pipes when it is destroyed.
    other.mPid = -1;
    other.mFds[0] = other.mFds[1] = -1;
}

CChildProcess::~CChildProcess() {
    // A child that was never finished is killed and also waited for, or it would remain as a
    // zombie. After finish mPid is -1 and this is skipped.
    if (mPid > 0) {
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
    }
    for (int fd : mFds)
        if (fd >= 0) close(fd);
}

// Reads what arrives within timeoutMs; false once both streams have ended.
bool CChildProcess::pump(int timeoutMs) {
    if (mFds[0] < 0 && mFds[1] < 0) return false;
    // A closed stream stays in the array as -1, which poll ignores, leaving its revents 0.
    pollfd fds[2] = {{mFds[0], POLLIN, 0}, {mFds[1], POLLIN, 0}};
    // An interrupted poll counts as a quiet round: revents are still 0, so the loop below reads
    // nothing.
    if (poll(fds, 2, timeoutMs) < 0 && errno != EINTR) return false;
    std::string* sinks[2] = {&mRun.out, &mRun.err};
    for (int i = 0; i < 2; ++i) {
        // A hang-up is read as well, because text may still be waiting in the pipe; the end shows
        // only when read returns 0.
        if (mFds[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[4096];
        // At most 4096 bytes per stream and call; what is left makes the next poll return
        // immediately.
        const ssize_t n = read(mFds[i], buffer, sizeof buffer);
        if (n > 0) {
            sinks[i]->append(buffer, size_t(n));
        } else if (n == 0 || errno != EINTR) {
            close(mFds[i]);
            mFds[i] = -1;
        }
    }
    // Also true when the time ran out with nothing read, so callers must watch their own deadline.
    return true;
}

bool CChildProcess::running() const {
    if (mPid <= 0) return false;
    siginfo_t info{};
    // WNOWAIT leaves the exit status in place for finish or the destructor. info starts zeroed
    // because si_pid stays 0 while the child has not ended.
    return waitid(P_PID, id_t(mPid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Searches all standard output collected so far, so a text split over two reads is found. Standard
// error is not searched. False when the time is up or both streams end first.
bool CChildProcess::waitForOutput(const std::string& text, int timeoutMs) {
    const long long end = nowMs() + timeoutMs;
    while (mRun.out.find(text) == std::string::npos)
        if (nowMs() > end || !pump(50)) return false;
    return true;
}

SChildRun CChildProcess::finish(int timeoutMs) {
    // The process was already collected or never started; repeated calls give the same result.
    if (mPid <= 0) return mRun;
    // One deadline covers both phases: reading until the streams end, then waiting for the exit.
    const long long end = nowMs() + timeoutMs;
    bool late = false;
    while (!late && pump(50)) late = nowMs() > end;
    int status = 0;
    pid_t done = 0;
    // A child may close its streams and keep running, so its exit is awaited separately, in steps
    // of 5 ms.
    while (!late && (done = waitpid(mPid, &status, WNOHANG)) == 0) {
        late = nowMs() > end;
        if (!late) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (late) {
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
        mRun.exitCode = -1;
        // What the child wrote before it was killed (bounded: a grandchild may hold the pipes).
        for (int i = 0; i < 20 && pump(10); ++i) {
        }
    } else if (done == mPid) {
        // An exit code is passed on as it is; a signal gives 128 plus its number, for example 137
        // for SIGKILL (9).
        mRun.exitCode = WIFEXITED(status) ? WEXITSTATUS(status)
                        : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                              : -1;
    }
    // Once collected, the number may be given to another process, so it must not be killed or
    // waited for again.
    mPid = -1;
    return mRun;
}

CChildProcess startHelper(const std::string& name, const Env& env) {
    Env all = env;
    all.emplace_back("GRIM_TEST_HELPER", name);
    // Starts this same test program again; helperName() tells the new process which helper to run.
    return CChildProcess({"/proc/self/exe"}, all);
}

SChildRun runHelper(const std::string& name, const Env& env, int timeoutMs) {
    return startHelper(name, env).finish(timeoutMs);
}

// Empty in an ordinary test run, so the result is never null.
const char* helperName() {
    const char* name = std::getenv("GRIM_TEST_HELPER");
    return name ? name : "";
}

SChildRun runForked(const std::function<int()>& body, int timeoutMs) {
    // The body works on a copy of the process: changes to variables are lost, and only its output
    // and exit code come back. The system keeps the low 8 bits of the code, so 256 arrives as 0.
    return CChildProcess(body).finish(timeoutMs);
}

bool ffmpegGenerate(const std::string& input, const std::vector<std::string>& output) {
    // The input is a lavfi filter description, not a file. The child shares our standard input,
    // which -nostdin keeps ffmpeg from reading; -y overwrites without asking.
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y",
                                     "-f",     "lavfi",    "-i",        input};
    args.insert(args.end(), output.begin(), output.end());
    const SChildRun run = CChildProcess(args, {}).finish(60000);
    if (run.exitCode != 0)
        std::fprintf(stderr, "ffmpeg -i %s: exit %d\n%s", input.c_str(), run.exitCode,
                     run.err.c_str());
    return run.exitCode == 0;
}

// ---- grimedit ----

#if defined(GRIM_TEST_SAMPLE) && defined(GRIM_TEST_GRIMEDIT)

namespace {

// Sets firstTimeFlag of a settings file to value: the key's line (any case) is rewritten where
// it stands, or, when there is none, one is added after the [Graphics] header.
bool setFirstTimeFlag(const fs::path& settings, int value) {
    std::vector<std::string> lines;
    std::istringstream in(readFile(settings.string()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const auto isKey = [](const std::string& line) {
        std::string key = line.substr(0, line.find('='));
        for (char& c : key) c = char(std::tolower((unsigned char)c));
        // The key is everything before "=", in any case: "FIRSTTIMEFLAG=0" matches, but a blank
        // before the "=" prevents it. A line without "=" never matches.
        return line.find('=') != std::string::npos && key == "firsttimeflag";
    };
    const std::string flag = "firstTimeFlag=" + std::to_string(value);
    bool done = false;
    // Every matching line is rewritten, so duplicates cannot disagree.
    for (std::string& line : lines)
        if (isKey(line)) line = flag, done = true;
    for (size_t i = 0; i < lines.size() && !done; ++i)
        if (lines[i].rfind("[Graphics]", 0) == 0) {
            // The insertion invalidates iterators but not the index, and done ends the loop right
            // after it.
            lines.insert(lines.begin() + long(i) + 1, flag);
            done = true;
        }
    // With neither the key nor the header the file is left untouched.
    if (!done) return false;
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    writeFile(settings.string(), out);
    // writeFile reports no failure, so reading back is the check.
    return readFile(settings.string()) == out;
}

} // namespace

bool prepareGrimeditFolder(const std::string& home, bool firstStart) {
    const fs::path folder = home;
    std::error_code error;
    // A missing sample folder is no error: the steps below then supply the settings and the
    // palette.
    if (fs::exists(GRIM_TEST_SAMPLE, error))
        fs::copy(GRIM_TEST_SAMPLE, folder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error) {
        std::fprintf(stderr, "cannot copy the sample folder %s to %s: %s\n", GRIM_TEST_SAMPLE,
                     home.c_str(), error.message().c_str());
        return false;
    }
    const fs::path settings = folder / "system" / "grimholt.ini";
    // Runs after the copy, so defaults fill only what the sample lacks.
    if (!fs::exists(settings, error))
        writeFile(settings.string(), "[Graphics]\n[Sound]\n[Control]\n[Debug]\n[Editor]\n");
    // The standard palette that the 2D layer requires: a grey ramp.
    if (!fs::exists(folder / "art" / "vga.act", error)) {
        std::string ramp;
        // Each entry is three equal bytes, entry 5 being 5, 5, 5, which makes 768 bytes in all.
        for (int i = 0; i < 256; ++i) ramp.append(3, char(i));
        writeFile((folder / "art" / "vga.act").string(), ramp);
    }
    // Comes last because the copy may have overwritten the settings file with the sample's flag.
    if (!setFirstTimeFlag(settings, firstStart ? 1 : 0)) {
        std::fprintf(stderr, "cannot set firstTimeFlag in %s\n", settings.string().c_str());
        return false;
    }
    return true;
}

CChildProcess startGrimedit(const std::string& home, const std::string& script, const Env& extra) {
    Env env = {
        {"GRIM_HOME", home}, {"GRIM_HEADLESS", "1"}, {"GRIM_MEMORY", "4294967295,4294967295"}};
    if (!script.empty()) env.emplace_back("GRIM_INPUT", script);
    for (const auto& kv : extra) {
        auto same = [&](const auto& e) { return e.first == kv.first; };
        // A variable from extra replaces the default of the same name instead of adding a second
        // one; GRIM_HEADLESS=0, for instance, overrides the 1 above.
        if (auto it = std::find_if(env.begin(), env.end(), same); it != env.end())
            it->second = kv.second;
        else
            env.push_back(kv);
    }
    // The final true drops the test run's own GRIM_ variables, such as GRIM_TEST_HOME, so grimedit
    // sees only those gathered in env.
    return CChildProcess({GRIM_TEST_GRIMEDIT}, env, true);
}

#endif

} // namespace testhome
