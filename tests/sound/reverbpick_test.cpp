// reverbpick_test.cpp - the reverb preset pick list: a choice is stored, Escape keeps the index.
#include "tests/ui/edtools_testutil.h"

#include "sound/sound.h"

namespace {

using edtest::CToolkitTest;

class ReverbPick : public CToolkitTest {};

TEST_F(ReverbPick, AChoiceIsStoredAndEscapeKeepsTheIndex) {
    int index = 6;
    script({{2, "key 1"}}); // Escape
    EXPECT_FALSE(gSound.pickReverbPreset("Reverb", index));
    EXPECT_EQ(index, 6);
    script({{2, "key 336"}, {4, "key 336"}, {6, "key 28"}}); // Down twice, Enter
    EXPECT_TRUE(gSound.pickReverbPreset("Reverb", index));
    EXPECT_EQ(index, 8);
    EXPECT_EQ(gEdToolsState.windowCount, 0);
}

} // namespace
