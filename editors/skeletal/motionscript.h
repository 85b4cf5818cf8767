// motionscript.h - the motion script compiler of the skeleton editor: builds a whole skeleton
// (bones, frame table, root offsets, canceled movements, reference bone origins and motion list)
// from a motion script and the .BON files it names. Main thread only.
#pragma once

#include <cstdint>

class CBoneStructure;
class CSkeleton;

constexpr int32_t MAX_MOTION_BIASES = 120;
constexpr int32_t FRAMES_TOKEN_COUNT = 100000; // the frame count a `frames` range is read with

// One `bias` statement: after import, motion's frame is moved onto referenceMotion's frame.
struct SMotionBias {
    int32_t motion;
    int32_t frame;
    int32_t referenceMotion;
    int32_t referenceFrame;
};

// 1 when the skeleton was built from the script; 0 after an error box (or a "no" to the checkout
// question), the skeleton then possibly half built. Saving is the caller's. Fatal: more than 80
// states, no motions, an unreadable `filename` statement, "Hell froze!".
int32_t compileMotionScript(CSkeleton* skeleton, const char* scriptPath);
// A frame token: "(" frame 0, ")" frameCount - 1, with patchAllowed "patch" (any case) -1,
// otherwise an integer in 0 .. frameCount - 1. 1 when valid, else 0.
int32_t parseFrameToken(const char* text, int32_t* frame, int32_t frameCount, int32_t patchAllowed);
// "skipTo" 1, "flowTo" 2, "tweenPoseToPose" 3, "tweenPoseToMotion" 4, "tweenMotionToPose" 5,
// "tweenMotionToMotion" 6 (any case); 0 for any other word.
int32_t parseTransitionCommand(const char* word);
// Each bone's reference origin = the translation of its local transform in the structure.
void copyReferenceBoneOrigins(CSkeleton* skeleton, const CBoneStructure& bones);
