// skeleton_fuzz.cpp - fuzz target of the skeleton reader (with its motion-list block) and of the
// motion controller's saved line. The input's first byte picks: even, the rest is data\case.skl,
// loaded; odd, the rest is a controller line, read by a controller that has (bit 1 clear) or
// has not yet (bit 1 set) its list. A skeleton that loads saves and loads again with the same
// counts, and a controller plays every motion of its list and asks for every state; a line that
// reads saves again. A refused input stops with its report (the end of that input).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "skeletal/motioncontroller.h"
#include "skeletal/skeleton.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/skeletal/skeletal_testutil.h"

namespace {

// Answers "patch" with the target's first frame, as a model instance would with some frame.
class CFuzzController : public CMotionController {
public:
    int32_t findPatchToFrame(int32_t, float, int32_t) override { return 0; }
};

// The blend frames the pose evaluation reads must lie in the frame table.
void checkFrames(int32_t a, int32_t b, int32_t tableFrames) {
    if (a < 0 || b < 0 || a >= tableFrames || b >= tableFrames) std::abort();
}

void playEverything(CMotionList& list, int32_t tableFrames) {
    CFuzzController c;
    c.setMotionList(&list);
    for (int32_t m = 0; m < list.motionCount; ++m) {
        c.setMotion(m, 0);
        for (int32_t state = -1; state < list.stateCount; ++state) {
            c.setDesiredState(state, 1);
            float dt = 0.37f;
            for (int k = 0; k < 4 && dt > 0; ++k) (void)c.advance(dt);
            int32_t a = 0, b = 0;
            float t = 0;
            c.getBlendFrames(c.currentMotion, c.curFrameNumber, a, b, t);
            checkFrames(a, b, tableFrames);
            if (c.tweenPosition >= 0) {
                c.getBlendFrames(c.tweenMotion, c.tweenFrame, a, b, t);
                checkFrames(a, b, tableFrames);
            }
            (void)c.getFrameForTime(c.currentMotion, c.getFramePosition());
            (void)c.getStateWeight(state);
        }
    }
}

void loadSkeleton(const std::string& bytes) {
    fuzz::putFile("data/case.skl", bytes);
    CSkeleton s;
    s.load("case.skl");
    playEverything(s.motionList, s.frameCount);
    std::FILE* out = DEBUG_FOPEN("data/out.skl", "wt");
    if (!out) std::abort();
    s.saveStream(out);
    DEBUG_FCLOSE(out);
    CSkeleton back;
    back.load("out.skl");
    if (back.boneCount != s.boneCount || back.frameCount != s.frameCount ||
        back.motionList.motionCount != s.motionList.motionCount ||
        back.motionList.stateCount != s.motionList.stateCount)
        std::abort();
}

void loadLine(const std::string& bytes, bool listFirst) {
    fuzz::putFile("line.txt", bytes);
    CMotionList list;
    skeltest::fillControllerList(list);
    CFuzzController c;
    if (listFirst) c.setMotionList(&list);
    std::FILE* in = DEBUG_FOPEN("line.txt", "rt");
    if (!in) std::abort();
    c.load(in);
    DEBUG_FCLOSE(in);
    if (!listFirst) c.setMotionList(&list);
    std::FILE* out = DEBUG_FOPEN("saved.txt", "wt");
    if (!out) std::abort();
    c.save(out, "  ");
    DEBUG_FCLOSE(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CInput input(data, size);
    const uint8_t pick = input.u8();
    const std::string bytes = input.rest();
    fuzz::runInput([&] {
        if (pick % 2 == 0)
            loadSkeleton(bytes);
        else
            loadLine(bytes, (pick & 2) == 0);
    });
    return 0;
}

// The tests' skeleton in both versions, a skeleton whose one motion spans its frames, and
// controller lines in both forms.
std::vector<std::string> fuzzSeeds() {
    const std::string text = skeltest::testSkeletonText();
    std::string v2 = text.substr(0, text.find("// reference bone org list"));
    v2.replace(v2.find("version\n3\n"), 10, "version\n2\n");
    std::vector<std::string> seeds;
    for (const std::string& skeleton : {text, v2, skeltest::bigSkeletonText(3, 4)})
        seeds.push_back(fuzz::COutput().u8(0).rest(skeleton).bytes());
    for (uint32_t pick : {1u, 3u}) {
        seeds.push_back(fuzz::COutput().u8(pick).rest("  \"walk\",12.5 // motion\n").bytes());
        seeds.push_back(fuzz::COutput().u8(pick).rest("2,7.5\n").bytes());
    }
    return seeds;
}
