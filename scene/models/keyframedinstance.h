// keyframedinstance.h - CKeyFramedModelInstance, an actor's use of a shared keyframed model: the
// model's name, the bound model (not owned) and the switches of its parts. The instance keeps no
// time: its owner chooses the frame. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "scene/models/keyframedmodel.h"

class CKeyFramedModelInstance {
public:
    int32_t partVisible[KFM_MAX_PARTS]; // 1 drawn, 0 hidden
    char modelName[KFM_NAME_SIZE];
    CKeyFramedModel* model; // the bound model of the manager, or null

    // Empty name, no model, every part shown.
    CKeyFramedModelInstance();

    // Copies the name, unbinds the model and shows every part again. A name of 256 characters
    // or more can never be opened: "Can't open keyframed model %s".
    void setModelName(const char* name);
    void showAllParts();
    // Binds the model through the manager, loading it on first use.
    void preCache();
    // The bound model; unbound: "Tried to do something with model %s, but modelPtr not set.
    // (CKeyFramedModelInstance::preCache not called.".
    CKeyFramedModel* getModelPtr();
    // Draws the bound model at frame (truncated toward zero; the model clamps it to its frames)
    // with the part switches as mask and the renderer's mode word (-1 its default).
    void draw(float frame, int32_t mode);
    // Binds the model and, when it has polygons, writes "MODELS\<name>" and its textures' lines
    // (CKeyFramedModel::writeTextureRefs).
    void writeRefs(std::FILE* file);
};
