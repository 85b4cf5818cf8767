// displaylist.h - the display-list executor: one record, a whole list, the fast walker for
// simple models, the texture preloader, and the key-frame model record, which animates a base
// model between up to 16 frame models by cubic interpolation and then executes it.
//
// Lists are those of model.h. Vertex records fill the global vertex pool (pipeline3d.h), state
// records set the model origin, colour, texture or shade level, and face records draw through
// the common face sequence (facing test, span routine, mode word and vertex format, shading, the
// corners' u and v into the pool, then clipAndFillPolygon or clipAndFillPolygonZ). Every vertex
// list sets gRaster.clippingFlag: 1 when one of its vertices lies outside the view, else 0, so
// that the faces after it are scan-converted without clipping; executing a whole list leaves it
// at 1. Records may be rewritten in place (texture hints, an animated texture's frame, a
// key-frame record's accumulator, the planes of a key-frame base model's faces).
//
// Every failure is a fatal report with the texts below. Main thread only.
#pragma once

#include <cstdint>

constexpr int MAX_LISTED_MODEL_FACES = 2000; // type-41 faces the fast walker batches
constexpr int32_t MODEL_BATCH_MODE = 205;    // the mode word of a batch sent to the driver

// The fog level of the object drawn next (0 = no fog .. 0xFFFF): every vertex a vertex list
// projects takes it as its fog word, and type-41 faces draw fogged while it is non-zero. The
// scene camera's setObjectFog sets it.
extern int32_t gObjectFogLevel;

// Executes one record and returns the address of the next one, or null when the record ends
// the list (the face types 40 and 53). Fatal: "renderPrim: Bad input pointer" (null), "Bad
// prim : %d" (a type outside 0..66), "Bad MRGL struct" (0, 19), "Old func" (9, 11, 12, 18),
// "old func" (23, outside a key-frame model's base model), "Old func : %d" (16, 28),
// "modelStruct not supported" (38), "vlist - too many verticies" (a vertex list outside the
// pool).
int32_t* renderPrim(int32_t* record);
// Executes records up to a type word 0 (or a record that ends the list), then sets the clipping
// flag to 1. Fatal: "Bad pointer!" (null), "Bad code!" (a type outside 0..66), and those of
// renderPrim.
void renderPrimList(int32_t* list);
// The fast walker for models of vertex lists, normals, textures, magnify and faces of types 24,
// 41 and 65: type-41 faces that face the eye are batched and drawn after the last record (one
// driver call with the mode word 205 while a driver is active, else one by one); a vertex list
// with a vertex outside the view hands the rest of the list, from that vertex list on, to
// renderPrimList. Fatal: "Unknown primitive : %d", "renderFaceList - too many faces" (the
// 2001st batched face), "MRGLSize: Bad type : %d".
void renderModel(int32_t* list);
// Selects every texture the model names (types 13 and 64, the frames of type 29; a key-frame
// model's base model after its frames are loaded) so that all are loaded before drawing. Fatal:
// "modelStruct not supported" (type 38), and those of the key-frame preparation.
void preloadModelTextures(int32_t* model);
// Recomputes the planes of the faces of types 24 and 41 (rounded) and 25 (truncated) from the
// first face of those types to the end of the list, from the list's vertex list. Fatal:
// "recomputeKeyFrameNormals: Cannot find vptr", "recomputeKeyFrameNormals: Cannot find fptr".
void recomputeKeyFrameNormals(int32_t* list);

// Key-frame record fatal texts: "Bad keyframe 1" (the base model does not start with its
// magnify and vertex list), "Bad key frame" (a frame's second record is no vertex list), "Key
// frame vertex mismatch", "Model read hose" (a frame file shorter than the base model's first
// two records), "Bad model!" (a frame whose first byte is neither 20 nor 32, or whose magnify is
// 0), "Unable to open model: %s", "Out of partial model mem : %s", "ZBP not found!" (no type-23
// marker right after the base model's vertex list), and those of loadModel.
