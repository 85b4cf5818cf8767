// deformable.h - the deformable model manager: every skinned model loaded by the program.
#pragma once

#include <cstdint>
#include <cstdio>

#include "skeletal/motioncontroller.h"

// Frees every deformable model and sets the model count to 0.
void freeAllDeformableModels();
// Number of deformable models held (none can be loaded yet).
int32_t deformableModelCount();

// One deformable model read for the file manager's archive list.
// STAND-IN: the deformable models of the skeletal system replace this least form.
class CDeformableModel {
public:
    // Reads a .dfm model of the models folder. Until deformable models exist it reads nothing
    // and leaves its note for the caller (foundation/standin.h).
    void load(const char* name);
};

// Writes the model's skeleton and texture files ("DATA\<skeleton>", "ART\<texture>.RAW",
// "ART\<texture>.ACT") to an open extract list (nothing yet; the note is left as for load).
void writeModelFileList(CDeformableModel* model, std::FILE* stream);

constexpr int DEFORMABLE_PART_COUNT = 30;      // parts of a deformable model instance
constexpr int DEFORMABLE_MODEL_NAME_SIZE = 80; // bytes of the instance's model name

// One animated copy of a deformable model: its model's name and the per-part visibility and
// texture-set choices; a motion controller decides its motion and frame.
// STAND-IN: the deformable model instance of the skeletal system replaces this least form
// (name, part flags); it binds no model.
class CDeformableModelInstance : public CMotionController {
public:
    int32_t partVisible[DEFORMABLE_PART_COUNT] = {};    // non-zero: the part is drawn
    int32_t partTextureSet[DEFORMABLE_PART_COUNT] = {}; // the texture set each part uses
    char modelName[DEFORMABLE_MODEL_NAME_SIZE] = {};

    // Copies the name (cut to 79 characters), marks every part visible and every texture set 0.
    void setModelName(const char* name);
    const char* getModelName() const { return modelName; }
    // Every part visible flag 1; every part texture set 0.
    void markAllPartsVisible();
    void clearPartFlags();
};
