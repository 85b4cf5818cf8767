// thumbs_fuzz.cpp - fuzz target of the set's thumbnail files: each input holds a camera count
// (u8, 1 to 4 test cameras looking at a hero), the .thm file, the .zth file, the first camera's
// backdrop image and its palette (parts; an empty part is a missing file). The depth thumbnails
// load (or are rebuilt), the pictures load (or are built), the director chooses a camera and its
// debug view is drawn. Boxes and lists the build shows are answered from the headless frame hook.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "foundation/strutil.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "sets/director.h"
#include "sets/set.h"
#include "sets/thumbnails.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/testhome.h"
#include "ui/picklist.h"

namespace {

void pressEscape(uint32_t, void*) {
    plat::headless::injectKey(plat::eKeyEscape, true);
    plat::headless::injectKey(plat::eKeyEscape, false);
}

void letGo() {
    gSet.releaseZThumbs();
    gMissingBackdrops.freeAll();
    gSet.cameraCount = 0;
    gSet.currentCamera = -1;
    gNextCamera = 0;
}

std::string input(uint8_t cameras, const std::string& thm, const std::string& zth,
                  const std::string& raw, const std::string& act) {
    return fuzz::COutput().u8(cameras).part(thm).part(zth).part(raw).part(act).bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    fuzz::CInput in(data, size);
    const int cameras = 1 + in.u8() % 4;
    const std::string thm = in.part(), zth = in.part(), raw = in.part(), act = in.part();
    fuzz::putFile("data/case.thm", thm, !thm.empty());
    fuzz::putFile("data/case.zth", zth, !zth.empty());
    fuzz::putFile("backdrop/cam0.raw", raw, !raw.empty());
    fuzz::putFile("backdrop/cam0.act", act, !act.empty());
    plat::headless::setFrameHook(pressEscape, nullptr);
    fuzz::runInput(
        [cameras] {
            fuzz::CToolkit toolkit;
            copyString(gSet.geometryName, sizeof gSet.geometryName, "case.geo");
            gSet.cameraCount = cameras;
            gSet.vdBoxCount = 0;
            gSet.currentCamera = -1;
            gSet.holdTime = 0.0f;
            for (int i = 0; i < cameras; ++i) {
                C3DSCamera& c = gSet.cameras[i];
                c.reset();
                std::snprintf(c.name, sizeof c.name, "cam%d", i);
                c.pos = CVector(float(i), 4, -20);
                c.vmat.setRotation(c.orient);
                c.directorEnabled = 1;
                c.directorGroup = -1;
            }
            gSet.loadZThumbs("case.zth");
            gSet.buildThumbnails(0);
            CMorvexActor hero;
            gSet.chooseCamera(&hero, 1);
            gSet.drawDirectorDebug();
        },
        letGo);
    plat::headless::setFrameHook(nullptr, nullptr);
    letGo();
    return 0;
}

// A whole set of files for two cameras, and the backdrop alone.
std::vector<std::string> fuzzSeeds() {
    std::string raw(65536, '\0');
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = char(i * 7);
    std::string act(768, '\0');
    for (size_t i = 0; i < act.size(); ++i) act[i] = char(i);
    std::string zth(2 * 12288, '\0');
    for (size_t i = 0; i < zth.size(); i += 4) zth[i + 2] = char(i % 200);
    return {input(1, std::string(3072000, '\x11'), zth, raw, act), input(0, "", "", raw, act)};
}
