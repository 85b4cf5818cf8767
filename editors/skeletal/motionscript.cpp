// motionscript.cpp - the motion script compiler: the script's header, pass 1 (motions, files,
// frame ranges), the hierarchy mismatch list, pass 2 (each motion's statements and frames) and
// the bias resolution.
#include "editors/skeletal/motionscript.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "actors/vector.h"
#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "foundation/sysservices.h"
#include "editors/skeletal/bonestructure.h"
#include "skeletal/edithelpers.h"
#include "skeletal/skeleton.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

namespace {

constexpr int32_t MOTION_FILE_SIZE = 260;      // bytes of a motion's bone-file path
constexpr size_t LINE_SIZE = 1024;             // bytes of a script line
constexpr size_t CLIPBOARD_TEXT_SIZE = 20480;  // bytes of the mismatch list's dump
constexpr float DEGREES_TO_RADIANS = 0.0174533f;
constexpr int32_t OPEN_END = 99999;            // a range end that stands for the file's last frame

// The process-wide tables of one run.
SMotionBias sBiasTable[MAX_MOTION_BIASES];
// Entries from this index up may be left over from an earlier run; pass 1 sets it back to 0.
int32_t sBiasCount = 0;
// Indexed like the motion list. Pass 1 stores the path from the "animation" line, a "filename"
// statement may replace it, and importFrames opens what is left here.
char sMotionFiles[MAX_MOTIONS][MOTION_FILE_SIZE];

// What pass 1 learns of each motion beyond its record.
struct SMotionSource {
    // For "frames 10-40" this is 10, the number of file frames importFrames skips.
    int32_t firstFileFrame;
    // Pass 2 reads exactly this many lines after the "animation" line, so pass 1 must count each
    // line that pass 2 will treat as a statement.
    int32_t statementCount;
};

// The motion's name: the file's base name.
void baseName(const char* path, char* out) { splitPath(path, nullptr, nullptr, out, nullptr); }

const char* blanksSkipped(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// Holds one compile from start to end. Pass 1 learns the names, states and frame counts of the
// motions, because statements may refer to motions defined further down and the skeleton's arrays
// need the total frame count. Pass 2 then reads the statements and frames into those arrays, and
// the biases come last because they compare finished motions.
class CCompiler {
public:
    CCompiler(CSkeleton* skeleton, const char* path) : mSkeleton(skeleton), mPath(path) {}
    // Cleans up after the early returns: whichever step fails, the progress window and the script
    // file are closed here. The success path closes both itself and resets the two members so that
    // nothing is closed twice.
    ~CCompiler() {
        if (mProgressOpen) gEdTools->closeWindow();
        if (mFile) DEBUG_FCLOSE(mFile);
    }
    int32_t run();

private:
    // The error box; the run then ends with 0.
    bool fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        // The format attribute counts the hidden object as argument 1, hence 2 and 3. Text beyond
        // 4095 characters is cut. The false result also serves as 0 where run returns it directly.
        char text[4096];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        // The finished text goes through "%s" because script lines quoted in it may contain
        // percent signs.
        gEdTools->error("%s", text);
        return false;
    }
    bool readHeader();
    bool passOne();
    bool closeBlock();
    bool showMismatches();
    bool passTwo();
    bool readStatement(int32_t m, const char* line);
    bool readIf(int32_t m, const char* line);
    bool readExit(int32_t m, const char* line);
    bool readTotalDisplacement(int32_t m, const char* line, const char* p);
    bool importFrames(int32_t m);
    std::FILE* openBoneFile(const char* file, CBoneStructure& bones, int32_t& frames);
    bool applyBiases();
    // Parses an optional "[ frame ]" at p for the target motion; frame 0 without it.
    bool targetFrame(const char*& p, int32_t target, float* frame);

    CSkeleton* mSkeleton;
    // A reference into the skeleton itself, so both passes fill the caller's motion list directly.
    CMotionList& list() { return mSkeleton->motionList; }
    const char* mPath;
    std::FILE* mFile = nullptr;
    // True while the percentage window is open, so the destructor knows whether to close it.
    bool mProgressOpen = false;
    char mHomePose[MAX_PATH_SIZE] = {};
    CBoneStructure mHome;
    // Filled from the home pose in readHeader and applied to each imported frame.
    CXform mReorient[MAX_BONE_STRUCTURE_BONES];
    // File position of the first line after the header, where pass 1 starts and to which pass 2
    // returns.
    long mStatementsAt = 0;
    // Frames of the motions closed so far, which is also the frameStart of the next one.
    int32_t mTotal = 0;
    SMotionSource mSources[MAX_MOTIONS] = {};
    CPickList mMismatches;

    // The open block of pass 1.
    bool mBlockOpen = false;
    int32_t mBlockStart = 0, mBlockEnd = OPEN_END;

    // The statements of the motion being read in pass 2.
    struct SBlock {
        // Bits 1, 2 and 4 stand for X, Y and Z in the translation mask, and for pitch, heading and
        // bank in the rotation mask. The default 4 cancels Z, so a motion without a "cancel"
        // statement has its Z movement moved out of the root offsets.
        int32_t translationMask = 4, rotationMask = 0;
        bool reversed = false, flip = false, rotated = false, markersSeen = false;
        CXform rotate;
        CVector displacement{0, 0, 0};
        bool axisGiven[3] = {false, false, false};
        // Set for an axis whose total is to be shown instead of being forced to axisValue.
        bool axisDisplay[3] = {false, false, false};
        float axisValue[3] = {0, 0, 0};
        // Both ends are included and count from the motion's first stored frame. The one range
        // serves the three axes.
        int32_t rangeStart = 0, rangeEnd = 0;
    } mBlock;
};

} // namespace

// Returns 1 and sets the frame, or returns 0 and leaves it alone. With 31 frames "(" gives 0, ")"
// gives 30 and "31" is refused. "patch" gives -1, which no number can give, and is accepted only
// where the caller allows it.
int32_t parseFrameToken(const char* text, int32_t* frame, int32_t frameCount,
                        int32_t patchAllowed) {
    if (std::strcmp(text, "(") == 0) {
        *frame = 0;
        return 1;
    }
    if (std::strcmp(text, ")") == 0) {
        *frame = frameCount - 1;
        return 1;
    }
    if (patchAllowed && equalFolded(text, "patch")) {
        *frame = -1;
        return 1;
    }
    int value = 0;
    // Reads the leading number and ignores what follows it, so the blank in a token such as "12 "
    // does no harm.
    if (std::sscanf(text, "%d", &value) != 1 || value < 0 || value >= frameCount) return 0;
    *frame = value;
    return 1;
}

