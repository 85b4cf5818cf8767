// draw_testutil.h - shared by the skeletal drawing tests (deformable models, characters, morphs,
// cloth): the screen and renderer made ready for a drawing test, the fixture that starts with
// them, and triangles with texture coordinates.
#pragma once

#include "tests/ui/edtools_testutil.h"

#include <cstdint>

#include "raster/driverabi.h"
#include "raster/fixedmath.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "tests/raster/renderer_testutil.h"
#include "tests/support/testhome.h"

namespace drawtest {

// For a drawing fixture's SetUp: the sine tables, the whole 640 x 480 screen as window, the
// renderer in its start state (screentest::resetRenderer) and a texture cache.
inline void startDrawing() {
    initSinCosTables();
    setWindow(0, 0, 639, 479);
    screentest::resetRenderer();
    allocTextureCache();
}

// The toolkit's screen (edtest::CToolkitTest) over an empty program folder, made ready for
// drawing (startDrawing). A fixture deriving from it calls this SetUp first.
class CDrawingTest : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        startDrawing();
    }
};

// Triangle t over the vertices a, b, c, with the texture coordinates (u, v) of its corners in
// uv (8.8 fixed point texels).
inline void setTriUV(SPackedTriangle& t, int a, int b, int c, const int uv[3][2]) {
    t.index[0] = uint16_t(a), t.index[1] = uint16_t(b), t.index[2] = uint16_t(c);
    for (int k = 0; k < 3; ++k) {
        t.u[k] = uint16_t(uv[k][0]);
        t.v[k] = uint16_t(uv[k][1]);
    }
}

// The quad of the vertices first .. first + 3 as the triangles tris[0] (first, +1, +2) and
// tris[1] (first, +2, +3), the whole texture over it.
inline void setQuadUV(SPackedTriangle* tris, int first) {
    constexpr int W = 255 << 8; // the whole texture
    const int one[3][2] = {{0, W}, {0, 0}, {W, 0}}, two[3][2] = {{0, W}, {W, 0}, {W, W}};
    setTriUV(tris[0], first, first + 1, first + 2, one);
    setTriUV(tris[1], first, first + 2, first + 3, two);
}

} // namespace drawtest
