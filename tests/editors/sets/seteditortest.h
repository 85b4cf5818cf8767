// seteditortest.h - shared by the light and camera editor tests: the test set of the set tests
// (tests/sets/setscene.h) built on the toolkit's screen, with the renderer, the texture cache, the
// table filters and the tables the drawing needs made first; and its release.
#pragma once

#include "tests/raster/renderer_testutil.h"
#include "tests/sets/setscene.h"

#include "raster/texturecache.h"
#include "scene/filter.h"

namespace seteditortest {

// The set with camera "cam0" and its backdrop, ready to draw on the current screen.
inline void buildSet() {
    screentest::resetRenderer();
    gRenderer->setViewSlot(0);
    freeTextureCache();
    allocTextureCache();
    makeLightFilters();
    fillReciprocalTable();
    initSinCosTables();
    buildQuickMap();
    setscene::buildTestSet("cam0");
}

inline void releaseSet() {
    setscene::resetSet();
    freeTextureCache();
}

} // namespace seteditortest
