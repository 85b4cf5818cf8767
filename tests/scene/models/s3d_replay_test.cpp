// s3d_replay_test.cpp - replays a corpus of damaged S3D scenes through the keyframed model import.
// Each input runs in a child process of its own and must either import (and then go through the
// model tools, the export, a save and the shape editor's hand-over without fault) or stop through
// the fatal report (exit code 1), never crash and never trip a sanitizer.
#include "tests/ui/edtools_testutil.h"

#include <cstdio>
#include <string>
#include <vector>

#include "scene/models/keyframedmodel.h"
#include "tests/support/replay.h"
#include "tests/support/textdamage.h"

namespace {

// Two frames of a quad as two triangles and a third triangle of a material beyond the list, two
// textures with opacities, a light and a camera line, and a section the import skips.
std::string goodScene() {
    return "// .S3D version\n103\n"
           "// numTextures,numTris,numVerts,numParts,numFrames,numLights,numCameras\n"
           "2,3,5,2,2,1,1\n"
           "// partList: firstVert,numVerts,firstTri,numTris,\"name\"\n"
           "0,4,0,2,\"quad\"\n4,1,2,1,\"tip\"\n"
           "// texture list: name\nC:\\maps\\brick.tga\nstone.bmp\n"
           "// triList: materialIndex,vertices(index, texX, texY)\n"
           "0, 0,0,0, 1,1,0, 2,1,1\n0, 0,0,0, 2,1,1, 3,0,1\n7, 2,0.5,0.25, 3,1e-3,2, 4,-1,0.75\n"
           "// vertList: x,y,z\n"
           "0,0,0\n1,0,0\n1,1,0\n0,1,0\n0.5,0.5,1.5\n"
           "0,0,0.1\n1.25,0,0\n1,1.5,0\n0,1,-0.25\n0.5,0.5,2\n"
           "// lightList: \"name\", type, x,y,z, r,g,b, (type-specific info)\n"
           "\"sun\", 0, 1,2,3, 1,1,1\n"
           "// cameraList: \"name\", x,y,z, p,b,h, fov(rad)\n"
           "\"cam\", 0,0,-5, 0,0,0, 0.8\n"
           " notes 2\nfirst\nsecond\n"
           " matProp 9\nh\nh\nh\n0.9, 0.5, 0.5\nx\nx\n0.1, 0.5, 0.5\nx\nx\n";
}

// An imported model goes through what the editor does with one.
void exercise(CKeyFramedModel& m) {
    m.exportS3D("models\\out.s3d");
    if (m.frameCount < 1) return;
    m.removeDegeneratePolys();
    m.removeDuplicatePolys();
    m.reduce(0.01f, 0.07f);
    m.recenter(m.frameCount - 1);
    m.groundBias(0);
    m.reorient(CVector(1.0f, -2.0f, 4.0f));
    m.sortPolysByTexture();
    m.buildCollisionTriList();
    m.saveText("out.kfm");
    if (m.frameCount == 1 && m.exportToZSE()) m.importFromZSE();
}

class S3DReplay : public edtest::CToolkitTest {};

TEST_F(S3DReplay, DamagedScenes) {
    const std::string good = goodScene();
    std::vector<std::string> inputs = {good, good.substr(0, good.size() / 2), "", "//\n",
                                       good.substr(0, 60)};
    const textdamage::SDamage how{"0123456789,-/ \n\r\t.eE+natPro\"", 4, 12, 40, '9', true};
    for (const std::string& s : textdamage::damagedCopies(good, how, 150, 31)) inputs.push_back(s);
    int imported = 0, stopped = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        testhome::writeFile("models/case.s3d", inputs[i]);
        // The first texture choice, whenever the import gets as far as asking.
        script({{6, "key 28"}});
        const int code = replay::runChild(
            [] {
                CKeyFramedModel m;
                m.importS3D("case.s3d");
                exercise(m);
            },
            "input " + std::to_string(i));
        (code == 0 ? imported : stopped)++;
    }
    std::printf("S3D replay: %d inputs imported, %d stopped\n", imported, stopped);
    EXPECT_GT(imported, 10);
    EXPECT_GT(stopped, 40);
}

} // namespace
