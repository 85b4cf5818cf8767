// bodypartedit_test.cpp - placing a body part in the editor: the model chooser and the part list
// (either cancelled cancels the placement; "(Done)" offered once a part is chosen), then the
// chosen parts cut into the part.
#include "tests/ui/edtools_testutil.h"

#include <gtest/gtest.h>

#include "actors/mission.h"
#include "skeletal/bodypart.h"
#include "skeletal/modelmanager.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/dialogs.h"
#include "tests/support/testhome.h"

namespace {

constexpr const char* MODELS = "Select model to dismember";
constexpr const char* PARTS = "Select which part(s) to dismember";

class BodyPartEdit : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        edtest::CToolkitTest::SetUp();
        freeAllSkeletons();
        gSit->init();
        chartest::writeModel("a");
        copyString(mPart.name, sizeof mPart.name, "arm1");
    }
    void TearDown() override {
        gSit->init();
        freeAllSkeletons();
        edtest::CToolkitTest::TearDown();
    }
    CBodyPart mPart;
};

TEST_F(BodyPartEdit, CancellingEitherPromptCancelsThePlacement) {
    {
        dialogs::CDialogDriver driver;
        driver.on(MODELS, "esc");
        EXPECT_EQ(mPart.editorCreate(), 0);
        EXPECT_TRUE(driver.finished()) << driver.pending();
    }
    {
        dialogs::CDialogDriver driver;
        driver.on(MODELS, "enter").on(PARTS, "down|enter").on(PARTS, "esc");
        EXPECT_EQ(mPart.editorCreate(), 0);
        EXPECT_TRUE(driver.finished()) << driver.pending();
    }
    EXPECT_EQ(mPart.vertexCount, 0);
}

TEST_F(BodyPartEdit, DoneIsOfferedOnlyAfterAChoice) {
    dialogs::CDialogDriver driver;
    // The last line of the first list is the Head (no "(Done)" yet): it is chosen. Then the
    // last line is "(Done)".
    driver.on(MODELS, "enter").on(PARTS, "end|enter").on(PARTS, "end|enter");
    EXPECT_EQ(mPart.editorCreate(), 1);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
    EXPECT_EQ(mPart.vertexCount, 3) << "the Head's three corners";
    EXPECT_EQ(mPart.triCount, 1);
    EXPECT_EQ(mPart.simBox.awake, 1) << "launched";
}

} // namespace
