// png.h - 24-bit PNG files of 0xRRGGBB pixels (input-script screenshots, test comparisons).
#pragma once

#include "platform/hostalloc.h"

#include <cstdint>

namespace plat {

// Writes width x height pixels (rows of `width`, 0xRRGGBB) as an 8-bit RGB PNG. The file is
// written beside the target and renamed over it, so a failed save keeps the old file. On
// failure returns false with a reason in `error` (when given).
bool writePng(const char* path, int width, int height, const uint32_t* rgb, HostString* error);

// Reads a PNG of any colour type into 0xRRGGBB pixels (alpha dropped). False with a reason
// when the file is missing or not a valid PNG.
bool readPng(const char* path, int* width, int* height, HostVector<uint32_t>& rgb,
             HostString* error);

} // namespace plat
