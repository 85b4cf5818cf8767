// motionlist.cpp - the motion list's name lookups and its block of the skeleton file, read with
// every line, count, name, index and frame checked before use.
#include "skeletal/motionlist.h"

#include <string>

#include "foundation/failreason.h"
#include "foundation/gtfo.h"
#include "foundation/readstop.h"
#include "foundation/strutil.h"
#include "scene/models/textlines.h"

namespace {

// Turns the text block of a motion list into fixed arrays and back, and looks up names in them.
// Reading runs in two passes: readBlock goes line by line and refuses bad counts, names and
// indices as they appear, then listIsSound checks the frames that depend on other motions or on
// the frame table. Counts are stored before the entries they govern, because later checks use
// them. Both passes end a refusal in stopMotionList, which does not return, so a caller gets
// control back only with a list that passed. saveStream writes the same line order that readBlock
// expects, so the two must change together.
constexpr const char* MOTION_LIST_READ_ERROR = "Error reading motion list.";

// The block's stop: the reason is pending; the file is named on the report's second line.
[[noreturn]] void stopMotionList(const char* path) {
    READ_STOP("%s\n%s", MOTION_LIST_READ_ERROR, path);
}

// A count line whose value lies in 0..limit.
int32_t countLine(CSceneText& text, const char* what, int32_t limit) {
    const int32_t count = text.lineValue(what);
    // The limit is the capacity of the array the caller fills next, so this check is what keeps
    // the caller's loop inside it. Zero is accepted and leaves the loop without a round.
    if (count < 0 || count > limit) text.fail("%s %d outside 0..%d", what, count, limit);
    return count;
}

// A motion index read for motion `motion` (its `what`) that must name a motion of the list.
int32_t targetMotion(CSceneText& text, int32_t motion, const char* what, int32_t motionCount) {
    const int32_t target = text.number();
    // The bound is the count line already read, not the motions read so far, so motion 0 of 3 may
    // name motion 2 before that one is filled. listIsSound later indexes motions with this value
    // and relies on the check.
    if (target < 0 || target >= motionCount)
        text.fail("motion %d: %s %d outside 0..%d", motion, what, target, motionCount - 1);
    return target;
}

// One transition line: desiredState, cmd, toMotionNumber, toFrameNumber, tweenTime,
// setNewStateAsDesired.
void readTransition(CSceneText& text, SMotionTransition& t, int32_t motion, int32_t motionCount) {
    text.valueLine("transition");
    t.desiredState = text.number();
    text.comma();
    t.cmd = text.number();
    text.comma();
    t.toMotionNumber = targetMotion(text, motion, "transition target", motionCount);
    text.comma();
    // The frame is only tested for being finite here. Its range depends on the target's
    // frameCount, and when motion 0 leads to motion 5 that count is still some lines ahead.
    t.toFrameNumber = text.finiteFloat();
    text.comma();
    t.tweenTime = text.finiteFloat();
    text.comma();
    t.setNewStateAsDesired = text.number();
    text.endOfLine();
}

// The marker line: the count, then the markers, strictly increasing within 1..frameCount - 1;
// the rest of the line is not read.
void readMarkers(CSceneText& text, SMotion& m, int32_t motion) {
    text.valueLine("markers");
    const int32_t count = text.number();
    if (count < 0 || count > MAX_MOTION_MARKERS)
        text.fail("motion %d: marker count %d outside 0..%d", motion, count, MAX_MOTION_MARKERS);
    // Starting from 0 makes the first comparison refuse a marker at frame 0. With frameCount 10,
    // "2 3 7" passes, "2 3 3" stops at the second marker, and 10 is refused because 9 is the last
    // frame. A motion of one frame can have no markers at all.
    int32_t previous = 0;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t marker = text.number();
        if (marker <= previous || marker > m.frameCount - 1)
            text.fail("motion %d: marker %d at frame %d, after frame %d and at most %d", motion, k,
                      marker, previous, m.frameCount - 1);
        m.markers[k] = marker;
        previous = marker;
    }
    m.markerCount = count;
}

