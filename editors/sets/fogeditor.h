// fogeditor.h - the set editor's fog editor: whether each camera follows the set's master fog or
// has fog of its own, the fog values and reverb presets, a test of the reverb presets, and the
// recomputation of the cameras' fog images.
//
// The editor's selected camera is the set's currentCamera, which stays selected after it
// returns. Main thread only.
#pragma once

#include <cstdint>

class CMorvexSet;
struct SFogParams;

// The menu loop until Escape; the selected camera starts at 0.
void fogEditor(CMorvexSet& set);
// Recomputes and shows the fog image of camera index in the game's video mode: C steps to the
// next camera (with the left Shift to the previous one, both wrapping), Escape leaves.
void computeCameraFog(CMorvexSet& set, int32_t index);

// --- The menu's operations -----------------------------------------------------------------
// The record the editor shows and edits: the set's fog while the selected camera follows it,
// else the camera's own.
SFogParams& applicableFog(CMorvexSet& set);
// Key 1: the selected camera's useSetDefaults toggled and its own record made the master's.
void toggleCameraFog(CMorvexSet& set);
// Key 6: every one of the 250 camera slots follows the master fog with a copy of it.
void resetAllCamerasFog(CMorvexSet& set);
// The answers of the keys 2 and 3: "%d,%d,%d" into the colour and "%f,%f,%f" into the
// velocity, in the "C" locale; fields that do not scan keep their values.
void scanFogColour(SFogParams& fog, const char* answer);
void scanFogVelocity(SFogParams& fog, const char* answer);
// The answers of the keys 4, 5 and T: a decimal number, 0 for text that is no number.
float fogNumber(const char* answer);
// The camera after (or, back, before) current among count, wrapping at both ends.
int32_t stepFogCamera(int32_t current, int32_t count, bool back);
