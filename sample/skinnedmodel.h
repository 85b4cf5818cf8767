// skinnedmodel.h - the small skinned model of the sample folder, for the skeleton system's model
// viewer: the skeleton data/wave.skl (bones "root" and "arm", one motion "wave" of 30 frames in
// which the arm swings up and down), the two-part deformable model models/wave.dfm (a "Body"
// post on the root and an "Arm" bar on the arm) with its textures art/wavebody.raw and
// art/wavearm.raw, and the viewer's ground texture art/MENUCLD2.RAW, each with its palette. The
// text files are written field by field in the layout the engine reads.
#pragma once

#include "sample/samplefiles.h"

void addSkinnedModel(SampleFiles& files);
