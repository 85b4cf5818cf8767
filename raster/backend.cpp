// backend.cpp - frame back end: clearing the frame buffer.
#include "raster/backend.h"

#include <cstring>

#include "raster/hwdriver.h"
#include "raster/screen.h"

void clearFrameBuffer() {
    if (gRendererActive) {
        rendererClear();
        return;
    }
    // Exactly one row's bytes: rows of a mapped buffer need not be padded to 32 bytes.
    const size_t rowBytes = size_t(gScreenWidth) * size_t(gBitsPerPixel) / 8;
    for (int y = 0; y < gScreenHeight; ++y)
        if (gScreenRows[y] != nullptr)
            std::memset(gScreenRows[y], 0, rowBytes);
}