// The result is the position in the table plus 1, with 0 for an unknown word. Callers compare it
// with the command constants and test for tweens with ">=", so the order here must match those
// constants and the tweens must stay last.
int32_t parseTransitionCommand(const char* word) {
    static const char* const COMMANDS[] = {"skipTo", "flowTo", "tweenPoseToPose",
                                           "tweenPoseToMotion", "tweenMotionToPose",
                                           "tweenMotionToMotion"};
    for (int32_t i = 0; i < 6; ++i)
        if (equalFolded(word, COMMANDS[i])) return i + 1;
    return 0;
}

// Takes the count from the given bones, since readHeader calls this before the skeleton's memory
// has been allocated.
void copyReferenceBoneOrigins(CSkeleton* skeleton, const CBoneStructure& bones) {
    for (int32_t b = 0; b < bones.boneCount; ++b)
        skeleton->referenceBoneOrigins[b] = bones.bones[b].local.getTranslation();
}

int32_t compileMotionScript(CSkeleton* skeleton, const char* scriptPath) {
    CCompiler compiler(skeleton, scriptPath);
    return compiler.run();
}

namespace {

// Returns 1 on success and 0 on failure. The skeleton is emptied first, so a failed compile does
// not bring back its former contents, and what was read up to the failure may remain in it.
int32_t CCompiler::run() {
    mSkeleton->freeMemory();
    mSkeleton->motionList = CMotionList();
    mFile = DEBUG_FOPEN(mPath, "rt");
    if (!mFile) return fail("Can't open %s", mPath);
    if (!readHeader() || !passOne()) return 0;
    if (list().motionCount == 0) gtfo("No motions defined in %s", mPath);
    // Any mismatch ends the run with 0 once the user closes the list. This comes before the
    // allocation, so no frames are imported onto a different hierarchy.
    if (mMismatches.getCount() > 0) return showMismatches() ? 0 : 0;

    // Needs both results of the earlier steps: the bone count from the home pose and the total
    // frame count from pass 1.
    mSkeleton->allocMemory(mHome.boneCount, mTotal);
    for (int32_t b = 0; b < mHome.boneCount; ++b) {
        copyString(mSkeleton->boneList[b].name, BONE_NAME_SIZE, mHome.bones[b].name);
        mSkeleton->boneList[b].parent = mHome.bones[b].parent;
    }
    if (!passTwo()) return 0;
    gEdTools->closeWindow();
    // Tells the destructor that the window is already closed; mFile is cleared below for the same
    // reason.
    mProgressOpen = false;
    DEBUG_FCLOSE(mFile);
    mFile = nullptr;
    if (!applyBiases()) return 0;
    gEdTools->showStatus("Finished processing %s OK!", mPath);
    return 1;
}

bool CCompiler::readHeader() {
    gEdTools->showStatus("Reading state list from %s", mPath);
    skipLines(mFile, 1);
    int count = 0;
    // An unreadable count becomes 0. No states are read then, and a wrong count tends to show up
    // at the home pose line, which is why that message mentions it.
    if (std::fscanf(mFile, "%d\n", &count) != 1) count = 0;
    if (count > MAX_MOTION_STATES)
        gtfo("%s has %d states, max is %d", mPath, count, MAX_MOTION_STATES);
    skipLines(mFile, 1);
    CMotionList& l = list();
    for (int i = 0; i < count; ++i) {
        char name[LINE_SIZE];
        if (std::fscanf(mFile, "%1023s\n", name) != 1) break;
        // A count larger than the real list runs on into the lines after it; a leading slash is
        // taken as the sign of that.
        if (name[0] == '/')
            return fail("State name begins with '/', state count is probably wrong in %s", mPath);
        // The terminator needs a byte, so a name may have at most MOTION_STATE_NAME_SIZE - 1
        // characters. Checking first keeps copyString from cutting it and making two names alike.
        if (std::strlen(name) >= size_t(MOTION_STATE_NAME_SIZE))
            return fail("State name %s in %s is longer than %d characters", name, mPath,
                        MOTION_STATE_NAME_SIZE - 1);
        // Looked up before the name is added, so it is compared with the earlier states only.
        // Motions refer to states by index, and a duplicate would leave its second index
        // unreachable by name.
        if (l.findState(name, 0) >= 0) return fail("Duplicate state %s in %s", name, mPath);
        copyString(l.stateNames[l.stateCount], MOTION_STATE_NAME_SIZE, name);
        ++l.stateCount;
    }

    gEdTools->showStatus("Reading home pose filename");
    skipLines(mFile, 1);
    if (std::fscanf(mFile, "\"%255[^\"]\"\n", mHomePose) != 1)
        return fail("Can't parse home pose filename from %s.  The state count is probably wrong.",
                    mPath);
    inheritDirectory(mPath, mHomePose);
    addDefaultExtension(mHomePose, "pos");
    gEdTools->showStatus("Reading bone heirarchy and building reorientation matrices from %s",
                         mHomePose);
    // A missing home pose is the script's fault, not damaged content: a box, not a stop.
    std::FILE* probe = DEBUG_FOPEN(mHomePose, "rt");
    if (!probe) return fail("Can't open %s mentioned in %s", mHomePose, mPath);
    DEBUG_FCLOSE(probe);
    mHome.importBON(mHomePose);
    // Every imported frame is later turned by these rotations, so they must be ready before
    // importFrames runs.
    mHome.extractRotations(mReorient);
    copyReferenceBoneOrigins(mSkeleton, mHome);
    skipLines(mFile, 1);
    // A position from ftell on a text file is meant for fseek with SEEK_SET on the same stream,
    // which is how passTwo uses it.
    mStatementsAt = std::ftell(mFile);
    return true;
}

// Opens a motion's bone file and reads its header (past the name line and the version line) into
// bones with its frame count; null when the file does not open. The caller closes it.
std::FILE* CCompiler::openBoneFile(const char* file, CBoneStructure& bones, int32_t& frames) {
    std::FILE* bon = DEBUG_FOPEN(file, "rt");
    if (!bon) return nullptr;
    skipLines(bon, 1);
    int version = 0;
    if (std::fscanf(bon, "%d\n", &version) != 1) version = 0;
    bones.readBONheader(bon, &frames, file);
    return bon;
}

// Finishes the motion at index motionCount, once all its statements have been seen. It cannot
// happen at the "animation" line because "filename" and "frames" come after it. The motion counts
// as defined only when motionCount is raised near the end, so a failure leaves it out of the list.
bool CCompiler::closeBlock() {
    CMotionList& l = list();
    const int32_t m = l.motionCount;
    const char* file = sMotionFiles[m];
    CBoneStructure bones;
    int32_t frames = 0;
    std::FILE* bon = openBoneFile(file, bones, frames);
    if (!bon) return fail("Can't open %s mentioned in %s", file, mPath);
    // Checks the frame count in the header against the file's real contents now, before memory is
    // sized by it.
    const bool held = bones.framesFit(bon, frames);
    DEBUG_FCLOSE(bon);
    if (!held)
        return fail("%s mentioned in %s counts %d frames, more than the file holds", file, mPath,
                    int(frames));
    // An open end becomes the file's last frame, known only now that the bone file's header has
    // been read.
    if (mBlockStart >= OPEN_END) mBlockStart = frames - 1;
    if (mBlockEnd >= OPEN_END) mBlockEnd = frames - 1;
    // Rejects a reversed range, a range past the file's end and a file without frames, for which
    // the open end becomes -1. From here on a motion has at least one frame.
    if (!(0 <= mBlockStart && mBlockStart <= mBlockEnd && mBlockEnd < frames))
        return fail("Invalid frame start/end for animation %s in %s", file, mPath);
    // Does not stop the pass: the files are collected so that the user sees all the mismatches in
    // one list.
    if (!bones.sameHierarchy(mHome)) mMismatches.add(file);
    // Both ends are included, so "frames 10-40" gives 31 frames. With 100 frames counted before
    // it, the motion starts at 100 and the next one at 131.
    const int32_t count = mBlockEnd - mBlockStart + 1;
    // Added in 64 bits so that the sum can be compared with the limit before it overflows.
    if (int64_t(mTotal) + count > INT32_MAX)
        return fail("The motions of %s add up to more than %d frames", mPath, int(INT32_MAX));
    SMotion& motion = l.motions[m];
    motion.frameStart = mTotal;
    motion.frameCount = count;
    mTotal += count;
    mSources[m].firstFileFrame = mBlockStart;
    l.motionCount = m + 1;
    mBlockOpen = false;
    // The next motion starts again from the whole file unless it has its own "frames" statement.
    mBlockStart = 0;
    mBlockEnd = OPEN_END;
    return true;
}

// Reads the script once to the end, checking only what is needed to size and name the motions.
// Other statements are counted here and parsed in pass 2.
bool CCompiler::passOne() {
    gEdTools->showStatus("Pass 1: Building list of animation files and getting total frame count");
    CMotionList& l = list();
    sBiasCount = 0;
    char line[LINE_SIZE];
    for (;;) {
        const int got = readNextLine(line, sizeof line, mFile, 0);
        const bool animation = got && hasPrefixFolded(line, "animation");
        // The next "animation" line or the end of the file closes the open block. The end of the
        // file must do so too, or the last motion would be lost.
        if ((animation || !got) && mBlockOpen && !closeBlock()) return false;
        if (!got) return true;
        if (animation) {
            // Tested after the previous block was closed, so motionCount is the index the new
            // motion would take.
            if (l.motionCount == MAX_MOTIONS)
                return fail("Too many motions in %s, max is %d", mPath, MAX_MOTIONS);
            char file[MAX_PATH_SIZE], state[LINE_SIZE];
            if (std::sscanf(line + 9, " \"%255[^\"]\" : %1023s", file, state) != 2)
                return fail("Can't parse %s.  I don't understand this line:\n%s", mPath, line);
            inheritDirectory(mPath, file);
            addDefaultExtension(file, "bon");
            // The motion is written at this index while motionCount still excludes it; closeBlock
            // makes it part of the list.
            const int32_t m = l.motionCount;
            SMotion& motion = l.motions[m];
            motion = SMotion();
            char name[MAX_PATH_SIZE];
            baseName(file, name);
            if (std::strlen(name) >= size_t(MOTION_NAME_SIZE))
                return fail("Motion name %s in %s is longer than %d characters", name, mPath,
                            MOTION_NAME_SIZE - 1);
            copyString(motion.name, sizeof motion.name, name);
            copyString(sMotionFiles[m], MOTION_FILE_SIZE, file);
            motion.state = l.findState(state, 0);
            if (motion.state < 0)
                return fail("Invalid state %s for animation %s in %s", state, file, mPath);
            mSources[m] = {0, 0};
            mBlockOpen = true;
            continue;
        }
        if (hasPrefixFolded(line, "checkout")) {
            // Asks for confirmation when the named user differs from the current one, ignoring
            // case, or when the current name cannot be read. A refusal ends the compile without an
            // error box, since the user chose it.
            char user[LINE_SIZE] = {};
            std::sscanf(line + 8, "%1023s", user);
            trimBlanks(user);
            char me[LINE_SIZE] = {};
            if (!userNameVariable(me, int(sizeof me)) || !equalFolded(me, user))
                if (!gEdTools->confirm("User \"%s\" is currently working on this file.  "
                                       "Continue anyway?",
                                       user))
                    return false;
            continue;
        }
        // Reached by a line that is neither "animation" nor "checkout" before the first motion.
        if (!mBlockOpen)
            return fail("Expected animation keyword in %s but instead found this:\n%s", mPath,
                        line);
        const int32_t m = l.motionCount;
        ++mSources[m].statementCount;
        if (hasPrefixFolded(line, "filename")) {
            char file[MAX_PATH_SIZE];
            if (std::sscanf(blanksSkipped(line + 8), "\"%255[^\"]\"", file) != 1)
                gtfo("Error parsing \"filename\" statement for animation %s in %s:\n%s",
                     sMotionFiles[m], mPath, line);
            inheritDirectory(mPath, file);
            addDefaultExtension(file, "bon");
            std::FILE* probe = DEBUG_FOPEN(file, "rt");
            if (!probe) return fail("Can't open %s mentioned in %s", file, mPath);
            DEBUG_FCLOSE(probe);
            // Replaces only the file to import. The motion keeps the name taken from its
            // "animation" line, so several motions can be cut from one bone file under different
            // names.
            copyString(sMotionFiles[m], MOTION_FILE_SIZE, file);
        } else if (hasPrefixFolded(line, "frames")) {
            // "frames 10-40" splits at the dash into "10" and "40". The file's length is not known
            // yet, so the tokens are checked against FRAMES_TOKEN_COUNT here and against the real
            // count in closeBlock.
            char a[LINE_SIZE], b[LINE_SIZE];
            int taken = 0;
            const int fields = std::sscanf(line + 6, " %1023[^-] - %1023s%n", a, b, &taken);
            if (fields < 2 || taken < 3 ||
                !parseFrameToken(a, &mBlockStart, FRAMES_TOKEN_COUNT, 0) ||
                !parseFrameToken(b, &mBlockEnd, FRAMES_TOKEN_COUNT, 0))
                return fail("Error parsing \"frames\" statement for animation %s in %s:\n%s",
                            l.motions[m].name, mPath, line);
        }
    }
}

// Returns false once the user leaves the list, which is the one way out of the loop.
bool CCompiler::showMismatches() {
    mMismatches.add(mHomePose);
    mMismatches.add("(Dump this list to the clipboard)");
    // Index of the dump entry. The entries before it are the mismatched files followed by the home
    // pose, so the dump loop below takes in the home pose but not the dump entry itself.
    const int last = mMismatches.getCount() - 1;
    char heading[1024];
    std::snprintf(heading, sizeof heading,
                  "The following motions do not have the same skeleton\nheirarchy as the home "
                  "pose file\n%s\nPress Enter to view heirarchy, or ESC when done viewing list.\n",
                  mHomePose);
    int selection = 0;
    for (;;) {
        const int choice = mMismatches.run(heading, selection, 0);
        if (choice < 0) return false;
        // Brings the list up again on the entry just viewed.
        selection = choice;
        if (choice == last) {
            std::string dump;
            for (int i = 0; i < last; ++i) dump += std::string(mMismatches.get(i)) + "\r\n";
            // The limit counts the terminator, so 20479 characters still fit. Beyond that the
            // error box appears and the list simply comes up again.
            if (dump.size() >= CLIPBOARD_TEXT_SIZE)
                fail("The list is too long for the clipboard: %zu characters, max is %zu",
                     dump.size(), CLIPBOARD_TEXT_SIZE - 1);
            else
                gEdTools->setClipboardText(dump.c_str());
        } else {
            CBoneStructure bones;
            bones.importBON(mMismatches.get(choice));
            bones.showHierarchy(mMismatches.get(choice));
        }
    }
}

// Goes through the script a second time in step with pass 1: it finds each "animation" line, reads
// the counted statements and then imports the frames. The statements come first because they
// decide how the frames are reversed, turned and canceled.
bool CCompiler::passTwo() {
    std::fseek(mFile, mStatementsAt, SEEK_SET);
    gEdTools->openPercentageWindow("Importing skeleton animation frames...");
    mProgressOpen = true;
    CMotionList& l = list();
    char line[LINE_SIZE];
    for (int32_t m = 0; m < l.motionCount; ++m) {
        SMotion& motion = l.motions[m];
        gEdTools->updatePercentageWindow(float(motion.frameStart), float(mTotal));
        // Passes over the lines between blocks. The "animation" line itself was fully handled in
        // pass 1.
        do
            readNextLine(line, sizeof line, mFile, 1);
        while (!hasPrefixFolded(line, "animation"));
        const int32_t frames = motion.frameCount;
        motion.transitionCount = motion.signalCount = motion.markerCount = 0;
        // The rate until an "fps" statement changes it.
        motion.fps = 30;
        // Without a "->" statement the motion ends by skipping to its own last frame, number 30 of
        // 31, the same target that "(stop)" sets.
        motion.exitForward = SMotionTransition{0, eSkipTo, m, float(frames - 1), 0, 0};
        motion.exitForwardFromFrameNumber = frames;
        motion.exitBackward = SMotionTransition{0, 0, m, 0, 0, 0};
        // Clears what the previous motion's statements set, so its cancels, turns and ranges do
        // not leak into this one.
        mBlock = SBlock();
        mBlock.rotate.setIdentity();
        // By default a total displacement is measured and spread over the whole motion.
        mBlock.rangeEnd = frames - 1;
        for (int32_t s = 0; s < mSources[m].statementCount; ++s) {
            readNextLine(line, sizeof line, mFile, 1);
            if (!readStatement(m, line)) return false;
        }
        if (!importFrames(m)) return false;
    }
    return true;
}

// Moves p past the brackets on success, so the caller can go on with the rest of the line. The
// target's frame count is known from pass 1 even when that motion stands later in the script.
// "patch" is allowed here and comes back as -1.
bool CCompiler::targetFrame(const char*& p, int32_t target, float* frame) {
    p = blanksSkipped(p);
    *frame = 0;
    if (*p != '[') return true;
    char token[LINE_SIZE];
    int taken = 0;
    int32_t value = 0;
    // The position after the bracket is stored only when the "]" was matched, so taken stays 0
    // when it is missing.
    if (std::sscanf(p, "[ %1023[^]] ]%n", token, &taken) < 1 || taken == 0 ||
        !parseFrameToken(token, &value, list().motions[target].frameCount, 1))
        return false;
    p += taken;
    *frame = float(value);
    return true;
}

// Dispatches on the keyword at the start of the line, ignoring case. Statements that affect the
// frames are only noted in mBlock for importFrames; the others are written into the motion. An
// unknown keyword ends the compile.
bool CCompiler::readStatement(int32_t m, const char* line) {
    SMotion& motion = list().motions[m];
    const char* name = motion.name;
    auto after = [line](const char* keyword) { return blanksSkipped(line + std::strlen(keyword)); };
    if (hasPrefixFolded(line, "fps")) {
        if (std::sscanf(after("fps"), "%f", &motion.fps) != 1)
            return fail("Error parsing \"fps\" statement for animation %s in %s:\n%s", name, mPath,
                        line);
        return true;
    }
    if (hasPrefixFolded(line, "if")) return readIf(m, line);
    if (hasPrefixFolded(line, "->")) return readExit(m, line);
    if (hasPrefixFolded(line, "signal")) {
        if (motion.signalCount == MAX_MOTION_SIGNALS)
            return fail("Too many signals in animation %s in %s, max is %d", name, mPath,
                        MAX_MOTION_SIGNALS);
        int value = 0;
        char token[LINE_SIZE];
        int32_t frame = 0;
        // "signal 3 at 12" gives value 3 on frame 12; the word between them is skipped and not
        // compared. A skipped field does not count in the result, hence 2.
        if (std::sscanf(after("signal"), "%d %*s %1023s", &value, token) != 2)
            return fail("Error parsing \"signal\" statement for animation %s in %s:\n%s", name,
                        mPath, line);
        if (!parseFrameToken(token, &frame, motion.frameCount, 0))
            return fail("Invalid frame number in \"signal\" statement for animation %s in %s:\n%s",
                        name, mPath, line);
        if (value == 0)
            return fail("Signal value cannot be 0 in \"signal\" statement for animation %s in "
                        "%s:\n%s",
                        name, mPath, line);
        motion.signals[motion.signalCount++] = {frame, value};
        return true;
    }
    if (hasPrefixFolded(line, "reverse")) {
        mBlock.reversed = true;
        return true;
    }
    // Pass 1 has already acted on these, but they are counted as statements and so must be
    // accepted here.
    if (hasPrefixFolded(line, "filen") || hasPrefixFolded(line, "frames")) return true;
    // Replaces the default of canceling Z. "cancel xyh" gives translation mask 3 and rotation mask
    // 2, and "cancel none" leaves the movement in the root offsets. NONE is looked for before the
    // letters are read one by one.
    if (hasPrefixFolded(line, "cancel")) {
        mBlock.translationMask = 0;
        std::string rest = after("cancel");
        for (char& c : rest) c = char(upperAscii(uint8_t(c)));
        if (rest.find("NONE") != std::string::npos) return true;
        for (char c : rest) {
            const char* axes = "XYZ";
            const char* turns = "PHB";
            if (const char* a = std::strchr(axes, c); a && c) mBlock.translationMask |= 1 << (a - axes);
            if (const char* t = std::strchr(turns, c); t && c) mBlock.rotationMask |= 1 << (t - turns);
        }
        return true;
    }
    if (hasPrefixFolded(line, "bias")) {
        char first[LINE_SIZE], reference[MAX_PATH_SIZE], second[LINE_SIZE];
        int taken = 0;
        if (std::sscanf(after("bias"), "frame %1023s to \"%255[^\"]\" frame %1023s%n", first,
                        reference, second, &taken) < 3 ||
            taken < 15)
            return fail("Can't parse \"bias\" statement for animation %s in %s:%s", name, mPath,
                        line);
        if (sBiasCount == MAX_MOTION_BIASES)
            return fail("Too many \"bias\" statements in %s, max is %d", mPath, MAX_MOTION_BIASES);
        // Filled in place but counted only after every check below has passed, so a rejected
        // statement adds no entry.
        SMotionBias& bias = sBiasTable[sBiasCount];
        bias.motion = m;
        if (!parseFrameToken(first, &bias.frame, motion.frameCount, 0))
            return fail("Can't parse frame to bias in \"bias\" statement for animation %s in %s:%s",
                        name, mPath, line);
        // The reference may stand later in the script, because pass 1 has listed all the motions.
        // Unlike the targets of "if" and "->", the name is used as written, without taking the
        // base name of a path.
        bias.referenceMotion = list().findMotion(reference, 0);
        if (bias.referenceMotion < 0)
            return fail("Invalid reference motion \"%s\" in \"bias\" statement for animation %s in "
                        "%s:%s",
                        reference, name, mPath, line);
        // A motion biased on itself would wait for itself in applyBiases and be reported there as
        // a cycle; here the message can name the line.
        if (bias.referenceMotion == m)
            return fail("Reference motion is same as motion to bias in \"bias\" statement for "
                        "animation %s in %s:%s",
                        name, mPath, line);
        if (!parseFrameToken(second, &bias.referenceFrame,
                             list().motions[bias.referenceMotion].frameCount, 0))
            return fail("Can't parse frame to bias in \"bias\" statement for animation %s in %s:%s",
                        name, mPath, line);
        ++sBiasCount;
        return true;
    }
    if (hasPrefixFolded(line, "markers")) {
        if (mBlock.markersSeen)
            return fail("Multiple \"markers\" statements for animation %s in %s", name, mPath);
        mBlock.markersSeen = true;
        for (const char* p = after("markers"); *p; p = blanksSkipped(p)) {
            int value = 0, taken = 0;
            if (std::sscanf(p, "%d%n", &value, &taken) != 1)
                return fail("Can't parse \"markers\" statement for animation %s in %s:\n%s", name,
                            mPath, line);
            // Frame 0 is refused as a marker, so with 31 frames the valid numbers are 1 to 30.
            if (value < 1 || value >= motion.frameCount)
                return fail("Can't place marker at invalid frame number %d for animation %s in "
                            "%s:\n%s",
                            value, name, mPath, line);
            if (motion.markerCount == MAX_MOTION_MARKERS)
                return fail("Too many markers in animation %s in %s:\n%s", name, mPath, line);
            // Keeps the markers sorted and free of duplicates, so they can be read in order
            // without sorting.
            if (motion.markerCount > 0 && value <= motion.markers[motion.markerCount - 1])
                return fail("Frame numbers are not strictly increasing in \"markers\" statement in "
                            "animation %s in %s:\n%s",
                            name, mPath, line);
            motion.markers[motion.markerCount++] = value;
            p += taken;
        }
        return true;
    }
    if (hasPrefixFolded(line, "displace")) {
        CVector& d = mBlock.displacement;
        // The comma must follow the number directly, while blanks after it are accepted: "1, 2, 3"
        // is read and "1 ,2 ,3" is refused.
        if (std::sscanf(after("displace"), "%f,%f,%f", &d.x, &d.y, &d.z) != 3)
            return fail("Can't parse displacement vector in \"displace\" keyword in animation %s "
                        "in %s\n:%s",
                        name, mPath, line);
        return true;
    }
    if (hasPrefixFolded(line, "totaldisplacement"))
        return readTotalDisplacement(m, line, after("totaldisplacement"));
    if (hasPrefixFolded(line, "flipXZ")) {
        mBlock.flip = true;
        return true;
    }
    if (hasPrefixFolded(line, "rotate")) {
        // Each "rotate" would replace the matrix and not add to it, so a second one is refused.
        if (mBlock.rotated)
            return fail("Multiple \"rotate\" keywords used in animation %s in %s", name, mPath);
        float pitch = 0, bank = 0, heading = 0;
        if (std::sscanf(after("rotate"), "%f,%f,%f", &pitch, &bank, &heading) != 3)
            return fail("Can't parse rotation PBH in \"rotate\" keyword in animation %s in "
                        "%s\n:%s",
                        name, mPath, line);
        mBlock.rotated = true;
        // The script gives pitch, bank, heading in degrees, while the angle vector holds pitch,
        // heading, bank in radians, so the last two change places. "rotate 0,0,90" turns the
        // heading by about 1.5708.
        mBlock.rotate.set(CVector(0, 0, 0),
                          CVector(pitch * DEGREES_TO_RADIANS, heading * DEGREES_TO_RADIANS,
                                  bank * DEGREES_TO_RADIANS));
        return true;
    }
    return fail("Invalid keyword for animation %s in %s:\n%s", name, mPath, line);
}

// Reads a state, a command, a quoted target, an optional frame in brackets, an optional "over"
// time and an optional "keepState", in that order. The transition is built in a local and added
// only when the whole line has been understood.
bool CCompiler::readIf(int32_t m, const char* line) {
    SMotion& motion = list().motions[m];
    const char* name = motion.name;
    if (motion.transitionCount == MAX_MOTION_TRANSITIONS)
        return fail("Too many transitions in animation %s in %s, max is %d", name, mPath,
                    MAX_MOTION_TRANSITIONS);
    const char* p = line + 2;
    if (*p) ++p;
    p = blanksSkipped(p);
    char state[LINE_SIZE], command[LINE_SIZE];
    int taken = 0;
    if (std::sscanf(p, "%1023s %1023s%n", state, command, &taken) < 2 || taken < 3)
        return fail("Error parsing \"if\" statement for animation %s in %s:\n%s", name, mPath,
                    line);
    p += taken;
    SMotionTransition t{};
    t.desiredState = list().findState(state, 0);
    if (t.desiredState < 0)
        return fail("Invalid desired state \"%s\" in \"if\" statement for animation %s in %s:\n%s",
                    state, name, mPath, line);
    // There may be one transition for each desired state, so a lookup by state has a single
    // answer.
    for (int32_t i = 0; i < motion.transitionCount; ++i)
        if (motion.transitions[i].desiredState == t.desiredState)
            return fail("Duplicate if %s's for animation %s in %s", state, name, mPath);
    t.cmd = parseTransitionCommand(command);
    if (t.cmd == 0)
        return fail("Invalid transition command in \"if %s\" statement for animation %s in %s:\n%s",
                    state, name, mPath, line);
    char target[MAX_PATH_SIZE];
    p = blanksSkipped(p);
    taken = 0;
    if (std::sscanf(p, "\"%255[^\"]\"%n", target, &taken) < 1 || taken == 0)
        return fail("Error parsing \"if %s\" statement parms for animation %s in %s:\n%s", state,
                    name, mPath, line);
    p += taken;
    char targetName[MAX_PATH_SIZE];
    // The target may be written as a file path; its base name is what pass 1 stored as the
    // motion's name.
    baseName(target, targetName);
    t.toMotionNumber = list().findMotion(targetName, 0);
    if (t.toMotionNumber < 0)
        return fail("Invalid destination animation for \"if %s\" statement for animation %s in "
                    "%s:\n%s",
                    state, name, mPath, line);
    if (!targetFrame(p, t.toMotionNumber, &t.toFrameNumber))
        return fail("Can't parse destination frame number for \"if %s\" statement for animation "
                    "%s in %s:\n%s",
                    state, name, mPath, line);
    p = blanksSkipped(p);
    // Only the tween commands take a time. After skipTo or flowTo the word "over" is left unread
    // and reported below as an extra parameter.
    if (t.cmd >= eTweenPoseToPose && hasPrefixFolded(p, "over")) {
        taken = 0;
        if (std::sscanf(p, "%*s%f%n", &t.tweenTime, &taken) < 1)
            return fail("Can't parse tween time for \"if %s\" statement for animation %s in "
                        "%s:\n%s",
                        state, name, mPath, line);
        // Written as a negated range so that a value that is not a number is refused as well.
        if (!(t.tweenTime >= 0 && t.tweenTime <= 99))
            return fail("Invalid tween time for \"if %s\" statement for animation %s in %s:\n%s",
                        state, name, mPath, line);
        p = blanksSkipped(p + taken);
    }
    if (hasPrefixFolded(p, "keepState")) {
        t.setNewStateAsDesired = 1;
        p = blanksSkipped(p + 9);
    }
    if (*p)
        return fail("Extra parms in \"if %s\" statement for animation %s in %s:\n%s\nExtra parms: "
                    "\"%s\"",
                    state, name, mPath, line, p);
    motion.transitions[motion.transitionCount++] = t;
    return true;
}

// Changes the default exit that passTwo set up. It writes straight into the motion, so a failure
// can leave the exit half changed, but the compile ends then anyway.
bool CCompiler::readExit(int32_t m, const char* line) {
    SMotion& motion = list().motions[m];
    const char* name = motion.name;
    SMotionTransition& exit = motion.exitForward;
    const char* p = blanksSkipped(line + 2);
    auto extra = [&](const char* rest) {
        return fail("Extra parms in \"->\" statement for animation %s in %s:\n%s\nExtra parms: "
                    "\"%s\"",
                    name, mPath, line, rest);
    };
    // Both words are 6 characters long, which the skip below relies on. The target is the motion
    // itself, at frame 0 for a loop or at its last frame for a stop, and the command keeps its
    // default.
    if (hasPrefixFolded(p, "(loop)") || hasPrefixFolded(p, "(stop)")) {
        const bool loop = hasPrefixFolded(p, "(loop)");
        exit.toMotionNumber = m;
        exit.toFrameNumber = loop ? 0.0f : float(motion.frameCount - 1);
        p = blanksSkipped(p + 6);
        return *p ? extra(p) : true;
    }
    char target[MAX_PATH_SIZE];
    int taken = 0;
    if (std::sscanf(p, " \"%255[^\"]\" %n", target, &taken) < 1 || taken == 0)
        return fail("Error parsing \"->\" statement parms for animation %s in %s:\n%s", name,
                    mPath, line);
    p += taken;
    char targetName[MAX_PATH_SIZE];
    baseName(target, targetName);
    const int32_t to = list().findMotion(targetName, 0);
    if (to < 0)
        return fail("Invalid destination animation for \"->\" statement for animation %s in "
                    "%s:\n%s",
                    name, mPath, line);
    float frame = 0;
    if (!targetFrame(p, to, &frame))
        return fail("Can't parse destination frame number for \"->\" statement for animation %s "
                    "in %s:\n%s",
                    name, mPath, line);
    exit.toMotionNumber = to;
    exit.toFrameNumber = frame;
    p = blanksSkipped(p);
    char word[LINE_SIZE] = {};
    taken = 0;
    // The command is optional. A word that is no command, such as "keepState", gives 0 and p stays
    // where it is, so the word is read again by the checks below.
    if (std::sscanf(p, "%1023s%n", word, &taken) == 1) {
        const int32_t cmd = parseTransitionCommand(word);
        if (cmd == eFlowTo)
            return fail("Invalid transition command in \"->\" statement for animation %s in "
                        "%s:\n%s",
                        name, mPath, line);
        if (cmd != 0) {
            exit.cmd = cmd;
            p = blanksSkipped(p + taken);
            if (cmd >= eTweenPoseToPose && hasPrefixFolded(p, "over")) {
                taken = 0;
                if (std::sscanf(p, "%*s%f%n", &exit.tweenTime, &taken) < 1)
                    return fail("Can't parse tween time for \"->\" statement for animation %s in "
                                "%s:\n%s",
                                name, mPath, line);
                if (!(exit.tweenTime >= 0 && exit.tweenTime <= 99))
                    return fail("Invalid tween time for \"->\" statement for animation %s in "
                                "%s:\n%s",
                                name, mPath, line);
                p = blanksSkipped(p + taken);
                // These two tweens blend while this motion is still playing, so the exit must
                // begin before the end by the length of the tween.
                if (cmd == eTweenMotionToPose || cmd == eTweenMotionToMotion) {
                    // With 60 frames at 30 per second, a tween of 0.5 seconds takes 15 frames and
                    // the exit starts from frame 45. The rate is the one known at this point, so
                    // an "fps" statement has to come before the "->" that depends on it.
                    const int32_t from =
                        int32_t(float(motion.frameCount) - exit.tweenTime * motion.fps);
                    if (from < 0)
                        return fail("Tween time for \"->\" statement is longer than animation "
                                    "time in animation %s in %s:\n%s",
                                    name, mPath, line);
                    motion.exitForwardFromFrameNumber = from;
                }
            }
        }
    }
    exit.setNewStateAsDesired = 0;
    if (hasPrefixFolded(p, "keepState")) {
        exit.setNewStateAsDesired = 1;
        p = blanksSkipped(p + 9);
    }
    return *p ? extra(p) : true;
}

// Reads axis settings and a frame range in any order, separated by blanks or commas. "z=100
// x:display [0 - 10]" asks for a Z total of 100, shows the X total, and limits both to frames 0 to
// 10. importFrames acts on the result once the movements are known.
bool CCompiler::readTotalDisplacement(int32_t m, const char* line, const char* p) {
    const SMotion& motion = list().motions[m];
    const char* name = motion.name;
    auto unreadable = [&] {
        return fail("Can't parse \"totalDisplacement\" keyword in animation %s in %s\n:%s", name,
                    mPath, line);
    };
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == ',') ++p;
        if (!*p) return true;
        const char c = char(upperAscii(uint8_t(*p)));
        if (c == 'X' || c == 'Y' || c == 'Z') {
            // X, Y and Z become 0, 1 and 2, the same order as the bits of the translation mask.
            const int axis = c - 'X';
            ++p;
            if (*p == ':') ++p;
            if (*p == '=') ++p;
            p = blanksSkipped(p);
            mBlock.axisGiven[axis] = true;
            if (hasPrefixFolded(p, "display")) {
                mBlock.axisDisplay[axis] = true;
                p += 7;
                continue;
            }
            int taken = 0;
            if (std::sscanf(p, "%f%n", &mBlock.axisValue[axis], &taken) != 1) return unreadable();
            mBlock.axisDisplay[axis] = false;
            p += taken;
        } else if (c == '[') {
            char a[LINE_SIZE], b[LINE_SIZE];
            int taken = 0;
            // The frames count within the motion and not within the file, and "(" and ")" stand
            // for the first and last.
            if (std::sscanf(p, "[%1023[^- \t] - %1023[^] \t] ]%n", a, b, &taken) < 2 ||
                taken < 5 || !parseFrameToken(a, &mBlock.rangeStart, motion.frameCount, 0) ||
                !parseFrameToken(b, &mBlock.rangeEnd, motion.frameCount, 0))
                return fail("Can't parse frame range in \"totalDisplacement\" keyword in "
                            "animation %s in %s\n:%s",
                            name, mPath, line);
            // Ensures at least one frame in the range, so the share computed in importFrames does
            // not divide by zero.
            if (mBlock.rangeEnd < mBlock.rangeStart)
                return fail("Invalid frame range in \"totalDisplacement\" keyword in animation %s "
                            "in %s\n:%s",
                            name, mPath, line);
            p += taken;
        } else {
            return unreadable();
        }
    }
}

