// bodypartedit_test.cpp - placing a body part in the editor: the model chooser and the part list
// (either cancelled cancels the placement; "(Done)" offered once a part is chosen), then the
// chosen parts cut into the part, also from a model of more than 4,000 vertices.
#include "tests/ui/edtools_testutil.h"

#include <gtest/gtest.h>

#include "actors/mission.h"
#include "skeletal/bodypart.h"
#include "skeletal/modelmanager.h"
#include "skeletal/deformable.h"
#include "tests/skeletal/charactertest.h"
#include "tests/skeletal/dfm_testutil.h"
#include "tests/support/dialogs.h"
#include "tests/support/testhome.h"

namespace {

constexpr const char* MODELS = "Select model to dismember";
constexpr const char* PARTS = "Select which part(s) to dismember";

class BodyPartEdit : public edtest::CToolkitTest {
protected:
    // The models offered are those of the folder: the test's model alone.
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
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
    // The model, then the Head: the last line of the first list (no "(Done)" yet); then the
    // last line is "(Done)". The Head's one triangle is cut.
    void cutTheHead() {
        dialogs::CDialogDriver driver;
        driver.on(MODELS, "enter").on(PARTS, "end|enter").on(PARTS, "end|enter");
        EXPECT_EQ(mPart.editorCreate(), 1);
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
        EXPECT_EQ(mPart.vertexCount, 3) << "the Head's three corners";
        EXPECT_EQ(mPart.triCount, 1);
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
    cutTheHead();
    EXPECT_EQ(mPart.simBox.awake, 1) << "launched";
}

TEST_F(BodyPartEdit, AModelOfMoreThanFourThousandVerticesIsDismembered) {
    // The test model with LOD 0 grown to 4,001 vertices (the new ones copies of vertex 0).
    CDeformableModel model;
    dfmtest::fillModel(model);
    const std::vector<CDeformableModel::SVert> verts(model.vertexList[0], model.vertexList[0] + 6);
    const std::vector<SPackedTriangle> tris(model.triList[0], model.triList[0] + 3);
    const std::vector<int32_t> textures(model.triTexture[0], model.triTexture[0] + 3);
    model.allocLOD(0, 4001, 2, 1);
    for (int32_t v = 0; v < 4001; ++v) model.vertexList[0][v] = verts[size_t(v < 6 ? v : 0)];
    for (int t = 0; t < 3; ++t) {
        model.triList[0][t] = tris[size_t(t)];
        model.triTexture[0][t] = textures[size_t(t)];
    }
    model.capTriPart[0][0] = 1;
    testhome::writeFile("models/npc.dfm", dfmtest::modelText(model));
    cutTheHead();
}

} // namespace
