// vertexscratch_least.cpp - the vertex lighting's scratch arrays and light-source point in their
// least form: what the environment-mapped drawing reads.
#include "sets/set.h"

// STAND-IN: the set's vertex lighting fills these as it lights a model; until then every normal
// and position is zero and the light-source point is the origin.
int32_t gVertexNormals[GLOBAL_VERTEX_COUNT][3] = {};
int32_t gVertexPositions[GLOBAL_VERTEX_COUNT][3] = {};
CVector gLightSourcePoint{0.0f, 0.0f, 0.0f};
