// rasterstate.h - shared test support: the whole rasteriser state back at its start values in one
// call, for the tests and benchmarks that drive the raster modules directly.
//
// Header only (no test framework), so that benchmarks can include it too.
#pragma once

#include <algorithm>
#include <iterator>

#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/rastersettings.h"
#include "raster/scanconvert.h"
#include "raster/screen.h"

namespace rastertest {

// The screen (gScreen), the view state (gView) with both of its stacks, the model position the
// pipeline last set (gModelPosition) and the rasteriser settings (gRaster) assigned their start
// values, the global vertex pool cleared (a face drawn from pool entries an earlier test left
// would reach the depth rows of a screen that has none), the scan converters' row limit back at
// its default, and the start-up tables (reciprocals, sines and cosines) made.
//
// The screen comes back unmapped, without rows, palettes or colour tables: call it before a
// test maps a buffer (mapFrameBuffer), never between a map and its unmap.
inline void resetRasterState() {
    gScreen = SScreen{};
    resetViewState();
    gModelPosition[0] = gModelPosition[1] = gModelPosition[2] = 0;
    std::fill(std::begin(gVertexPool), std::end(gVertexPool), SVertex48{});
    gRaster = SRasterSettings{};
    resetScanRowLimit();
    fillReciprocalTable();
    initSinCosTables();
}

} // namespace rastertest
