// motioncontroller.cpp - the motion controller: jumps, desired states, transitions, tweens,
// playing time, state weights, marker phases and blend frames.
#include "skeletal/motioncontroller.h"

#include <algorithm>
#include <utility>

#include "foundation/gtfo.h"

// Plays one motion of a motion list at a time, with at most one tween blending it with a second.
// advance is the driver: it spends the elapsed time in short rounds, each of which first lets
// checkTransitions act on the desired state and then steps either the current motion or the
// running tween. Both paths stop at signals and report distances through accumulateMovement. A
// motion list must be set before anything that looks up motions or states. The const queries at
// the end turn the current state into weights, marker phases and frame pairs without changing it.
int32_t gMotionDebugFlag = 0;

namespace {

// Bounds the work of one advance call, since a jump or an exit can use a round without using any
// time.
constexpr int ADVANCE_ROUNDS = 5;
constexpr float SMALLEST_TIME = 0.00001f;  // seconds; less is not played
constexpr float SIGNAL_OVERSHOOT = 0.001f; // frames a step goes past the signal it stops at
constexpr float EXIT_MARGIN = 0.0001f;     // frames before the exit that count as reaching it
// Just above zero, because getStateWeight reads a position of 0 or less as no tween.
constexpr float TWEEN_START = 0.001f;
// This and TWEEN_END lie slightly inside the real limits 0.5 and 0, so a step that ends on a limit
// still counts as reaching it after float rounding.
constexpr float TWEEN_MIDPOINT = 0.4999f;
constexpr float TWEEN_END = 0.0001f;

bool isTweenCommand(int32_t cmd) { return cmd >= eTweenPoseToPose && cmd <= eTweenMotionToMotion; }

// Cuts stop (the frame a step from f0 would reach) at the first signal of the motion it reaches:
// 0.001 frames past it, so that a step starting there does not fire it again. Returns the
// signal's value, or 0.
int32_t cutAtSignals(const SMotion& m, float f0, float& stop) {
    int32_t result = 0;
    for (int32_t i = 0; i < m.signalCount; ++i) {
        const SMotionSignal& s = m.signals[i];
        if (float(s.frameNumber) < f0) continue;
        if (stop + SIGNAL_OVERSHOOT >= float(s.frameNumber)) {
            stop = float(s.frameNumber) + SIGNAL_OVERSHOOT;
            result = s.value;
        }
    }
    return result;
}

} // namespace

CMotionController::CMotionController() { reset(); }

CMotionController::~CMotionController() = default;

// The base version ends in a fatal report, so targets marked PATCH_FRAME need a derived class that
// supplies the search.
int32_t CMotionController::findPatchToFrame(int32_t, float, int32_t) {
    GTFO("CMotionController::findPatchToFrame should never be called for this base class!");
}

void CMotionController::accumulateMovement(float, float, float) {}

// Completes what could not be settled without a list: a motion remembered by name is looked up
// first, then a loaded index is range checked once.
void CMotionController::setMotionList(CMotionList* list) {
    motionList = list;
    if (pendingMotionName[0]) {
        currentMotion = motionList->findMotion(pendingMotionName, 1);
        pendingMotionName[0] = '\0';
    }
    if (mLoadedIndexUnchecked && motionList) {
        mLoadedIndexUnchecked = false;
        if (currentMotion < 0 || currentMotion >= motionList->motionCount)
            GTFO("CMotionController::load - error parsing file");
    }
}

const char* CMotionController::getStateName() const {
    return motionList->stateNames[getCurrentMotion()->state];
}

void CMotionController::reset() {
    currentMotion = 0;
    curFrameNumber = 0;
    pendingTransition = nullptr;
    desiredState = -1;
    stopTween();
}

// A negative position is what marks "no tween" for advance. The tween's motion, frame and rate
// keep stale values that startTransition overwrites.
void CMotionController::stopTween() {
    tweenPosition = -1;
    tweenType = 0;
}

