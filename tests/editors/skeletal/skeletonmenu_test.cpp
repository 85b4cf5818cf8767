// skeletonmenu_test.cpp - the skeleton system's menu: other keys redraw it, "3" chooses a model
// and views it (a cancelled choice returns to the menu), every pass frees the pools, and leaving
// writes the settings file even when nothing changed.
#include "tests/raster/renderer_testutil.h"
#include "tests/ui/edtools_testutil.h"

#include <gtest/gtest.h>

#include <string>

#include "editors/skeletal/skeletonmenu.h"
#include "raster/fixedmath.h"
#include "raster/texturecache.h"
#include "skeletal/deformable.h"
#include "skeletal/skeleditsettings.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/skeletal/dfm_testutil.h"
#include "tests/support/dialogs.h"
#include "tests/support/testhome.h"

namespace {

class SkeletonMenu : public edtest::CToolkitTest {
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
        testhome::writeFile("data/rig.skl", dfmtest::rigText());
        CDeformableModel m;
        dfmtest::fillModel(m);
        const char* names[2] = {"skin.raw", "face.raw"};
        for (int s = 0; s < 2; ++s)
            for (int t = 0; t < 2; ++t)
                copyString(m.textureSets[s][t].name, TEXTURE_NAME_SIZE, names[t]);
        testhome::writeFile("models/hero.dfm", dfmtest::modelText(m));
        edtest::startFrameClock(CLOCK_TICKS_PER_SECOND / 20);
    }
    void TearDown() override {
        freeAllSkeletons();
        freeTextureCache();
        CToolkitTest::TearDown();
    }
};

TEST_F(SkeletonMenu, KeysChooseAndViewAndLeavingWritesTheSettings) {
    lastPOSimported[0] = lastMOTimported[0] = lastTestSkeletonDir[0] = 0;
    dialogs::CDialogDriver driver;
    bool viewed = false;
    driver.on("", "type:x")                       // redraws
        .on("", "type:3")                         // the chooser
        .on("Select model to view", "esc")        // cancelled: the menu again
        .on("", "type:3")
        .on("Select model to view", "enter")      // hero.dfm
        .on("", "key:1", [&] { viewed = deformableModelCount() == 1; }) // leaves the viewer
        .on("", "esc", [&] { EXPECT_EQ(deformableModelCount(), 0); }); // freed every pass
    skeletonEditorMenu();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_TRUE(viewed);
    EXPECT_EQ(testhome::readFile("skeledit.ini"),
              "// version\n1\n// lastPOSimported\n\"\"\n// lastMOTimported\n\"\"\n"
              "// lastTestSkeletonDir\n\"\"\n");
}

} // namespace
