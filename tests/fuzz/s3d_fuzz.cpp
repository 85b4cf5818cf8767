// s3d_fuzz.cpp - fuzz target of the keyframed model's S3D scene import: each input is
// models\case.s3d. The import's question about the textures is answered with Enter (the first
// choice: the textures are not copied) on the headless display. A scene that imports is
// exported as S3D, imported again to the same counts, tidied by the model tools and saved as a
// keyframed model; a refused one stops with its report (the end of that input).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "scene/models/keyframedmodel.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

constexpr int ENTER_KEY = 28;

// Every frame the import shows gets Enter.
void pressEnter(uint32_t, void*) {
    plat::headless::injectKey(ENTER_KEY, true);
    plat::headless::injectKey(ENTER_KEY, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    fuzz::putFile("models/case.s3d", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::runInput([] {
        plat::headless::reset();
        plat::headless::setFrameHook(pressEnter, nullptr);
        fuzz::CToolkit toolkit;
        CKeyFramedModel m;
        m.importS3D("case.s3d");
        if (m.frameCount < 1) return;
        m.exportS3D("models\\out.s3d");
        CKeyFramedModel back;
        back.importS3D("out.s3d");
        if (back.frameCount != m.frameCount || back.vertexCount != m.vertexCount ||
            back.polyCount != m.polyCount)
            std::abort();
        m.removeDegeneratePolys();
        m.removeDuplicatePolys();
        m.recenter(m.frameCount - 1);
        m.sortPolysByTexture();
        m.buildCollisionTriList();
        m.saveText("out.kfm");
    });
    return 0;
}

// Two frames of a quad and a triangle beyond the texture list, with a light, a camera, notes
// and opacities; and a one-frame triangle.
std::vector<std::string> fuzzSeeds() {
    return {"// .S3D version\n103\n"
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
            " matProp 9\nh\nh\nh\n0.9, 0.5, 0.5\nx\nx\n0.1, 0.5, 0.5\nx\nx\n",
            "//\n102\n//\n1,1,3,1,1,0,0\n//\n0,3,0,1,\"t\"\n//\nwood.tga\n//\n"
            "0, 0,0,0, 1,1,0, 2,0,1\n//\n0,0,0\n1,0,0\n0,1,0\n"};
}