// The patch search starts from the current motion and frame, so callers must resolve the target
// before they overwrite either.
float CMotionController::resolveFrame(int32_t toMotion, float frame) {
    return frame == PATCH_FRAME ? float(findPatchToFrame(currentMotion, curFrameNumber, toMotion))
                                : frame;
}

// The desired state survives the jump, so the next checkTransitions looks for a route to it from
// the new motion.
void CMotionController::setMotion(int32_t motion, float frame) {
    frame = resolveFrame(motion, frame);
    pendingTransition = nullptr;
    currentMotion = motion;
    curFrameNumber = frame;
    stopTween();
}

void CMotionController::setMotionByName(const char* name, float frame) {
    setMotion(motionList->findMotion(name, 1), frame);
}

int32_t CMotionController::setDesiredState(int32_t state, int32_t checkNow) {
    // Only the wish is dropped here; a pending transition goes at the next checkTransitions, and a
    // running tween plays on.
    if (state < 0) {
        desiredState = -1;
        return 0;
    }
    if (state >= motionList->stateCount)
        GTFO("CMotionController::setDesiredState - invalid state index");
    if (state != desiredState) {
        // A tween toward the old wish is committed: its target becomes the current motion.
        if (pendingTransition && tweenPosition >= 0 && !tweenPastMidpoint) swapTweenEnds();
        pendingTransition = nullptr;
        // Keeps a tween still under way from replacing the new wish with its target's state at the
        // midpoint.
        tweenSetsDesiredState = 0;
        desiredState = state;
    }
    return checkNow ? checkTransitions() : 0;
}

int32_t CMotionController::setDesiredStateByName(const char* name, int32_t checkNow) {
    return setDesiredState(motionList->findState(name, 1), checkNow);
}

// On a signal this returns early with the unplayed time left in dt, so the caller can react and
// call again with the same variable. Otherwise dt comes back as 0, and time left after the last
// round is dropped.
int32_t CMotionController::advance(float& dt) {
    for (int round = 0; round < ADVANCE_ROUNDS && dt > SMALLEST_TIME; ++round) {
        // A skipTo jump uses up the round but no time; the next round plays from the new motion.
        if (checkTransitions()) continue;
        float step = dt;
        int32_t signal = 0;
        if (tweenPosition < 0) {
            SMotionTransition out;
            signal = advanceComplex(currentMotion, curFrameNumber, step, out);
            if (out.cmd == eSkipTo || out.cmd == eFlowTo) {
                // A "patch" target (an exit's or a pending flowTo's) is found as setMotion finds
                // it, never taken as frame -1.
                curFrameNumber = resolveFrame(out.toMotionNumber, out.toFrameNumber);
                currentMotion = out.toMotionNumber;
                if (out.setNewStateAsDesired) desiredState = getCurrentMotion()->state;
            } else if (isTweenCommand(out.cmd)) {
                startTransition(out);
            } else {
                GTFO("Invalid transition command returned by CMotionControler::advanceComplex: %d",
                     out.cmd);
            }
        } else {
            // Seconds until the tween reaches its midpoint or its end, so that no step crosses
            // either. With a tween time of 0.5 s the rate is 2 and the start position 0.001, which
            // gives 0.2495 s to the midpoint; the second half then runs from 0.5 down to 0 in 0.25
            // s.
            float toBoundary =
                tweenPastMidpoint ? tweenPosition / tweenRate : (0.5f - tweenPosition) / tweenRate;
            if (toBoundary < 0) toBoundary = 0;
            step = std::min(step, toBoundary);
            if (step > 0) {
                int32_t currentSignal = 0, tweenSignal = 0;
                switch (tweenType) {
                case eTweenPoseToPose:
                    break;
                case eTweenPoseToMotion:
                    clampTweenStep(tweenMotion, tweenFrame, step);
                    tweenSignal =
                        advanceTweenedMotion(tweenMotion, tweenFrame, step, 1 - tweenPosition);
                    break;
                case eTweenMotionToPose:
                    clampTweenStep(currentMotion, curFrameNumber, step);
                    currentSignal =
                        advanceTweenedMotion(currentMotion, curFrameNumber, step, tweenPosition);
                    break;
                case eTweenMotionToMotion:
                    clampTweenStep(currentMotion, curFrameNumber, step);
                    // Both clamps come before either motion moves, so the two advance by the same,
                    // shorter time.
                    clampTweenStep(tweenMotion, tweenFrame, step);
                    currentSignal =
                        advanceTweenedMotion(currentMotion, curFrameNumber, step, tweenPosition);
                    tweenSignal =
                        advanceTweenedMotion(tweenMotion, tweenFrame, step, 1 - tweenPosition);
                    break;
                default:
                    GTFO("CMotionController::advance: Tweening active but invalid tweenType: %d",
                         tweenType);
                }
                // One value is returned per step, and the current motion's signal takes
                // precedence.
                signal = currentSignal ? currentSignal : tweenSignal;
            }
            if (tweenPastMidpoint) {
                tweenPosition -= step * tweenRate;
                if (tweenPosition < TWEEN_END) stopTween();
            } else {
                tweenPosition += step * tweenRate;
                if (tweenPosition > TWEEN_MIDPOINT) {
                    // From here the target is the current motion and the position counts down to
                    // the tween's end.
                    swapTweenEnds();
                    if (tweenSetsDesiredState) desiredState = getCurrentMotion()->state;
                }
            }
        }
        dt -= step;
        // Once the target is current, forgetting the transition lets checkTransitions search again
        // from there, which allows a route of several hops to the desired state.
        if (pendingTransition && pendingTransition->toMotionNumber == currentMotion)
            pendingTransition = nullptr;
        if (signal != 0) return signal;
    }
    dt = 0;
    return 0;
}

