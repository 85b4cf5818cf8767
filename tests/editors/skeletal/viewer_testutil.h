// viewer_testutil.h - shared by the skeleton editor's viewer and menu tests: the program
// folder of a small skinned model to view (its rig with two motions, the model with real
// textures, the ground texture), with the toolkit, the renderer and a frame clock of 0.05 s.
#pragma once

#include "tests/raster/renderer_testutil.h"
#include "tests/ui/edtools_testutil.h"

#include <string>

#include "foundation/clock.h"
#include "raster/fixedmath.h"
#include "raster/texturecache.h"
#include "skeletal/deformable.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/skeletal/dfm_testutil.h"
#include "tests/support/testhome.h"

namespace viewertest {

// The rig of the test model with 40 frames: "walk" frames 0..29 at 10 fps, looping back to its
// frame 5, and "idle" frames 30..39; bone a turns a little each frame; canceled movement
// 0.1 (f + 1) along x.
inline std::string viewerRigText() {
    CSkeleton s;
    dfmtest::fillRig(s);
    s.allocMemory(3, 40);
    for (int32_t f = 0; f < 40; ++f) {
        for (int32_t b = 0; b < 3; ++b) s.getFrameRotation(b, f)->setIdentity();
        s.getFrameRotation(1, f)->setRotationZ(0.05f * float(f));
        s.rootOffsets[f] = CVector(0, 0, 0);
        s.canceledMovements[f] = CVector(0.1f * float(f + 1), 0, 0);
    }
    s.motionList = CMotionList();
    skeltest::addState(s.motionList, "walk");
    skeltest::addState(s.motionList, "idle");
    skeltest::addMotion(s.motionList, "walk", 0, 0, 30, 10).exitForward.toFrameNumber = 5;
    skeltest::addMotion(s.motionList, "idle", 1, 30, 10, 10);
    return skeltest::skeletonText(s);
}

// The folder: data/rig.skl (the rig above), models/hero.dfm (the test model at twice its size,
// textures skin.raw and face.raw, both LODs drawable) and the textures, MENUCLD2.RAW among them.
class CViewerTest : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        fillReciprocalTable();
        initSinCosTables();
        screentest::resetRenderer();
        freeAllSkeletons();
        allocTextureCache();
        kfmtest::writeTexture("skin", 4, 200, 150, 100);
        kfmtest::writeTexture("face", 8, 90, 140, 220);
        kfmtest::writeTexture("MENUCLD2", 8, 80, 120, 80);
        testhome::writeFile("data/rig.skl", viewerRigText());
        CDeformableModel m;
        dfmtest::fillModel(m);
        const char* names[2][2] = {{"skin.raw", "face.raw"}, {"face.raw", "skin.raw"}};
        for (int s = 0; s < 2; ++s)
            for (int t = 0; t < 2; ++t)
                copyString(m.textureSets[s][t].name, TEXTURE_NAME_SIZE, names[s][t]);
        m.scale(2.0f);
        m.lodSwitch[1].shadowOnlyFlag = 0;
        testhome::writeFile("models/hero.dfm", dfmtest::modelText(m));
        edtest::startFrameClock(CLOCK_TICKS_PER_SECOND / 20); // 0.05 s a frame
    }
    void TearDown() override {
        freeAllSkeletons();
        freeTextureCache();
        CToolkitTest::TearDown();
    }
};

} // namespace viewertest
