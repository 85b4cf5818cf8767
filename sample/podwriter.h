// podwriter.h - the sample archive enemy.pod, a "POD2" archive built by the program's own
// archive writer (foundation/podbuild.h) from a member written to a temporary folder.
//
// Its presence tells shutdown that the program is complete, so a normal run ends without the
// exit screen. The member is a short text under a name no other file of the program uses, so
// mounting the archive shadows nothing on the disk.
#pragma once

#include "sample/samplefiles.h"

void addEnemyPod(SampleFiles& files);
