// startstop_test.cpp - the start and stop services that start-up and shutdown call in the game,
// mission, skeletal and sound modules.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/mission.h"
#include "game/netgame.h"
#include "foundation/debugmem.h"
#include "platform/platform.h"
#include "scene/models/keyframedmanager.h"
#include "skeletal/deformable.h"
#include "skeletal/skeleton.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "sound/sounddevices.h"
#include "sound/soundoutput.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/skeletal/dfm_testutil.h"
#include "tests/support/testhome.h"
#include "tests/support/written.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

// Each case starts from an empty program folder.
class NetGameTest : public testing::Test {
protected:
    void SetUp() override { testhome::startWithEmptyProgramFolder(); }
};

// Child: every variable combination in turn; exits 0 when each gives its name, else 1 with the
// failed case on stderr.
[[noreturn]] void checkPlayerNames() {
    struct SCase {
        const char* userName;
        const char* user;
        const char* computerName;
        const char* expected;
    };
    char host[256] = {};
    plat::computerName(host, sizeof host);
    const SCase cases[] = {
        {"alice", "bob", "ALICEPC", "alice"},
        {nullptr, "bob", "ALICEPC", "bob"},
        {nullptr, nullptr, "ALICEPC", "ALICEPC"},
        {"", "", "", host[0] ? host : "MyComputer"},
    };
    int failures = 0;
    for (const SCase& c : cases) {
        auto set = [](const char* name, const char* value) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        };
        set("USERNAME", c.userName);
        set("USER", c.user);
        set("COMPUTERNAME", c.computerName);
        gNetGame.startup();
        if (std::strcmp(gNetGame.playerName(), c.expected) != 0) {
            std::fprintf(stderr, "failed: player name %s, expected %s\n", gNetGame.playerName(),
                         c.expected);
            ++failures;
        }
        gNetGame.shutdown();
    }
    std::fflush(stderr);
    plat::exitNow(failures ? 1 : 0);
}

[[noreturn]] void startAndStop() {
    gNetGame.startup();
    gNetGame.shutdown();
    gNetGame.shutdown();
    plat::exitNow(gNetGame.inSession() ? 1 : 0);
}

} // namespace

TEST_F(NetGameTest, PlayerNameFallsBackFromUserToComputerToTheFixedName) {
    EXPECT_EXIT(checkPlayerNames(), testing::ExitedWithCode(0),
                testing::Not(testing::HasSubstr("failed")));
}

TEST_F(NetGameTest, StartupDeletesTheNetworkLogAndShutdownIsRepeatable) {
    testhome::writeFile("netlog.txt", "an old session\n");
    EXPECT_EXIT(startAndStop(), testing::ExitedWithCode(0), "");
    EXPECT_FALSE(testhome::exists("netlog.txt"));
}

TEST(MissionRecord, InitAndReleaseLeaveAnEmptyMission) {
    gMission.init();
    EXPECT_EQ(gMission.countActors(), 0);
    EXPECT_EQ(gMission.setCount, 0);
    EXPECT_STREQ(gMission.rootName, "");
    gMission.release();
    gMission.release();
    EXPECT_EQ(gMission.countActors(), 0);
    EXPECT_STREQ(gMission.rootName, "");
}

TEST(ModelManagers, FreeingEverythingLeavesNoModelsAndIsRepeatable) {
    freeAllDeformableModels();
    freeAllSkeletons();
    freeAllSkeletons();
    EXPECT_EQ(deformableModelCount(), 0);
    EXPECT_EQ(skeletonCount(), 0);
}

namespace {

// The debug allocator's usage report: one line per live block with its source file.
std::string memoryUsage() {
    return written::textOf([](std::FILE* f) { dumpMemoryUsage(f); });
}

} // namespace

TEST(ModelManagers, FreeingKeyFramedModelsLeavesNoneOfTheirBlocks) {
    // Two models with every kind of array: one frame (vertex normals), three frames with a
    // collision list and an opacity list.
    kfmtest::SModel many = kfmtest::quadModel(3);
    many.collision = 1;
    many.opacity = {200};
    testhome::writeFile("models/one.kfm", kfmtest::text(kfmtest::quadModel(), 8));
    testhome::writeFile("models/many.kfm", kfmtest::text(many, 8));
    getKeyFramedModel("one.kfm");
    getKeyFramedModel("many.kfm");
    EXPECT_EQ(keyFramedModelCount(), 2);
    EXPECT_THAT(memoryUsage(), testing::HasSubstr("keyframedcollision line"));
    EXPECT_THAT(memoryUsage(), testing::HasSubstr("keyframedmodel line"));
    freeAllKeyFramedModels();
    EXPECT_EQ(keyFramedModelCount(), 0);
    EXPECT_THAT(memoryUsage(), testing::Not(testing::HasSubstr("keyframed")));
    freeAllKeyFramedModels();
    EXPECT_EQ(keyFramedModelCount(), 0);
}

TEST(ModelManagers, FreeingSkeletonsLeavesNoBlockOfALoadedModel) {
    testhome::writeFile("data/rig.skl", dfmtest::rigText());
    testhome::writeFile("models/hero.dfm", dfmtest::testModelText());
    testhome::writeFile("models/old.dfm", dfmtest::testModelV2Text());
    loadDeformableModel("hero.dfm");
    loadDeformableModel("old.dfm");
    EXPECT_EQ(deformableModelCount(), 2);
    EXPECT_EQ(skeletonCount(), 1);
    EXPECT_THAT(memoryUsage(), testing::HasSubstr("deformable line"));
    EXPECT_THAT(memoryUsage(), testing::HasSubstr("skeleton line"));
    freeAllSkeletons();
    EXPECT_EQ(deformableModelCount(), 0);
    EXPECT_EQ(skeletonCount(), 0);
    EXPECT_THAT(memoryUsage(), testing::Not(testing::HasSubstr("deformable")));
    EXPECT_THAT(memoryUsage(), testing::Not(testing::HasSubstr("skeleton")));
}

namespace {
int sShutdownCalls = 0;
}

TEST(Sound, ShutdownIsSafeBeforeInitAndTwice) {
    // The sound object's construction keeps 3 effect channels for the settings file.
    EXPECT_EQ(getNumberOfSfxChannels(), 3);
    setSoundShutdownTestHook([] { ++sShutdownCalls; });
    gSound.shutdown();
    gSound.init();
    // Headless, the automatic choice is the null audio backend's DirectSound device, which
    // mixes in software; output starts on it, and a missing file plays nothing.
    ASSERT_NE(soundDevice(), nullptr);
    SoundDeviceInfo chosen;
    getSoundDeviceInfo(getSelectedSoundDevice(), &chosen);
    EXPECT_STREQ(chosen.name, "DirectSound: Null audio output");
    EXPECT_EQ(isHwSoundMixingActive(), 0);
    EXPECT_EQ(soundStart(), 1);
    EXPECT_EQ(soundActive(), 1);
    EXPECT_EQ(startSfx("any.wav"), 0u);
    gSound.shutdown();
    gSound.shutdown();
    EXPECT_EQ(soundDevice(), nullptr);
    EXPECT_EQ(soundActive(), 0);
    EXPECT_EQ(sShutdownCalls, 3);
    setSoundShutdownTestHook(nullptr);
}
