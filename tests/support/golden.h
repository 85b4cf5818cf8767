// golden.h - shared test support: a rendered image compared pixel for pixel with a small golden
// PNG file committed under tests/data, and the frames that an input script's "shot" saved read
// back and cut to the part a test compares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace golden {

// Compares `rgb` (width x height pixels of 0xRRGGBB, rows top-down) with the golden file
// tests/data/<name>.png ("raster/cube" names tests/data/raster/cube.png): the sizes must match
// and every pixel must be equal; a failure names the file and the first differing pixel. With
// GRIM_UPDATE_GOLDEN=1 in the environment the golden file is (re)written instead.
void expectImage(const std::string& name, int width, int height,
                 const std::vector<uint32_t>& rgb);

// A rectangle of an image, both corners inclusive.
struct SRect {
    int left, top, right, bottom;
};

// The same, except that the pixels inside `leaveOut` are not compared (a part of the picture
// that the test cannot fix, such as a pointer whose colour follows the real clock).
void expectImage(const std::string& name, int width, int height, const std::vector<uint32_t>& rgb,
                 const SRect& leaveOut);

// The pixels of a PNG file (a saved frame) as 0xRRGGBB, rows top-down, with its size; empty
// when it cannot be read.
std::vector<uint32_t> readImage(const std::string& path, int* width, int* height);

// The rectangle `part` of an image `width` pixels wide, row by row; pixels outside the image
// are 0.
std::vector<uint32_t> cutImage(const std::vector<uint32_t>& rgb, int width, const SRect& part);

} // namespace golden
