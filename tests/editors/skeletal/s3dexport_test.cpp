// s3dexport_test.cpp - the S3D export of a posed deformable model: the whole file of the test
// model with cap faces declined and accepted (parts sharing a boundary vertex write it once
// each), texture coordinates in texels, and a file that cannot be created.
#include <gtest/gtest.h>

#include <string>

#include "editors/skeletal/s3dexport.h"
#include "skeletal/deformable.h"
#include "tests/skeletal/dfm_testutil.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_testutil.h"

namespace {

class S3DExport : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        freeAllSkeletons();
        // The test model through its file: its first triangle's first corner stored as u 512,
        // v 256 (texels 2 and 1).
        CDeformableModel m;
        dfmtest::fillModel(m);
        m.triList[0][0].u[0] = 2;
        m.triList[0][0].v[0] = 1;
        testhome::writeFile("data/rig.skl", dfmtest::rigText());
        testhome::writeFile("models/test.dfm", dfmtest::modelText(m));
        mModel = loadDeformableModel("test.dfm");
        for (CXform& x : mTransforms) x.setIdentity();
    }
    void TearDown() override {
        freeAllSkeletons();
        CToolkitTest::TearDown();
    }
    // The export with the question answered (y or n).
    void exportAs(const char* path, const char* answer) {
        script({{3, std::string("char ") + answer}});
        exportDeformableModelS3D(mModel, path, 0, mTransforms);
    }
    CDeformableModel* mModel = nullptr;
    CXform mTransforms[MAX_BONES];
};

const char* const HEADER = "// S3D version\n103\n"
                           "// numTextures,numTris,numVerts,numParts,numFrames,numLights,"
                           "numCameras\n";
const char* const TRAILER = "// lightList: \"name\", type, x,y,z, r,g,b, (type-specific info)\n"
                            "// cameraList: \"name\", x,y,z, p,b,h, fov(rad)\n";

TEST_F(S3DExport, CapsDeclinedWriteOnlyTheRegularTriangles) {
    exportAs("posed.s3d", "n");
    EXPECT_STREQ(gEdToolsState.messages[eEdYesNo], "Export capped faces?");
    EXPECT_EQ(testhome::readFile("posed.s3d"),
              std::string(HEADER) + "2,2,6,2,1,0,0\n" +
                  "// partList: firstVert,numVerts,firstTri,numTris,\"name\"\n"
                  "0,3,0,1,\"Body\"\n3,3,1,1,\"Head\"\n"
                  "// texture list: name\nskin.raw\nface\n"
                  "// triList: materialIndex,vertices(index, texX, texY)\n"
                  "0, 0,2,1, 1,4,5, 2,5,6\n"
                  "1, 3,10,4, 4,11,5, 5,12,6\n"
                  "// vertList: x,y,z\n"
                  "0,0,0\n1,0,0\n0,0,1\n0,0,0\n1,0,0\n0,-0.5,1\n" +
                  TRAILER);
}

TEST_F(S3DExport, CapsAcceptedWriteASharedVertexOncePerPart) {
    exportAs("capped.s3d", "y");
    const std::string text = testhome::readFile("capped.s3d");
    // Body's cap uses vertex 3 of Head: 7 vertex lines for the LOD's 6 vertices.
    EXPECT_NE(text.find("2,3,7,2,1,0,0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("0,4,0,2,\"Body\"\n4,3,2,1,\"Head\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("0, 0,2,1, 1,4,5, 2,5,6\n0, 0,0,4, 1,1,5, 3,2,6\n1, 4,10,4"),
              std::string::npos)
        << text;
}

TEST_F(S3DExport, AFileThatCannotBeCreatedIsAnErrorBoxAndNothingElse) {
    script({{3, "key 28"}});
    exportDeformableModelS3D(mModel, "nofolder\\posed.s3d", 0, mTransforms);
    EXPECT_STREQ(gEdToolsState.messages[eEdError], "Can't create nofolder\\posed.s3d");
    EXPECT_STREQ(gEdToolsState.messages[eEdYesNo], ""); // no question asked
    EXPECT_FALSE(testhome::exists("nofolder"));
}

} // namespace
