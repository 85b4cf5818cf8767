// loadscreenart.h - placeholders for the level-loading screen in the sample folder: the moon
// "moon.kfm" (models/: a small sphere, keyframed model text version 8, with its grey mottled
// texture art/MOONTEX.RAW and .ACT) and the glow texture art/MOONGLOW.RAW and .ACT (64 x 64, a
// soft round blob), so that the loading screen draws its moon; and "moonhead.kfm", the same
// sphere with a face (texture art/MOONHEAD.RAW), which the menu scene shows in the moon's place
// while the head cheat is on.
#pragma once

#include "sample/samplefiles.h"

void addLoadScreenArt(SampleFiles& files);
