// motionlist.h - the motion list of a skeleton: its states, the motions that cut the skeleton's
// frame table into named runs, and each motion's exit, transitions, signals and markers; the
// motion-list block of the skeleton file.
//
// State and motion names are compared without regard to ASCII case. Frames of a motion count
// from 0; an absolute frame is an index into the skeleton's frame table (the motion's frameStart
// plus its frame). Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

class CSceneText;

constexpr int32_t MAX_MOTION_STATES = 80;
constexpr int32_t MOTION_STATE_NAME_SIZE = 30; // bytes of a state name, NUL included
constexpr int32_t MAX_MOTIONS = 120;
constexpr int32_t MOTION_NAME_SIZE = 32; // bytes of a motion name, NUL included
constexpr int32_t MAX_MOTION_TRANSITIONS = 45;
constexpr int32_t MAX_MOTION_SIGNALS = 15;
constexpr int32_t MAX_MOTION_MARKERS = 10;
constexpr int32_t MOTION_LIST_VERSION = 2; // the block's version written; 0 to 2 are read

// A to-frame of -1 ("patch"): the frame is chosen at run time (findPatchToFrame).
constexpr float PATCH_FRAME = -1.0f;

// Transition commands.
enum EMotionCommand {
    eSkipTo = 1,             // jump at once to the target motion and frame
    eFlowTo = 2,             // leave through the forward exit, but toward this target
    eTweenPoseToPose = 3,    // blend; neither motion advances
    eTweenPoseToMotion = 4,  // blend; the current pose stands, the target plays
    eTweenMotionToPose = 5,  // blend; the current motion plays, the target pose stands
    eTweenMotionToMotion = 6 // blend; both motions play
};

struct SMotionTransition {
    int32_t desiredState = 0; // the state for which the transition is taken
    int32_t cmd = 0;          // EMotionCommand
    int32_t toMotionNumber = 0;
    float toFrameNumber = 0;          // frame of the target motion; PATCH_FRAME: found at run time
    float tweenTime = 0;              // seconds; 0 or less switches at once
    int32_t setNewStateAsDesired = 0; // 1: afterwards the desired state is the new motion's
};

struct SMotionSignal {
    int32_t frameNumber = 0;
    int32_t value = 0; // handed to the controller's owner; never 0
};

struct SMotion {
    char name[MOTION_NAME_SIZE] = {};
    float fps = 0;                           // frames per second of playback
    int32_t state = 0;                       // index of the state the motion belongs to
    int32_t exitForwardFromFrameNumber = 0;  // frame at which the motion leaves forward
    SMotionTransition exitForward;           // how it leaves (desiredState not read)
    int32_t exitBackwardFromFrameNumber = 0; // not read, not stored
    SMotionTransition exitBackward;          // only toMotionNumber and toFrameNumber kept
    int32_t frameStart = 0;                  // absolute frame of the motion's frame 0
    int32_t frameCount = 0;                  // at least 1
    int32_t transitionCount = 0;
    SMotionTransition transitions[MAX_MOTION_TRANSITIONS]; // at most one per desired state
    int32_t signalCount = 0;
    SMotionSignal signals[MAX_MOTION_SIGNALS]; // in script order
    int32_t markerCount = 0;
    int32_t markers[MAX_MOTION_MARKERS] = {}; // strictly increasing, 1..frameCount-1
};

class CMotionList {
public:
    // A new list has no states and no motions.
    int32_t stateCount = 0;
    char stateNames[MAX_MOTION_STATES][MOTION_STATE_NAME_SIZE] = {};
    int32_t motionCount = 0;
    SMotion motions[MAX_MOTIONS];

    // Index of the first motion (state) of that name, case ignored; -1 when none, or with
    // mustExist non-zero the fatal stop "Can't find motion \"%s\" in motion list" ("Can't find
    // state \"%s\" in motion list").
    int32_t findMotion(const char* name, int32_t mustExist) const;
    int32_t findState(const char* name, int32_t mustExist) const;

    // Writes the block (version 2, its comment lines, floats "%g"). The caller checks the
    // stream's error flag.
    void saveStream(std::FILE* file) const;
    // Reads a block (versions 0 to 2) from the rest of an open text file, which holds nothing
    // after it; path names the file in the reports; every motion must lie inside a frame table
    // of tableFrames frames. A refused block stops with its reason and "Error reading motion
    // list." and the path on a second line; the version texts are the block's own.
    void loadStream(std::FILE* file, const char* path, int32_t tableFrames);
    // The same from a reader already inside a file (the skeleton's), which goes on after the
    // block; the reader's stop is the block's while it reads.
    void readBlock(CSceneText& text, int32_t tableFrames);
};