// Reads the motion's frames from its bone file, stores the bone rotations and the root's path,
// then splits that path into offsets that stay and movements that are canceled. The total
// displacements are settled at the end, since they need the sum of the movements.
bool CCompiler::importFrames(int32_t m) {
    SMotion& motion = list().motions[m];
    const char* file = sMotionFiles[m];
    CBoneStructure bones;
    int32_t left = 0;
    std::FILE* bon = openBoneFile(file, bones, left);
    if (!bon) return fail("Can't open %s mentioned in %s", file, mPath);
    // The file was checked against the home pose in pass 1.
    if (bones.boneCount != mSkeleton->boneCount) {
        DEBUG_FCLOSE(bon);
        gtfo("Hell froze!");
    }
    // Frames are stored one after another, so the ones before the range have to be read past; left
    // goes down with them to keep count of what remains.
    for (int32_t i = 0; i < mSources[m].firstFileFrame; ++i, --left) bones.skipBONframe(bon, file);

    const int32_t s = motion.frameStart, count = motion.frameCount;
    CVector* offsets = mSkeleton->rootOffsets;
    CVector* moves = mSkeleton->canceledMovements;
    CVector p0{0, 0, 0}, a0{0, 0, 0}, endOffset{0, 0, 0};
    bool haveEnd = false;
    // Runs one frame past the motion if the file has one. For "frames 10-40" that is file frame
    // 41, which is not stored but tells how far the root moves after the last frame.
    for (int32_t i = 0; i <= count; ++i) {
        gEdTools->updatePercentageWindow(float(s + i), float(mTotal));
        if (left <= 0) {
            if (i == count) break;
            DEBUG_FCLOSE(bon);
            gtfo("Hell froze!");
        }
        --left;
        bones.readBONframe(bon, mBlock.flip ? 1 : 0, file);
        bones.fixupMatrices();
        if (mBlock.rotated) {
            // The turn is applied to the world matrices, which leaves the local ones out of date;
            // they are computed again before the reorientation.
            for (int32_t b = 0; b < bones.boneCount; ++b) bones.bones[b].world.postMultiply(mBlock.rotate);
            bones.computeLocalMatrices();
        }
        bones.applyRotations(mReorient);
        const CXform& root = bones.bones[0].world;
        const CVector position = root.getTranslation();
        // The first frame read is the origin of the path and the source of the held angles. It is
        // taken after the turns, so both are in the final orientation.
        if (i == 0) {
            p0 = position;
            root.getAngles(a0);
        }
        // The first frame read thus lies exactly at the "displace" vector, wherever the root stood
        // in the file.
        const CVector offset = vecAdd(vecSub(position, p0), mBlock.displacement);
        if (i == count) {
            // In a reversed motion the file's next frame does not follow the last stored one, so
            // it is of no use there.
            if (!mBlock.reversed) {
                endOffset = offset;
                haveEnd = true;
            }
            break;
        }
        // For a motion of 31 frames starting at 100, a reversed import puts the first frame read
        // at 130 and the last at 100.
        const int32_t k = mBlock.reversed ? s + count - 1 - i : s + i;
        offsets[k] = offset;
        // Without canceled turns the world rotations are stored as they are.
        if (mBlock.rotationMask == 0) {
            for (int32_t b = 0; b < bones.boneCount; ++b)
                mSkeleton->getFrameRotation(b, k)->fromXform(bones.bones[b].world);
            continue;
        }
        // The canceled turns of the root are held at their first-frame angles: every bone is
        // turned by what takes the root's rotation to the held one.
        CVector a;
        root.getAngles(a);
        if (mBlock.rotationMask & 1) a.x = a0.x;
        if (mBlock.rotationMask & 2) a.y = a0.y;
        if (mBlock.rotationMask & 4) a.z = a0.z;
        CXform view;
        view.setView(CVector(0, 0, 0), a);
        // Multiplying the root by this inverse cancels the root's own rotation and leaves the
        // inverse of the view, which depends on the held angles alone. The same correction on the
        // other bones keeps them in place relative to the root.
        const CXform correction = CXform::multiply(view, root).inverse();
        for (int32_t b = 0; b < bones.boneCount; ++b)
            mSkeleton->getFrameRotation(b, k)->fromXform(
                CXform::multiply(bones.bones[b].world, correction));
    }
    DEBUG_FCLOSE(bon);

    float sum[3] = {0, 0, 0};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t k = s + i;
        // A frame's movement is the step to the next frame. The last frame uses the extra frame
        // read above, or repeats the step before it when there was none; a motion of a single
        // frame does not move.
        if (i < count - 1)
            moves[k] = vecSub(offsets[k + 1], offsets[k]);
        else if (count == 1)
            moves[k] = CVector(0, 0, 0);
        else if (haveEnd)
            moves[k] = vecSub(endOffset, offsets[k]);
        else
            moves[k] = moves[k - 1];
        for (int axis = 0; axis < 3; ++axis) {
            float& move = (&moves[k].x)[axis];
            // A canceled axis has its movement kept here and its offset set to 0; the other axes
            // keep the offset and lose the movement, so no motion is counted twice. Clearing
            // offset k now is in order, because the next pass needs only the offsets after it.
            if (mBlock.translationMask & (1 << axis)) {
                (&offsets[k].x)[axis] = 0;
                // With Z offsets 0, 2, 5 and 7 in the extra frame, the movements are 2, 3 and 2
                // and the sum is 7. The index follows the stored order, so in a reversed motion
                // the range counts from the reversed start.
                if (i >= mBlock.rangeStart && i <= mBlock.rangeEnd) sum[axis] += move;
            } else {
                move = 0;
            }
        }
    }
    CVector correction{0, 0, 0};
    static const char* const AXIS_NAMES[] = {"X-axis", "Y-axis", "Z-axis"};
    for (int axis = 0; axis < 3; ++axis) {
        if (!mBlock.axisGiven[axis]) continue;
        // An axis that was not canceled has a sum of 0, because its movement was not added above.
        if (mBlock.axisDisplay[axis])
            gEdTools->message("Total displacement for animation %s on %s is %g", motion.name,
                              AXIS_NAMES[axis], double(sum[axis]));
        else if (mBlock.translationMask & (1 << axis))
            (&correction.x)[axis] = mBlock.axisValue[axis] - sum[axis];
        else
            gEdTools->error("Setting total displacement on an axis that wasn't canceled doesn't "
                            "work yet!");
    }
    if (correction.x != 0 || correction.y != 0 || correction.z != 0) {
        // The missing distance is spread evenly over the range. If the sum is 7 over three frames
        // and 10 was asked for, each frame gains 1 and the movements 2, 3, 2 become 3, 4, 3.
        const float share = 1.0f / float(mBlock.rangeEnd - mBlock.rangeStart + 1);
        for (int32_t i = mBlock.rangeStart; i <= mBlock.rangeEnd; ++i)
            moves[s + i] = vecAdd(moves[s + i], vecScale(correction, share));
    }
    return true;
}