// Steps a motion that is not tweening, without changing the controller's own frame: the result
// comes back as a transition in out, with step cut to the time used. Staying inside the motion is
// reported as a skipTo to itself. At 10 fps from frame 18, a step of 0.5 s would reach 23; with
// the exit at 20 and no signals, step becomes 0.2 and advance plays the other 0.3 s after the
// exit.
int32_t CMotionController::advanceComplex(int32_t motion, float f0, float& step,
                                          SMotionTransition& out) {
    const SMotion& m = motionList->motions[motion];
    const float f1 = f0 + step * m.fps;
    float stop = f1;
    const int32_t result = cutAtSignals(m, f0, stop);
    const float start = float(m.frameStart);
    if (stop < float(m.exitForwardFromFrameNumber) - EXIT_MARGIN) {
        // Frames are relative to the motion; accumulateMovement gets them with frameStart added.
        accumulateMovement(start + f0, start + stop, 1.0f);
        out = SMotionTransition();
        out.cmd = eSkipTo;
        out.toMotionNumber = motion;
        out.toFrameNumber = stop;
        out.setNewStateAsDesired = 0;
        if (stop < f1) step = (stop - f0) / m.fps;
        return result;
    }
    const float exitFrame = float(m.exitForwardFromFrameNumber);
    accumulateMovement(start + f0, start + exitFrame, 1.0f);
    out = m.exitForward;
    // A waiting flowTo replaces only the target of the exit. The command, tween time and
    // desired-state flag remain those of the motion's own exit.
    if (pendingTransition && pendingTransition->cmd == eFlowTo) {
        out.toMotionNumber = pendingTransition->toMotionNumber;
        out.toFrameNumber = pendingTransition->toFrameNumber;
    }
    // A frame set past the exit (setMotion takes any frame) leaves at once and uses no time;
    // the time to the exit is never negative.
    step = std::max(0.0f, (exitFrame - f0) / m.fps);
    return result;
}

