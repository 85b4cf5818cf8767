// clothmesh.h - the sample's cloth mesh for the cloth editor: models/cape.kfm, a 5 x 5 grid of
// vertices (16 quads) hanging behind the skinned model's post, textured with its body texture
// art/wavebody.raw, written as keyframed model text (version 8).
#pragma once

#include "sample/samplefiles.h"

void addClothMesh(SampleFiles& files);
