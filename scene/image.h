// image.h - CMorvexImage: an 8-bit picture of the art folder with its palette prepared for the
// screen's 16-bit format (a colour per palette index) and 8-bit mode (the nearest index of the
// screen's palette through the quick map).
//
// Fatal reports: "CMorvexImage::load - Unable to load image!" (missing or short picture, or a
// name that is no plain content name), "CMorvexImage::allocMemory - Out of memory!",
// "CMorvexImage::load - Unable to find extention!", "CMorvexImage::load - Unable to load
// palette!". Main thread only.
#pragma once

#include <cstdint>

class CMorvexImage {
public:
    CMorvexImage();
    ~CMorvexImage();
    CMorvexImage(const CMorvexImage&) = delete;
    CMorvexImage& operator=(const CMorvexImage&) = delete;

    // (Re)allocates width x height pixel bytes.
    void allocMemory();
    // Reads width x height pixels of art\<name> and the 768-byte palette of the same name with
    // the extension ".ACT", and builds the colours and the remap.
    void load(const char* name, int width, int height);

    uint8_t remap[256];    // palette index -> index in the screen's 8-bit palette
    uint16_t colours[256]; // palette index -> 16-bit pixel
    uint8_t* pixels;       // width x height, or none
    int32_t width, height;
    uint8_t palette[768];
};
