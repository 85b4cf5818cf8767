// skinnedmodel.h - the small skinned model of the sample folder, for the skeleton system's model
// viewer: the skeleton data/wave.skl (bones "root" and "arm", one motion "wave" of 30 frames in
// which the arm swings up and down), the two-part deformable model models/wave.dfm (a "Body"
// post on the root and an "Arm" bar on the arm) with its textures art/wavebody.raw and
// art/wavearm.raw, and the viewer's ground texture art/MENUCLD2.RAW, each with its palette. The
// text files are written field by field in the layout the engine reads.
#pragma once

#include "sample/samplefiles.h"

void addSkinnedModel(SampleFiles& files);
// The player character's stand-in: the skeleton data/stranger.skl with the player's 20 named bones
// and its motion list (states 0 to 46 as the player class numbers them, the draw motions and the
// turn starts, every motion in the reference pose), the two-part model models/stranger.dfm
// ("head01" and "body" boxes in the skinned model's textures) and its coat models/strcoat.cth
// (the cloth editor's cape hung from its top row).
void addPlayerModel(SampleFiles& files);