// Steps one end of a tween in place; motion and frame refer to the controller's fields, so an exit
// here changes currentMotion or tweenMotion. Unlike advanceComplex it plays to frameCount, not to
// the exit frame, and ignores a pending flowTo.
int32_t CMotionController::advanceTweenedMotion(int32_t& motion, float& frame, float step,
                                                float weight) {
    const SMotion& m = motionList->motions[motion];
    float f1 = frame + step * m.fps;
    const int32_t result = cutAtSignals(m, frame, f1);
    const float start = float(m.frameStart);
    if (f1 < float(m.frameCount) - EXIT_MARGIN) {
        accumulateMovement(start + frame, start + f1, weight);
        frame = f1;
        return result;
    }
    accumulateMovement(start + frame, start + float(m.frameCount), weight);
    if (isTweenCommand(m.exitForward.cmd)) {
        // A second tween cannot start inside the running one, so the motion is held at its last
        // frame.
        frame = float(m.frameCount - 1);
    } else {
        const SMotionTransition& exit = m.exitForward;
        float target = exit.toFrameNumber;
        // Searched from this motion's own last frame; resolveFrame would use the current motion,
        // which may be the other end of the tween.
        if (target == PATCH_FRAME)
            target = float(findPatchToFrame(motion, float(m.frameCount - 1), exit.toMotionNumber));
        motion = exit.toMotionNumber;
        frame = target;
    }
    return result;
}

// Only shortens the step; the signal itself is reported when advanceTweenedMotion makes the same
// cut again. At 10 fps from frame 5, a step of 1 s with a signal at frame 8 becomes 0.3001 s.
void CMotionController::clampTweenStep(int32_t motion, float f0, float& step) {
    const SMotion& m = motionList->motions[motion];
    const float f1 = f0 + step * m.fps;
    float stop = f1;
    cutAtSignals(m, f0, stop);
    stop = std::min(stop, float(m.frameCount));
    if (stop < f1) step = (stop - f0) / m.fps;
}

// Returns 1 only for a skipTo jump. With no matching transition the motion simply plays on and the
// wish stays, so a later motion may still offer a route.
int32_t CMotionController::checkTransitions() {
    const SMotion& m = *getCurrentMotion();
    if (desiredState < 0 || desiredState == m.state) {
        pendingTransition = nullptr;
        return 0;
    }
    // The route to this state is already chosen; without this test a tween would restart on every
    // round.
    if (pendingTransition && pendingTransition->desiredState == desiredState) return 0;
    const SMotionTransition* t = nullptr;
    for (int32_t i = 0; i < m.transitionCount && !t; ++i)
        if (m.transitions[i].desiredState == desiredState) t = &m.transitions[i];
    if (!t || t == pendingTransition) return 0;
    pendingTransition = nullptr;
    stopTween();
    if (t->cmd == eSkipTo) {
        setMotion(t->toMotionNumber, t->toFrameNumber);
        if (t->setNewStateAsDesired) desiredState = getCurrentMotion()->state;
        return 1;
    }
    if (t->cmd == eFlowTo) {
        // Nothing moves yet: advanceComplex uses the target when the motion reaches its exit.
        pendingTransition = t;
    } else if (isTweenCommand(t->cmd)) {
        // Must be set before startTransition, which with no tween time jumps through setMotion and
        // clears it again.
        pendingTransition = t;
        startTransition(*t);
    }
    return 0;
}

void CMotionController::startTransition(const SMotionTransition& t) {
    const float frame = resolveFrame(t.toMotionNumber, t.toFrameNumber);
    if (t.tweenTime <= 0) {
        setMotion(t.toMotionNumber, frame);
        if (t.setNewStateAsDesired) desiredState = getCurrentMotion()->state;
        return;
    }
    tweenMotion = t.toMotionNumber;
    tweenFrame = frame;
    tweenPosition = TWEEN_START;
    tweenType = t.cmd;
    tweenPastMidpoint = 0;
    tweenRate = 1.0f / t.tweenTime;
    tweenSetsDesiredState = t.setNewStateAsDesired;
}

// Exchanges the roles of the two motions without a visible jump: a target at position 0.2 becomes
// the current motion and the old one becomes the tween motion at 0.8. The mixed tween types are
// exchanged too, so the motion that was playing keeps playing and the pose stays still.
void CMotionController::swapTweenEnds() {
    tweenPastMidpoint = 1;
    std::swap(currentMotion, tweenMotion);
    std::swap(curFrameNumber, tweenFrame);
    if (tweenType == eTweenPoseToMotion)
        tweenType = eTweenMotionToPose;
    else if (tweenType == eTweenMotionToPose)
        tweenType = eTweenPoseToMotion;
    tweenPosition = 1 - tweenPosition;
}

