// skeletonmenu_test.cpp - the skeleton system's menu: other keys redraw it, "3" chooses a model
// and views it (a cancelled choice returns to the menu), every pass frees the pools, and leaving
// writes the settings file even when nothing changed.
#include "tests/editors/skeletal/viewer_testutil.h"

#include <gtest/gtest.h>

#include <string>

#include "editors/skeletal/skeletonmenu.h"
#include "skeletal/deformable.h"
#include "editors/skeletal/skeleditsettings.h"
#include "tests/support/dialogs.h"

namespace {

using SkeletonMenu = viewertest::CViewerTest;

TEST_F(SkeletonMenu, KeysChooseAndViewAndLeavingWritesTheSettings) {
    lastPOSimported[0] = lastMOTimported[0] = lastTestSkeletonDir[0] = 0;
    dialogs::CDialogDriver driver;
    bool viewed = false;
    driver
        .on("", "type:x")                  // redraws
        .on("", "type:3")                  // the chooser
        .on("Select model to view", "esc") // cancelled: the menu again
        .on("", "type:3")
        .on("Select model to view", "enter")                            // hero.dfm
        .on("", "key:1", [&] { viewed = deformableModelCount() == 1; }) // leaves the viewer
        .on("", "esc", [&] { EXPECT_EQ(deformableModelCount(), 0); });  // freed every pass
    skeletonEditorMenu();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_TRUE(viewed);
    EXPECT_EQ(testhome::readFile("skeledit.ini"),
              "// version\n1\n// lastPOSimported\n\"\"\n// lastMOTimported\n\"\"\n"
              "// lastTestSkeletonDir\n\"\"\n");
}

} // namespace
