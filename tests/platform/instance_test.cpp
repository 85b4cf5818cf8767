// instance_test.cpp - one grimedit per program folder: a second process in the same folder asks
// the first to raise its window and learns that it should end; other folders are independent.
#include "platform/platform.h"
#include "tests/support/testhome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

// Helper "first": claims the folder, reports, then pumps messages until a file "stop" appears
// in the folder (at most 10 s). Helper "claim": claims once and exits with the result.
int firstHelper() {
    if (plat::claimSingleInstance() != plat::eInstanceFirst) return 2;
    std::printf("first\n");
    std::fflush(stdout);
    // The log must reach the standard error the process started with, not a redirected one.
    if (!std::freopen("/dev/null", "w", stderr)) return 3;
    for (int i = 0; i < 1000; ++i) {
        plat::SMessage m;
        while (plat::peekMessage(m)) {
        }
        plat::sleepMilliseconds(10);
        if (std::FILE* stop = std::fopen(plat::programFile("stop"), "r")) {
            std::fclose(stop);
            return 0;
        }
    }
    return 5;
}

[[maybe_unused]] const int gHelper = [] {
    const char* name = testhome::helperName();
    if (std::strcmp(name, "first") == 0) plat::exitNow(firstHelper());
    if (std::strcmp(name, "claim") == 0) plat::exitNow(int(plat::claimSingleInstance()) + 10);
    return 0;
}();

TEST(SingleInstance, SecondProcessRaisesTheFirst) {
    testhome::CTempFolder home, other;
    testhome::CChildProcess first = testhome::startHelper("first", {{"GRIM_HOME", home.path()}});
    ASSERT_TRUE(first.waitForOutput("first\n"));

    testhome::SChildRun second = testhome::runHelper("claim", {{"GRIM_HOME", home.path()}});
    EXPECT_EQ(second.exitCode, 10 + plat::eInstanceRaised) << second.err;

    // The same folder named another way is the same folder.
    testhome::SChildRun third = testhome::runHelper("claim", {{"GRIM_HOME", home.path() + "/./"}});
    EXPECT_EQ(third.exitCode, 10 + plat::eInstanceRaised) << third.err;

    // Another folder runs its own instance.
    testhome::SChildRun elsewhere = testhome::runHelper("claim", {{"GRIM_HOME", other.path()}});
    EXPECT_EQ(elsewhere.exitCode, 10 + plat::eInstanceFirst) << elsewhere.err;

    // The first instance logged the requests on its original stderr. Once it has ended, the
    // folder is free again.
    testhome::writeFile(home.file("stop"), "");
    testhome::SChildRun done = first.finish();
    EXPECT_EQ(done.exitCode, 0);
    EXPECT_NE(done.err.find("grimedit: raise requested"), std::string::npos) << done.err;
    testhome::SChildRun after = testhome::runHelper("claim", {{"GRIM_HOME", home.path()}});
    EXPECT_EQ(after.exitCode, 10 + plat::eInstanceFirst) << after.err;
}

TEST(SingleInstance, ClaimingTwiceInOneProcessKeepsTheClaim) {
    // The folder is the process's own: the test puts the one it found back for the tests after.
    const std::string before = plat::programFolder();
    testhome::CTempFolder home;
    plat::overrideProgramFolder(home.path().c_str());
    EXPECT_EQ(plat::claimSingleInstance(), plat::eInstanceFirst);
    EXPECT_EQ(plat::claimSingleInstance(), plat::eInstanceFirst);
    testhome::SChildRun second = testhome::runHelper("claim", {{"GRIM_HOME", home.path()}});
    EXPECT_EQ(second.exitCode, 10 + plat::eInstanceRaised) << second.err;
    plat::overrideProgramFolder(before.c_str());
}

} // namespace
