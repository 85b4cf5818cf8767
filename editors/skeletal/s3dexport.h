// s3dexport.h - the posed deformable model written as an S3D scene (version 103, the modeller
// exchange format), part by part, so that a posed character can go back into the modeller.
// Main thread only.
#pragma once

#include <cstdint>

class CDeformableModel;
class CDeformableModelInstance;
class CXform;

// Writes the LOD of the model skinned by boneTransforms (one per bone) to path (a program path)
// through a temporary file. Asks "Export capped faces?". Each part writes the vertices its
// triangles use (a vertex shared by two parts once for each) and its triangles with texture
// coordinates in texels (the .dfm file's values / 256); one frame, texture set 0's names, no lights, no
// cameras. A file that cannot be created or written is an error box naming it and the old file
// stays; "Out of memory" and the consistency stop "Hell froze" are fatal.
void exportDeformableModelS3D(CDeformableModel* model, const char* path, int32_t lod,
                              const CXform* boneTransforms);
// LOD 0 of the instance's model with the instance's bone transforms.
void exportInstanceToS3D(CDeformableModelInstance* instance, const char* path);
