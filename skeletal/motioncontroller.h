// motioncontroller.h - the motion controller: plays one motion list for one animated object.
//
// The controller holds the current motion and frame, the state its owner wants (the desired
// state), an optional tween (a timed blend from one motion or pose to another) and a pending
// transition. Owners ask for states and advance time; the controller walks motions, exits and
// transitions by itself, hands signal values back as results and reports every run of frames it
// plays through accumulateMovement. Derived classes (the deformable model instance) supply
// findPatchToFrame and accumulateMovement. The controller owns nothing and allocates nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "skeletal/motionlist.h"

class CMorvexActor;

// The motion debug switch: while non-zero, drawDebugText shows the controllers' states above
// their actors. The game loop's developer keys toggle it; 0 at start.
extern int32_t gMotionDebugFlag;

class CMotionController {
public:
    CMotionList* motionList = nullptr; // the list played; not owned; none until set
    int32_t currentMotion = 0;
    float curFrameNumber = 0;          // fractional frame within the current motion
    int32_t tweenType = 0;             // 0 no tween, else the command (3..6) that started it
    float tweenRate = 0;               // 1 / tween time, per second
    float tweenPosition = -1;          // -1 no tween; rises 0.001..0.5, then falls 0.5..0
    int32_t tweenMotion = 0;           // the other motion of the tween
    float tweenFrame = 0;              // its frame
    int32_t tweenPastMidpoint = 0;     // 1 once the tween passed its midpoint (or was committed)
    int32_t tweenSetsDesiredState = 0; // setNewStateAsDesired of the tween's transition
    int32_t desiredState = -1;         // the state the owner wants; -1 none
    // A flowTo waiting for the exit, or the transition whose tween runs; a record of the current
    // motion's list entry, or none.
    const SMotionTransition* pendingTransition = nullptr;
    char pendingMotionName[MOTION_NAME_SIZE] = {}; // read from a saved game, not yet resolved

    CMotionController();
    virtual ~CMotionController();

    // The frame of toMotion that continues the pose at fromMotion/fromFrame best. The base class
    // cannot tell: the fatal stop "CMotionController::findPatchToFrame should never be called
    // for this base class!".
    virtual int32_t findPatchToFrame(int32_t fromMotion, float fromFrame, int32_t toMotion);
    // The controller has just played the absolute frames fromFrame..toFrame with this weight.
    // Nothing in the base class.
    virtual void accumulateMovement(float fromFrame, float toFrame, float weight);

    // Stores the list; a motion name read by load is resolved now (the fatal stop of findMotion
    // when the list lacks it) and cleared. A motion index read by load that the list does not
    // hold stops with "CMotionController::load - error parsing file".
    void setMotionList(CMotionList* list);
    CMotionList* getMotionList() const { return motionList; }
    SMotion* getCurrentMotion() const { return &motionList->motions[currentMotion]; }
    // The name of the current motion's state.
    const char* getStateName() const;

    // Motion 0 at frame 0, no pending transition, no desired state, no tween.
    void reset();
    void stopTween();
    // Jumps to the motion at the frame as given (PATCH_FRAME: findPatchToFrame); clears the
    // pending transition and the tween.
    void setMotion(int32_t motion, float frame);
    void setMotionByName(const char* name, float frame);
    // Requests a state (-1: none; at or above the state count: the fatal stop
    // "CMotionController::setDesiredState - invalid state index"); with checkNow non-zero looks
    // for its transition at once. 1 when that jumped with skipTo, else 0.
    int32_t setDesiredState(int32_t state, int32_t checkNow);
    int32_t setDesiredStateByName(const char* name, int32_t checkNow);

    // Plays dt seconds in at most 5 rounds. 0, with dt 0, when all was played (time left after
    // 5 rounds is dropped); else the value of the first signal reached, with the time not yet
    // played left in dt.
    int32_t advance(float& dt);
    // One round outside a tween: plays motion from frame f0 for at most step seconds (shortened
    // to the time played), stopping 0.001 frames past the first signal or at the forward exit;
    // out is where the motion goes on. Returns the signal's value or 0.
    int32_t advanceComplex(int32_t motion, float f0, float& step, SMotionTransition& out);
    // Plays a motion of a tween by step seconds with the weight; at its end it holds (a tween
    // exit) or leaves through its exit. Returns the value of a signal reached or 0.
    int32_t advanceTweenedMotion(int32_t& motion, float& frame, float step, float weight);
    // Shortens step so that the motion stops past its first signal and at its end.
    void clampTweenStep(int32_t motion, float f0, float& step);
    // Takes the current motion's transition for the desired state; 1 when it jumped (skipTo).
    int32_t checkTransitions();
    // Starts the transition: a tween, or a jump when its tween time is 0 or less.
    void startTransition(const SMotionTransition& t);
    // The tween's midpoint: the target becomes the current motion.
    void swapTweenEnds();

    // How much the state shows in the current pose (0..1).
    float getStateWeight(int32_t state) const;
    // The marker phase of the current frame: segment index plus the fraction through it.
    float getFramePosition() const;
    // The frame of the motion at the marker phase, within 0..frameCount - 1.
    float getFrameForTime(int32_t motion, float phase) const;
    // The two absolute frames and the factor between them that make up frame x of the motion.
    void getBlendFrames(int32_t motion, float frame, int32_t& frameA, int32_t& frameB,
                        float& t) const;

    // The controller line of saved games: "<prefix>\"<motion name>\",<frame> // ..." (the
    // motion name read by load while it waits for a list). Without a list and a pending name:
    // the fatal stop "Tried to save motion controller state without setting motion list
    // pointer!".
    void save(std::FILE* file, const char* prefix) const;
    // Reads a controller line in either form, "<index>,<frame>" or "\"<name>\" , <frame>", and
    // the rest of its line; a line in neither form (a name over 31 characters, a frame that is
    // not a finite float, an index the list does not hold) stops with "CMotionController::load
    // - error parsing file". After the name form currentMotion is -1 until setMotionList.
    void load(std::FILE* file);

    // While gMotionDebugFlag is on and the renderer is not in its shadow pass: above the top of
    // the actor's box, projected under the transform the caller has set, the actor's name, the
    // state (with the desired one when that differs) and the motion and frame, in three lines
    // of the screen's font. Nothing when the point projects left of the screen or off the view.
    void drawDebugText(CMorvexActor* actor) const;

private:
    // The frame as given, or for PATCH_FRAME the frame findPatchToFrame chooses from here.
    float resolveFrame(int32_t toMotion, float frame);
    // The motion index read by load waits for a list to be checked against.
    bool mLoadedIndexUnchecked = false;
};
