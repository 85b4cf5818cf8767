// sysservices_test.cpp - the mutex, thread, sleep, name and value-store wrappers.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/sysservices.h"
#include "platform/platform.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

TEST(SysServices, TimeRounding) {
    struct SCase { double seconds; int32_t timeout; uint32_t sleep; };
    const SCase cases[] = {
        {0.0, 0, 0},        {-1.0, 0, 0},         {0.0001, 0, 1},  {0.0009, 0, 1},
        {0.001, 1, 1},      {0.0015, 1, 2},       {0.25, 250, 250}, {2.0005, 2000, 2001},
        {1e12, INT32_MAX, UINT32_MAX},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(timeoutToMilliseconds(c.seconds), c.timeout) << c.seconds;
        EXPECT_EQ(sleepToMilliseconds(c.seconds), c.sleep) << c.seconds;
    }
}

TEST(SysServices, NullMutexHandlesFailAtOnce) {
    EXPECT_EQ(waitMutex(nullptr), 0);
    EXPECT_EQ(waitMutexTimeout(nullptr, 1.0), 0);
    EXPECT_EQ(releaseMutex(nullptr), 0);
    EXPECT_EQ(setThreadPriority(nullptr, 1), 0);
}

namespace {
struct SThreadProbe {
    MutexHandle mutex;
    std::atomic<int> gotIt{-1};
    std::atomic<bool> done{false};
    std::atomic<bool> mayEnd{false};
};

// Handles live for the whole run, as the program's do: kept here so they stay reachable.
MutexHandle sMutex;
ThreadHandle sThreads[2];

void tryTheMutex(void* param) {
    auto* probe = static_cast<SThreadProbe*>(param);
    probe->gotIt = waitMutexTimeout(probe->mutex, 0.0009);   // 0 ms: a single try
    probe->done = true;
    while (!probe->mayEnd) sleepSeconds(0.001);
}
} // namespace

TEST(SysServices, MutexIsRecursiveAndATimeOutBelowOneMillisecondOnlyTries) {
    MutexHandle mutex = sMutex = createMutex();
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(waitMutex(mutex), 1);
    ASSERT_EQ(waitMutexTimeout(mutex, 0.0), 1);   // the owner may lock again

    static SThreadProbe probe;   // outlives the threads, which may still be ending
    probe.mutex = mutex;
    ThreadHandle thread = sThreads[0] = createThread(tryTheMutex, &probe);
    ASSERT_NE(thread, nullptr);
    while (!probe.done) sleepSeconds(0.001);
    EXPECT_EQ(probe.gotIt, 0);
    // Any other level is normal: the host answers both requests alike.
    EXPECT_EQ(setThreadPriority(thread, 7), setThreadPriority(thread, 1));
    probe.mayEnd = true;

    EXPECT_EQ(releaseMutex(mutex), 1);
    EXPECT_EQ(releaseMutex(mutex), 1);
    probe.done = false;
    probe.mayEnd = true;
    sThreads[1] = createThread(tryTheMutex, &probe);
    ASSERT_NE(sThreads[1], nullptr);
    while (!probe.done) sleepSeconds(0.001);
    EXPECT_EQ(probe.gotIt, 1);
}

TEST(SysServices, UserAndComputerFillTheirHalvesAndFallBackToTheEnvironment) {
    char buffer[USER_AND_COMPUTER_SIZE];
    std::memset(buffer, 'x', sizeof buffer);
    setenv("USERNAME", "envuser", 1);
    setenv("COMPUTERNAME", "envhost", 1);
    getUserAndComputer(buffer);
    // Each half is a terminated name; the host's answer wins, the variables fill in when empty.
    EXPECT_LT(std::strlen(buffer), 256u);
    EXPECT_LT(std::strlen(buffer + 256), 256u);
    EXPECT_NE(buffer[0], 0);
    EXPECT_NE(buffer[256], 0);
    EXPECT_EQ(buffer[511], 0);
    unsetenv("USERNAME");
    unsetenv("COMPUTERNAME");
}

