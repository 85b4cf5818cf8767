// kfmeditorstate.h - the keyframed model editor's state and its command table, shared by the
// editor's loop and its commands. Only scene/ includes this header.
#pragma once

#include <cstdint>

#include "editors/models/kfmeditor.h"
#include "foundation/fileio.h"

class CKeyFramedModel;

constexpr float KFM_EDITOR_DISTANCE = 15.0f; // the camera's home distance, world units
constexpr int32_t KFM_EDITOR_FOV = 28;       // the field of view's start, 1..40

// One run of the editor.
struct SKfmEditorState {
    float heading = 0.0f, pitch = 0.0f, bank = 0.0f; // radians
    float distance = KFM_EDITOR_DISTANCE;
    float panX = 0.0f, panY = 0.0f;
    int32_t fieldOfView = KFM_EDITOR_FOV;
    float frame = 0.0f; // the frame shown (whole frames are drawn)
    bool crammed = false;
    bool changed = false; // the model was edited since it was loaded, fetched or saved
    bool interactiveBias = false;
    bool vertexNumbers = false;
    bool menuShown = true;
    char exportName[MAX_PATH_SIZE] = ""; // the S3D export's file name
};

// Runs the command of a typed character (upper case) on the model; characters without a
// command do nothing. Every command that edits a model marks the state changed (a cancelled one
// too); a load, a fetch from the network folder and a save clear the mark.
void runKfmEditorCommand(CKeyFramedModel& model, SKfmEditorState& state, int key);

// The editor's way out: with the model changed, "Save changes?" (mayLeaveUnsavedWork), Yes
// running the save command. True when the editor may leave.
bool mayKfmEditorLeave(CKeyFramedModel& model, SKfmEditorState& state);
