// s3d_replay_test.cpp - replays a corpus of damaged S3D scenes through the keyframed model import
// and what the editor does with an imported model (s3d_exercise.h, shared with the fuzz target).
// Each input runs in this process, as the fuzz targets run theirs, and must either import (and
// then go through the editor's work without fault) or stop through the fatal report (which then
// ends only that input), never crash and never trip a sanitizer.
#include "tests/ui/edtools_testutil.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "tests/scene/models/s3d_exercise.h"
#include "tests/support/replay.h"
#include "tests/support/textdamage.h"
#include "ui/edtools.h"

namespace {

class S3DReplay : public edtest::CToolkitTest {};

TEST_F(S3DReplay, DamagedScenes) {
    const std::string good = s3dexercise::goodScene();
    std::vector<std::string> inputs = {good, good.substr(0, good.size() / 2), "", "//\n",
                                       good.substr(0, 60)};
    const textdamage::SDamage how{"0123456789,-/ \n\r\t.eE+natPro\"", 4, 12, 40, '9', true};
    for (const std::string& s : textdamage::damagedCopies(good, how, 150, 31)) inputs.push_back(s);
    // The import's question, whenever the import gets as far as asking.
    plat::headless::setFrameHook(s3dexercise::pressEnter, nullptr);
    const replay::SOutcomes outcomes =
        replay::replayFiles("s3d", "models/case.s3d", inputs,
                            [] { EXPECT_EQ(s3dexercise::importAndExercise("case.s3d"), ""); },
                            {.afterStop =
                                 [] {
                                     // The windows a stopped import left open.
                                     while (gEdToolsState.windowCount > 0) gEdTools->popWindow();
                                 },
                             .report = {}});
    plat::headless::setFrameHook(nullptr, nullptr);
    std::printf("S3D replay: %d inputs imported, %d stopped\n", outcomes.finished,
                outcomes.stopped);
    EXPECT_GT(outcomes.finished, 10);
    EXPECT_GT(outcomes.stopped, 40);
}

} // namespace
