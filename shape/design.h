// design.h - the shape editor's model workspace gDesignModel and the helpers every tool shares:
// polygon planes, vertex normals, removal of unused points and of one polygon.
//
// The workspace holds one model: points with per-point normals and polygons of 3 to 16 point
// indices, each with two texture names. Every tool reads and rewrites it in place; other
// subsystems use it as a scratch model (the world geometry cuts its cubes through it). The counts
// are the only truth for validity: records beyond them are stale. Everything is static (no heap).
// Main thread only; the workspace has no lock.
#pragma once

#include <cstdint>

constexpr int MAX_POINTS = 20000;
constexpr int MAX_POLYS = 20000;
constexpr int MAX_PARTS = 500;
constexpr int MAX_POLY_VERTICES = 16;
constexpr int PART_NAME_SIZE = 20;      // 19 characters and the NUL
constexpr int DESIGN_TEXTURE_SIZE = 80; // bytes of each texture name field

// A point (model units, y up) with a texture coordinate that only the generators use.
struct SDesignPoint {
    float x, y, z;
    float u, v;
};

// A polygon of the workspace.
struct SDesignPolygon {
    int32_t kind;                            // 1 flat, 2 texture mapped
    char texture[DESIGN_TEXTURE_SIZE];       // first texture name: drawn and written with
    char sourceTexture[DESIGN_TEXTURE_SIZE]; // second name: merging joins only equal ones
    int32_t vertexCount;                     // 3 .. MAX_POLY_VERTICES
    float plane[4];                          // unit normal a, b, c and d = normal . first vertex
    int32_t vertex[MAX_POLY_VERTICES];       // point indices in drawing order
    float u[MAX_POLY_VERTICES];              // texels of a 256-texel texture
    float v[MAX_POLY_VERTICES];
    int32_t part;  // index into partName
    int32_t color; // facet colour number 0..15
};

// A node of the part sort tree (carried through the text model format only).
struct SSortNode {
    SSortNode* left;
    SSortNode* right;
    int32_t isSplit; // 1 inner node (plane), 0 leaf (part index)
    float plane[4];  // a leaf keeps its part index in the first word
};

struct SDesignModel {
    int32_t pointCount;
    SDesignPoint point[MAX_POINTS];
    SDesignPoint normal[MAX_POINTS]; // parallel to point: unit length or all zero
    int32_t polygonCount;
    SDesignPolygon polygon[MAX_POLYS];
    char partName[MAX_PARTS][PART_NAME_SIZE];
    int32_t partCount;
    int32_t vertexPasses;  // vertex-reducer runs since the last load
    int32_t polygonPasses; // polygon-reducer runs since the last load
    int32_t hasNormals;
    SSortNode* sortTree;
    // 1 when a model was handed over for editing (the keyframed model editor sets it with its
    // export to the workspace).
    // STAND-IN: the shape editor's load, new and save set and clear it; until then nothing but
    // the hand-over touches it.
    int32_t modelLoaded;
};

extern SDesignModel gDesignModel;

// The polygon's plane from its first three points (double precision; a zero cross product
// gives the plane (0, 0, 0, 0)).
void designComputePlane(SDesignPolygon& polygon);
// Every polygon's plane, then every referenced point's normal: the sum of the planes of the
// polygons that use it (once per occurrence), normalised, or zero when the sum is shorter than
// 0.001. Points no polygon uses keep their normal.
void designComputeNormals();
// Drops every point no polygon references and renumbers the references (points keep their
// order).
void designRemoveUnusedVertices();
// Removes polygon index (later records move down one place). An index outside the polygons
// does nothing.
void designDeletePolygon(int32_t index);