// A to-frame must be PATCH_FRAME or a frame of its target.
bool toFrameIsSound(const CMotionList& list, int32_t motion, const char* what, int32_t target,
                    float frame) {
    // The exact comparison is fine because -1 has an exact float form. It has to precede the range
    // test, which would refuse the negative value.
    if (frame == PATCH_FRAME) return true;
    const int32_t last = list.motions[target].frameCount - 1;
    // Fractions are allowed up to the last whole frame: in a motion of 10 frames 8.5 and 9 pass,
    // while 9.5 is refused because there is no frame 10 to blend toward.
    if (frame >= 0 && frame <= float(last)) return true;
    return failReason("motion %d: %s frame %g of motion %d outside 0..%d (or -1)", motion, what,
                      double(frame), target, last);
}

// What can be checked only once the whole block is read: every motion inside the frame table,
// every exit from-frame within its motion and every to-frame a frame of its target.
bool listIsSound(const CMotionList& list, int32_t tableFrames) {
    for (int32_t i = 0; i < list.motionCount; ++i) {
        const SMotion& m = list.motions[i];
        // The sum is formed in 64 bits since a large frameStart plus frameCount could overflow 32
        // and slip under the limit. With a table of 100 frames, start 90 and count 10 just fit;
        // count 11 does not.
        if (m.frameStart < 0 || int64_t(m.frameStart) + m.frameCount > tableFrames)
            return failReason("motion %d: frames %d..%lld outside the frame table of %d frames", i,
                              m.frameStart, (long long)m.frameStart + m.frameCount - 1,
                              tableFrames);
        // Equality with frameCount is accepted, one past the last frame index, unlike the
        // to-frames below, which end at frameCount - 1.
        if (m.exitForwardFromFrameNumber < 0 || m.exitForwardFromFrameNumber > m.frameCount)
            return failReason("motion %d: exit from-frame %d outside 0..%d", i,
                              m.exitForwardFromFrameNumber, m.frameCount);
        // The first failing check ends the search through the short circuit, so the reason
        // reported belongs to the first bad frame in this order: exit, backward exit, transitions.
        if (!toFrameIsSound(list, i, "exit", m.exitForward.toMotionNumber,
                            m.exitForward.toFrameNumber) ||
            !toFrameIsSound(list, i, "backward exit", m.exitBackward.toMotionNumber,
                            m.exitBackward.toFrameNumber))
            return false;
        for (int32_t k = 0; k < m.transitionCount; ++k)
            if (!toFrameIsSound(list, i, "transition", m.transitions[k].toMotionNumber,
                                m.transitions[k].toFrameNumber))
                return false;
    }
    return true;
}

} // namespace

// Only the first motionCount entries are compared, so records left over from an earlier, longer
// list are not found.
int32_t CMotionList::findMotion(const char* name, int32_t mustExist) const {
    for (int32_t i = 0; i < motionCount; ++i)
        if (equalFolded(motions[i].name, name)) return i;
    if (mustExist) GTFO("Can't find motion \"%s\" in motion list", name);
    return -1;
}

int32_t CMotionList::findState(const char* name, int32_t mustExist) const {
    for (int32_t i = 0; i < stateCount; ++i)
        if (equalFolded(stateNames[i], name)) return i;
    if (mustExist) GTFO("Can't find state \"%s\" in motion list", name);
    return -1;
}

