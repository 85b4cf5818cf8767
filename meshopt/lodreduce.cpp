// lodreduce.cpp - reducing a level-of-detail mesh by edge collapse, extracting its levels, and
// the interactive view and level choice.
#include "foundation/gtfo.h"
#include "meshopt/lodmesh.h"
#include "ui/edtools.h"

// STAND-IN: the edge-collapse reduction replaces this; until it is built no collapse is made or
// recorded: nothing is written after the caller's header and the file is closed.
void LodMesh::simplify(int32_t, int32_t) { closeCache(); }

void LodMesh::getLOD(int32_t, LodMesh*) {
    // STAND-IN: the extraction of a level from the collapse record replaces this stop; without
    // the reduction there is never a record to extract from.
    GTFO("Can't call LodMesh::getLOD until after simplify() has been called!");
}

// STAND-IN: the interactive simplification view replaces this; until it is built it draws
// nothing and answers as if the view were left normally.
int32_t LodMesh::degradeInteractive(int32_t, int32_t) { return 1; }

int32_t LodMesh::chooseLodsInteractive(int32_t*, int32_t*, int32_t, int32_t) {
    // STAND-IN: the interactive level choice replaces this; until it is built it says so and
    // answers as cancelled.
    if (gEdTools) gEdTools->error("Level-of-detail reduction is not built yet.");
    return 0;
}
