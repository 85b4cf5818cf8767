// model_fuzz.cpp - fuzz target of the display-list model reader: each input is models\case.bin.
// A key-frame record in it names models\b0.bin and b1.bin, which are good base models. Whatever
// loads goes through every reader of a model: the bounds, the record walk, the texture preloader,
// the palette manager's name gathering and the plane refresh; then it is loaded again and drawn
// by the executor and the fast walker into a small screen. A refused model stops with its report
// (the end of that input).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "raster/displaylist.h"
#include "raster/fixedmath.h"
#include "raster/model.h"
#include "raster/palettemanager.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/raster/model_testutil.h"

namespace {

using namespace modeltest;

constexpr int WIDTH = 64, HEIGHT = 48;

// A screen with a depth buffer of its own, the view looking down the z axis.
class CDepthScreen {
public:
    CDepthScreen() : mScreen(WIDTH, HEIGHT, 32), mDepth(size_t(WIDTH) * HEIGHT) {
        for (int y = 0; y < HEIGHT; ++y) {
            mSaved[y] = gScreen.zRowTable[y];
            gScreen.zRowTable[y] = mDepth.data() + size_t(y) * WIDTH;
        }
        gView.matrix[0] = gView.matrix[4] = gView.matrix[8] = ONE;
    }
    ~CDepthScreen() {
        for (int y = 0; y < HEIGHT; ++y) gScreen.zRowTable[y] = mSaved[y];
    }

private:
    fuzz::CScreen mScreen;
    std::vector<uint32_t> mDepth;
    uint32_t* mSaved[HEIGHT];
};

void readAll() {
    allocTextureCache();
    int32_t* model = loadModel("case.bin");
    SModelBounds bounds;
    loadModelBounds(&bounds, model);
    for (const int32_t* p = model; *p != 0; p += MRGLSize(p) / 4) {}
    preloadModelTextures(model);
    paletteManager manager(1024, 1000);
    manager.addModelTextures(model);
    if (model[0] != MRGL_KEY_FRAME) recomputeKeyFrameNormals(model);
    freeModel(model);
    freeTextureCache();
}

void execute() {
    CDepthScreen screen;
    allocTextureCache();
    int32_t* model = loadModel("case.bin");
    renderPrimList(model);
    renderModel(model);
    renderPrimList(model);
    freeModel(model);
    freeTextureCache();
}

Words baseModel(int32_t x) {
    Words w = magnify(ONE);
    w << vertexList(0, {{x, 0, 4 * ONE}, {ONE, ONE, 4 * ONE}, {ONE, -ONE, 4 * ONE}})
      << Words{MRGL_BASE_MARKER, 0, 0} << tripleFace(24, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})
      << indexFace(25, {0, 1, 2}) << Words{0};
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool prepared = false;
    if (!prepared) {
        prepared = true;
        fuzz::putFile("art/t.raw", std::string(1024, '\1'));
        fuzz::putFile("art/u.raw", std::string(4096, '\2'));
        writeModel("b0.bin", baseModel(0));
        writeModel("b1.bin", baseModel(ONE));
    }
    fuzz::putFile("models/case.bin", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::runInput(readAll, freeTextureCache);
    fuzz::runInput(execute, freeTextureCache);
    return 0;
}

// A model of nearly every record type, one the fast walker draws, and a key-frame record.
std::vector<std::string> fuzzSeeds() {
    Words rich = magnify(ONE);
    rich << vertexList(0, {{-ONE, ONE, 4 * ONE},
                           {ONE, ONE, 4 * ONE},
                           {ONE, -ONE, 4 * ONE},
                           {-ONE, -ONE, 4 * ONE}})
         << Words{MRGL_POSITION, 0, 0, 0} << Words{MRGL_NORMALS, 0, 2, 0, 0, ONE, 0, ONE, 0}
         << Words{MRGL_UVS, 0, 1, 5, 6} << Words{MRGL_U_WORDS, 2, 2, 7, 8} << Words{MRGL_COLOUR, -3}
         << Words{MRGL_SHADE_LEVEL, 0x8000} << texture("t.raw") << texture72("u.raw")
         << animatedTexture({"t.raw", "u.raw"}, ONE) << Words{MRGL_LINES, 3, 0, 1, 2}
         << indexFace(7, {0, 1, 2}) << tripleFace(24, {{0, 0, 0}, {1, ONE, 0}, {2, 0, ONE}})
         << indexFace(25, {0, 2, 3}) << tripleFace(41, {{0, 0, 0}, {2, 0, 0}, {3, 0, 0}})
         << tripleFace(17, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})
         << tripleFace(66, {{0, 1, 2}, {0, 0, 0}, {0, 0, 0}}) << indexFace(59, {1, 2, 3})
         << Words{0};
    Words fast = magnify(ONE);
    fast << vertexList(0, {{-ONE, ONE, 4 * ONE}, {ONE, ONE, 4 * ONE}, {ONE, -ONE, 4 * ONE}})
         << Words{MRGL_NORMALS, 0, 1, 0, 0, ONE} << texture("t.raw")
         << tripleFace(24, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})
         << tripleFace(41, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})
         << tripleFace(65, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}) << Words{0};
    return {bytes(rich), bytes(fast), bytes(keyFrame({"b0.bin", "b1.bin"}, ONE, ONE / 2))};
}