void CMotionList::saveStream(std::FILE* file) const {
    // Each "//" line written here is passed over by one skipLine in readBlock without looking at
    // its text. Its wording is free, but adding or dropping one would shift every later line.
    std::fprintf(file, "// motion list version\n%d\n", MOTION_LIST_VERSION);
    std::fprintf(file, "// state list\n%d\n", stateCount);
    // State names go out bare and are read back as a single word, while motion names are written
    // in quotes.
    for (int32_t i = 0; i < stateCount; ++i) std::fprintf(file, "%s\n", stateNames[i]);
    std::fprintf(file, "// motion count\n%d\n", motionCount);
    for (int32_t i = 0; i < motionCount; ++i) {
        const SMotion& m = motions[i];
        std::fprintf(file, "// motion %d: \"name\",fps,state,frameStart,frameCount\n", i);
        // "%g" keeps six significant digits, so a value such as 1234.5678 is written as 1234.57
        // and comes back slightly changed.
        std::fprintf(file, "\"%s\",%g,%d,%d,%d\n", m.name, double(m.fps), m.state, m.frameStart,
                     m.frameCount);
        std::fprintf(file,
                     "// motion %d: exitForwardFromFrameNumber,exitForwardToMotionNumber,"
                     "exitForwardToFrameNumber\n",
                     i);
        std::fprintf(file, "%d,%d,%g\n", m.exitForwardFromFrameNumber, m.exitForward.toMotionNumber,
                     double(m.exitForward.toFrameNumber));
        std::fprintf(file,
                     "// motion %d: exitForwardCmd,exitForwardTweenTime,"
                     "exitForwardsetNewStateAsDesired\n",
                     i);
        std::fprintf(file, "%d,%g,%d\n", m.exitForward.cmd, double(m.exitForward.tweenTime),
                     m.exitForward.setNewStateAsDesired);
        std::fprintf(file, "// motion %d: exitBackwardToMotionNumber,exitBackwardToFrameNumber\n",
                     i);
        std::fprintf(file, "%d,%g\n", m.exitBackward.toMotionNumber,
                     double(m.exitBackward.toFrameNumber));
        std::fprintf(file,
                     "// motion %d transition count, list: desiredState, cmd, toMotionNumber, "
                     "toFrameNumber, tweenTime, setNewStateAsDesired\n",
                     i);
        std::fprintf(file, "%d\n", m.transitionCount);
        for (int32_t k = 0; k < m.transitionCount; ++k) {
            const SMotionTransition& t = m.transitions[k];
            std::fprintf(file, "%d,%d,%d,%g,%g,%d\n", t.desiredState, t.cmd, t.toMotionNumber,
                         double(t.toFrameNumber), double(t.tweenTime), t.setNewStateAsDesired);
        }
        std::fprintf(file, "// motion %d signal count, list: frameNumber, value\n", i);
        std::fprintf(file, "%d\n", m.signalCount);
        for (int32_t k = 0; k < m.signalCount; ++k)
            std::fprintf(file, "%d,%d\n", m.signals[k].frameNumber, m.signals[k].value);
        std::fprintf(file, "// motion %d marker count, list\n", i);
        // The count and its markers share one line, for example "2 3 7", so the newline comes
        // after the loop and is written for a count of 0 too.
        std::fprintf(file, "%d", m.markerCount);
        for (int32_t k = 0; k < m.markerCount; ++k) std::fprintf(file, " %d", m.markers[k]);
        std::fprintf(file, "\n");
    }
}

void CMotionList::loadStream(std::FILE* file, const char* path, int32_t tableFrames) {
    CFailReasonFile reading(nullptr, path);
    CSceneText text(file, path, stopMotionList);
    readBlock(text, tableFrames);
}