// Shifts whole motions so that a chosen frame's root offset meets a frame of a reference motion.
// It must follow pass 2, when the offsets of both motions are final. The canceled movements are
// steps between frames, so a constant shift leaves them unchanged.
bool CCompiler::applyBiases() {
    gEdTools->showStatus("Biasing motions.");
    CMotionList& l = list();
    bool waiting[MAX_MOTIONS] = {};
    bool done[MAX_MOTION_BIASES] = {};
    // A motion waits while a bias on it is still to be applied, and must not serve as a reference
    // until then, or the motion biased on it would line up with a place it later leaves.
    for (int32_t i = 0; i < sBiasCount; ++i) waiting[sBiasTable[i].motion] = true;
    // Each turn applies one bias or fails, so the loop ends after at most sBiasCount turns,
    // whatever the order in the script.
    for (int32_t remaining = sBiasCount; remaining > 0; --remaining) {
        int32_t next = -1;
        for (int32_t i = 0; i < sBiasCount && next < 0; ++i)
            if (!done[i] && !waiting[sBiasTable[i].referenceMotion]) next = i;
        // If A is biased on B and B on A, both keep waiting and no bias can be chosen.
        if (next < 0) return fail("Cyclic bias detected in %s", mPath);
        const SMotionBias& bias = sBiasTable[next];
        const SMotion& motion = l.motions[bias.motion];
        const SMotion& reference = l.motions[bias.referenceMotion];
        CVector* offsets = mSkeleton->rootOffsets;
        // With the reference frame at 5 and the motion's own frame at 2 on an axis, the difference
        // is 3 and the whole motion moves by 3. It is computed before the loop, which changes the
        // very offset it was taken from.
        const CVector difference = vecSub(offsets[reference.frameStart + bias.referenceFrame],
                                          offsets[motion.frameStart + bias.frame]);
        for (int32_t f = 0; f < motion.frameCount; ++f)
            offsets[motion.frameStart + f] = vecAdd(offsets[motion.frameStart + f], difference);
        waiting[bias.motion] = false;
        done[next] = true;
    }
    return true;
}

} // namespace
