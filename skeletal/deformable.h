// deformable.h - the deformable model manager: every skinned model loaded by the program.
#pragma once

#include <cstdint>
#include <cstdio>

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