void CMotionList::readBlock(CSceneText& text, int32_t tableFrames) {
    // The reader may belong to an outer file with its own stop. It is swapped for the block's
    // while reading and put back on the last line; the refusals in between do not return, so they
    // need no restoring.
    const CSceneText::StopFn outer = text.setStop(stopMotionList);

    text.skipLine();
    text.valueLine("motion list version");
    if (!text.numberFollows()) text.fail("the version is not a number");
    const int32_t version = text.number();
    text.endOfLine();
    if (version < 0) text.fail("version %d", version);
    // A newer version is refused before anything else is read, since its layout is unknown. It
    // calls READ_STOP directly instead of text.fail so that the report carries the version text
    // and not the block's general one.
    if (version > MOTION_LIST_VERSION) {
        failReason("the motion list has versions 0 to %d", MOTION_LIST_VERSION);
        READ_STOP(
            "Can't read motion list - it's version %d, and I can only handle up to version %d.  "
            "(Probably you have an old .exe)",
            version, MOTION_LIST_VERSION);
    }

    text.skipLine();
    stateCount = countLine(text, "state count", MAX_MOTION_STATES);
    for (int32_t i = 0; i < stateCount; ++i) {
        text.valueLine("state");
        const std::string word = text.word();
        if (word.empty()) text.fail("state %d has no name", i);
        // The size leaves room for the NUL: 29 characters fit and 30 are refused. Because of this
        // test copyString has nothing to cut off.
        if (word.size() >= size_t(MOTION_STATE_NAME_SIZE))
            text.fail("state %d: a name of %zu characters, at most %d fit", i, word.size(),
                      MOTION_STATE_NAME_SIZE - 1);
        text.endOfLine();
        copyString(stateNames[i], sizeof stateNames[i], word.c_str());
    }

    text.skipLine();
    motionCount = countLine(text, "motion count", MAX_MOTIONS);
    for (int32_t i = 0; i < motionCount; ++i) {
        SMotion& m = motions[i];
        text.skipLine();
        text.valueLine("motion");
        text.quotedText(m.name, sizeof m.name, i, "name");
        text.comma();
        m.fps = text.finiteFloat();
        text.comma();
        m.state = text.number();
        // This needs stateCount, which is why the states precede the motions. With no states,
        // every motion is refused here.
        if (m.state < 0 || m.state >= stateCount)
            text.fail("motion %d: state %d outside 0..%d", i, m.state, stateCount - 1);
        text.comma();
        m.frameStart = text.number();
        text.comma();
        m.frameCount = text.number();
        // At least one frame guarantees that frameCount - 1 is a valid last frame, which
        // readMarkers and toFrameIsSound use as their upper bound.
        if (m.frameCount < 1) text.fail("motion %d: %d frames", i, m.frameCount);
        text.endOfLine();

        text.skipLine();
        text.valueLine("exit");
        m.exitForwardFromFrameNumber = text.number();
        text.comma();
        m.exitForward.toMotionNumber = targetMotion(text, i, "exit target", motionCount);
        text.comma();
        m.exitForward.toFrameNumber = text.finiteFloat();
        text.endOfLine();

        text.skipLine();
        text.valueLine("exit command");
        m.exitForward.cmd = text.number();
        text.comma();
        m.exitForward.tweenTime = text.finiteFloat();
        text.comma();
        m.exitForward.setNewStateAsDesired = text.number();
        text.endOfLine();

        text.skipLine();
        text.valueLine("backward exit");
        // Only the target and its frame are in the block, so the other fields of exitBackward keep
        // whatever they held.
        m.exitBackward.toMotionNumber = targetMotion(text, i, "backward exit target", motionCount);
        text.comma();
        m.exitBackward.toFrameNumber = text.finiteFloat();
        text.endOfLine();

        text.skipLine();
        m.transitionCount = countLine(text, "transition count", MAX_MOTION_TRANSITIONS);
        for (int32_t k = 0; k < m.transitionCount; ++k)
            readTransition(text, m.transitions[k], i, motionCount);

        text.skipLine();
        m.signalCount = countLine(text, "signal count", MAX_MOTION_SIGNALS);
        for (int32_t k = 0; k < m.signalCount; ++k) {
            text.valueLine("signal");
            m.signals[k].frameNumber = text.number();
            text.comma();
            m.signals[k].value = text.number();
            text.endOfLine();
        }

        // Versions 0 and 1 have no marker lines. Clearing the count first gives their motions
        // none, even when the list object held another block before.
        m.markerCount = 0;
        if (version >= 2) {
            text.skipLine();
            readMarkers(text, m, i);
        }
    }
    if (!listIsSound(*this, tableFrames)) stopMotionList(text.path());
    text.setStop(outer);
}
