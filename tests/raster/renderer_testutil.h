// renderer_testutil.h - shared by the renderer tests: the renderer and the core state it draws
// with back at their start.
#pragma once

#include "raster/fixedmath.h"
#include "raster/lighting.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "tests/support/rasterstate.h"

namespace screentest {

// The lights reset and the renderer in its start state: no shadow mode, clipping on, not
// mirrored, no screen culling, projection mode 0, draws that set the pool's u and v, drawing at
// once (no capture), no additive blend, full shade. The rasteriser state is reset apart, before
// the test maps its screen (rastertest::resetRasterState()).
inline void resetRenderer() {
    resetLighting();
    CMorvexRenderer& r = *gRenderer;
    r.setShadowMode(0);
    r.setClipping(1);
    r.setMirrored(0);
    r.setScreenCulling(0);
    r.setProjectionMode(0);
    r.keepUVs = 0;
    r.captureMode = 0;
    r.setAdditive(0);
    r.setShade(0xFFFF);
}

} // namespace screentest