// The position is the share of the tween motion: at 0.3 its state weighs 0.3 and a different
// current state 0.7.
float CMotionController::getStateWeight(int32_t state) const {
    const int32_t currentState = getCurrentMotion()->state;
    if (tweenPosition <= 0) return state == currentState ? 1.0f : 0.0f;
    if (state == motionList->motions[tweenMotion].state) return tweenPosition;
    if (state == currentState) return 1 - tweenPosition;
    return 0;
}

// Gives a phase whose whole part counts the markers passed and whose fraction is the way to the
// next one. With markers 10 and 20 in 40 frames, frame 15 gives 1.5 and frame 30 gives 2.5. Each
// divisor is positive, because the frame lies at or after lo and before the upper bound.
float CMotionController::getFramePosition() const {
    const SMotion& m = *getCurrentMotion();
    const float x = curFrameNumber;
    const int32_t k = m.markerCount;
    if (!(x > 0)) return 0;
    if (x >= float(m.frameCount)) return float(k + 1);
    float lo = 0;
    for (int32_t i = 0; i < k; ++i) {
        const float hi = float(m.markers[i]);
        if (hi > x) return float(i) + (x - lo) / (hi - lo);
        lo = hi;
    }
    return float(k) + (x - lo) / (float(m.frameCount) - lo);
}

// The inverse of getFramePosition for any motion, so a phase taken from one motion finds the
// matching place between another's markers. With markers 10 and 20 in 40 frames, phase 1.5 gives
// frame 15, while 2.99 gives 39.8 and is held to the last frame, 39.
float CMotionController::getFrameForTime(int32_t motion, float phase) const {
    const SMotion& m = motionList->motions[motion];
    const int32_t k = m.markerCount;
    const float last = float(m.frameCount - 1);
    if (!(phase > 0)) return 0;
    if (phase >= float(k + 1)) return last;
    const int32_t i = int32_t(phase);
    const float u = phase - float(i);
    const float lo = i == 0 ? 0.0f : float(m.markers[i - 1]);
    const float hi = i == k ? float(m.frameCount) : float(m.markers[i]);
    return std::clamp((1 - u) * lo + u * hi, 0.0f, last);
}

// Returns absolute frames, with t as the share of frameB. With frameStart 100 and 10 frames, frame
// 3.25 gives 103, 104 and 0.25. Frame 9.4 lies past the last frame, so it blends 109 with the
// exit's target at 0.4 if the exit is a skipTo, and otherwise stays on 109.
void CMotionController::getBlendFrames(int32_t motion, float frame, int32_t& frameA,
                                       int32_t& frameB, float& t) const {
    const SMotion& m = motionList->motions[motion];
    const int32_t s = m.frameStart;
    const int32_t n = m.frameCount;
    if (!(frame > 0)) {
        frameA = frameB = s;
        t = 0;
        return;
    }
    if (frame < float(n - 1)) {
        // Summed in double so that a large frameStart does not cost the fraction its precision.
        const double absolute = double(s) + double(frame);
        frameA = int32_t(absolute);
        frameB = frameA + 1;
        t = float(absolute - double(frameA));
        return;
    }
    frameA = s + n - 1;
    frameB = frameA;
    t = 0;
    const SMotionTransition& exit = m.exitForward;
    // The last frame blends into a skipTo exit's target; a "patch" target is chosen only when
    // the exit is taken, so until then the last frame stands.
    if (n - 1 <= m.exitForwardFromFrameNumber && exit.cmd == eSkipTo &&
        exit.toFrameNumber != PATCH_FRAME) {
        const SMotion& target = motionList->motions[exit.toMotionNumber];
        frameB = int32_t(double(target.frameStart) + double(exit.toFrameNumber));
        t = frame - float(n - 1);
        if (t >= 1) {
            frameA = frameB;
            t = 0;
        }
    }
}
