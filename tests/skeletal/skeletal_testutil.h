// skeletal_testutil.h - shared by the skeletal tests, the skeletal fuzz targets and
// the benchmarks: motion lists and skeletons built in memory, and their file text.
#pragma once

#include <cstdio>
#include <string>

#include "foundation/strutil.h"
#include "skeletal/motioncontroller.h"
#include "skeletal/skeleton.h"
#include "tests/support/written.h"

namespace skeltest {

// A motion of the list: name, state, frames of the table and rate; its exit is "(stop)" (skipTo
// its last frame), the backward exit its own frame 0.
inline SMotion& addMotion(CMotionList& list, const char* name, int32_t state, int32_t frameStart,
                          int32_t frameCount, float fps = 30) {
    const int32_t index = list.motionCount++;
    SMotion& m = list.motions[index];
    m = SMotion();
    copyString(m.name, sizeof m.name, name);
    m.fps = fps;
    m.state = state;
    m.frameStart = frameStart;
    m.frameCount = frameCount;
    m.exitForwardFromFrameNumber = frameCount;
    m.exitForward.cmd = eSkipTo;
    m.exitForward.toMotionNumber = index;
    m.exitForward.toFrameNumber = float(frameCount - 1);
    m.exitBackward.toMotionNumber = index;
    m.exitBackward.toFrameNumber = 0;
    return m;
}

inline void addState(CMotionList& list, const char* name) {
    copyString(list.stateNames[list.stateCount], MOTION_STATE_NAME_SIZE, name);
    ++list.stateCount;
}

inline SMotionTransition& addTransition(SMotion& m, int32_t desiredState, int32_t cmd,
                                        int32_t toMotion, float toFrame, float tweenTime = 0,
                                        int32_t setNewState = 0) {
    SMotionTransition& t = m.transitions[m.transitionCount++];
    t = {desiredState, cmd, toMotion, toFrame, tweenTime, setNewState};
    return t;
}

// The controller tests' list over a table of 100 frames. States idle 0, walk 1, run 2, fall 3.
// 0 "idle": frames 0..29, 30 fps, "(stop)", a signal of value 7 at frame 5; for walk a 0.5 s
//   tweenMotionToMotion to walk frame 0, for run a skipTo to run frame 0, for fall a flowTo to
//   fall frame 0.
// 1 "walk": frames 30..59, "(loop)", markers 10 and 20; for idle a tweenPoseToPose of 0 s to
//   idle frame 3.
// 2 "run": frames 60..89, exit skipTo fall at "patch".
// 3 "fall": frames 90..99, 10 frames, "(stop)".
inline void fillControllerList(CMotionList& list) {
    list = CMotionList();
    for (const char* state : {"idle", "walk", "run", "fall"}) addState(list, state);
    SMotion& idle = addMotion(list, "idle", 0, 0, 30);
    idle.signals[idle.signalCount++] = {5, 7};
    addTransition(idle, 1, eTweenMotionToMotion, 1, 0, 0.5f);
    addTransition(idle, 2, eSkipTo, 2, 0);
    addTransition(idle, 3, eFlowTo, 3, 0);
    SMotion& walk = addMotion(list, "walk", 1, 30, 30);
    walk.exitForward.toFrameNumber = 0;
    walk.markers[walk.markerCount++] = 10;
    walk.markers[walk.markerCount++] = 20;
    addTransition(walk, 0, eTweenPoseToPose, 0, 3, 0);
    SMotion& run = addMotion(list, "run", 2, 60, 30);
    run.exitForward.toMotionNumber = 3;
    run.exitForward.toFrameNumber = PATCH_FRAME;
    addMotion(list, "fall", 3, 90, 10);
}

// The test skeleton: 4 bones (root, spine below it, head and arm below the spine), 5 frames,
// 2 motions ("stand" frames 0..1 and "Walk" frames 2..4, a transition, a signal, a marker),
// reference origins.
inline void fillSkeleton(CSkeleton& s) {
    s.allocMemory(4, 5);
    const char* names[] = {"root", "Spine", "head", "arm"};
    const int32_t parents[] = {-1, 0, 1, 1};
    for (int32_t b = 0; b < 4; ++b) {
        copyString(s.boneList[b].name, BONE_NAME_SIZE, names[b]);
        s.boneList[b].parent = parents[b];
        s.referenceBoneOrigins[b] = CVector(0.5f * float(b), 1.25f, -2.0f + float(b));
    }
    for (int32_t f = 0; f < 5; ++f) {
        for (int32_t b = 0; b < 4; ++b) {
            CQuat& q = *s.getFrameRotation(b, f);
            q.w = 0.9f - 0.01f * float(f);
            q.x = 0.1f * float(b);
            q.y = -0.123457f * float(f);
            q.z = 1e-5f * float(b + f);
        }
        s.rootOffsets[f] = CVector(float(f), 2.5f, 0.333333f);
        s.canceledMovements[f] = CVector(0, 0, 0.1f * float(f));
    }
    CMotionList& list = s.motionList;
    list = CMotionList();
    addState(list, "standing");
    addState(list, "walking");
    SMotion& stand = addMotion(list, "stand", 0, 0, 2);
    addTransition(stand, 1, eTweenPoseToMotion, 1, PATCH_FRAME, 0.25f, 1);
    SMotion& walk = addMotion(list, "Walk", 1, 2, 3, 15.5f);
    walk.exitForward.toFrameNumber = 0;
    walk.signals[walk.signalCount++] = {1, -3};
    walk.markers[walk.markerCount++] = 1;
}

inline std::string skeletonText(const CSkeleton& s) {
    return written::textOf([&](std::FILE* f) { s.saveStream(f); });
}

inline std::string blockText(const CMotionList& list) {
    return written::textOf([&](std::FILE* f) { list.saveStream(f); });
}

// The test skeleton's file text.
inline std::string testSkeletonText() {
    CSkeleton s;
    fillSkeleton(s);
    return skeletonText(s);
}

// A skeleton of `bones` bones in a chain and `frames` frames with one motion over all frames.
inline std::string bigSkeletonText(int32_t bones, int32_t frames) {
    CSkeleton s;
    s.allocMemory(bones, frames);
    for (int32_t b = 0; b < bones; ++b) {
        std::snprintf(s.boneList[b].name, BONE_NAME_SIZE, "bone%d", b);
        s.boneList[b].parent = b - 1;
        s.referenceBoneOrigins[b] = CVector(0, float(b), 0);
    }
    for (int64_t i = 0; i < int64_t(bones) * frames; ++i)
        s.rotations[i] = {0.707107f, 0.5f + float(i % 7) * 0.01f, -0.25f, 0.001f * float(i % 13)};
    for (int32_t f = 0; f < frames; ++f) {
        s.rootOffsets[f] = CVector(float(f) * 0.5f, 1.0f, 2.0f);
        s.canceledMovements[f] = CVector(0, 0, 0.25f);
    }
    s.motionList = CMotionList();
    addState(s.motionList, "all");
    if (frames > 0) addMotion(s.motionList, "everything", 0, 0, frames);
    return skeletonText(s);
}

} // namespace skeltest
