// roomscene.h - the sample's S3D scene for the set editor's Import: models/study.s3d, a small
// room (floor, walls, ceiling and a table, four textures) with an omni lamp, a spot light and two
// cameras, written as S3D scene text (version 103).
#pragma once

#include "sample/samplefiles.h"

void addRoomScene(SampleFiles& files);