// With empty system answers the Windows variables fill in, and USER and the host name stand
// in for them when they are unset; a set system answer always wins.
TEST(SysServices, EmptySystemNamesFallBackToTheVariablesAndTheirStandIns) {
    char host[256] = "";
    plat::hostName(host, sizeof host);
    ASSERT_NE(host[0], 0);
    struct SCase {
        const char* systemUser;
        const char* systemComputer;
        const char* username; // null: unset
        const char* user;
        const char* computername;
        const char* expectedUser;
        const char* expectedComputer; // null: the host name
    };
    const SCase cases[] = {
        {"", "", "winuser", "login", "winbox", "winuser", "winbox"},
        {"", "", nullptr, "login", nullptr, "login", nullptr},
        {"", "", "", "login", "", "login", nullptr},
        {"", "", nullptr, nullptr, "winbox", "", "winbox"},
        {"sysuser", "sysbox", "winuser", "login", "winbox", "sysuser", "sysbox"},
    };
    const char* savedUser = std::getenv("USER");
    const std::string keptUser = savedUser ? savedUser : "";
    auto setOrUnset = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    for (const SCase& c : cases) {
        plat::overrideNames(c.systemUser, c.systemComputer);
        setOrUnset("USERNAME", c.username);
        setOrUnset("USER", c.user);
        setOrUnset("COMPUTERNAME", c.computername);
        char buffer[USER_AND_COMPUTER_SIZE];
        std::memset(buffer, 'x', sizeof buffer);
        getUserAndComputer(buffer);
        EXPECT_STREQ(buffer, c.expectedUser)
            << c.systemUser << "/" << (c.username ? c.username : "-");
        EXPECT_STREQ(buffer + 256, c.expectedComputer ? c.expectedComputer : host)
            << c.systemComputer << "/" << (c.computername ? c.computername : "-");
    }
    plat::overrideNames(nullptr, nullptr);
    unsetenv("USERNAME");
    unsetenv("COMPUTERNAME");
    setOrUnset("USER", savedUser ? keptUser.c_str() : nullptr);
}

namespace {
// Each case starts from an empty program folder.
class RegistryTest : public testing::Test {
protected:
    void SetUp() override { testhome::startWithEmptyProgramFolder(); }
};

// Runs in the child with the test's program folder: exits 0 when every check holds, else 1
// with the failed check on stderr.
void registryRoundTrip() {
    char out[64];
    std::strcpy(out, "stale");
    auto fail = [](const char* what) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    };
    if (readRegistry("SOFTWARE\\Grimholt\\Test", "NoSuchValue", out, sizeof out) == 0)
        fail("a missing value reads as success");
    if (out[0] != 0) fail("a missing value leaves text in the buffer");
    writeRegistry("SOFTWARE\\Matrox\\PowerDesk\\Current Settings", "Flip on VBlank", "0");
    if (readRegistry("SOFTWARE\\Matrox\\PowerDesk\\Current Settings", "Flip on VBlank", out,
                     sizeof out) != 0)
        fail("a written value cannot be read");
    if (std::strcmp(out, "0") != 0) fail("the value read differs");
    char tiny[2];
    writeRegistry("SOFTWARE\\Grimholt\\Test", "Long", "abcdef");
    readRegistry("SOFTWARE\\Grimholt\\Test", "Long", tiny, sizeof tiny);
    if (std::memchr(tiny, 0, sizeof tiny) == nullptr) fail("a short buffer is not terminated");
    std::exit(0);
}
} // namespace

TEST_F(RegistryTest, ValuesRoundTripInTheProgramFoldersStore) {
    EXPECT_EXIT(registryRoundTrip(), testing::ExitedWithCode(0),
                testing::Not(testing::HasSubstr("failed")));
}
