// motionscript_fuzz.cpp - fuzz target of the motion script compiler. Input fields (CInput):
// part() the script (case.mot), part() home.bon, part() a.bon, rest() b.bon. Every box and
// question is answered with Escape by a frame hook. A skeleton that compiles must hold its
// motions inside its frame table with exits and transitions to motions of the list.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editors/skeletal/motionscript.h"
#include "platform/headless.h"
#include "skeletal/skeleton.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/skeletal/bon_testutil.h"

namespace {
void pressEscape(uint32_t, void*) {
    plat::headless::injectKey(1, true);
    plat::headless::injectKey(1, false);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    fuzz::CInput in(data, size);
    fuzz::putFile("case.mot", in.part());
    fuzz::putFile("home.bon", in.part());
    fuzz::putFile("a.bon", in.part());
    fuzz::putFile("b.bon", in.rest());
    fuzz::runInput([] {
        plat::headless::reset();
        plat::headless::setFrameHook(pressEscape, nullptr);
        fuzz::CToolkit toolkit;
        CSkeleton skeleton;
        if (!compileMotionScript(&skeleton, "case.mot")) return;
        const CMotionList& l = skeleton.motionList;
        for (int32_t m = 0; m < l.motionCount; ++m) {
            const SMotion& motion = l.motions[m];
            if (motion.frameCount < 1 || motion.frameStart < 0 ||
                motion.frameStart + motion.frameCount > skeleton.frameCount ||
                motion.exitForward.toMotionNumber < 0 ||
                motion.exitForward.toMotionNumber >= l.motionCount)
                std::abort();
            for (int32_t t = 0; t < motion.transitionCount; ++t)
                if (motion.transitions[t].toMotionNumber >= l.motionCount) std::abort();
        }
    });
    return 0;
}

// Two motions with most statements, over the chain's bones.
std::vector<std::string> fuzzSeeds() {
    const std::string bones = bontest::bonText(bontest::chainBones(), bontest::chainFrames(8, 1));
    const std::string script =
        "// states\n2\n// names\nidle walk\n// home\n\"home.bon\"\n// statements\n"
        "animation \"a\" : idle\nfps 20\nframes 1 - 6\ncancel XZP\nsignal 3 at )\nmarkers 1 4\n"
        "if walk tweenMotionToMotion \"b\" [patch] over 0.1 keepState\n-> (loop)\n"
        "animation \"b\" : walk\nreverse\nflipXZ\nrotate 0,0,90\ndisplace 1,2,3\n"
        "totalDisplacement X:display Z=4 [0 - )]\nbias frame 0 to \"a\" frame 2\n"
        "-> \"a\" [2] tweenMotionToPose over 0.1\n";
    return {fuzz::COutput().part(script).part(bones).part(bones).rest(bones).bytes()};
}
