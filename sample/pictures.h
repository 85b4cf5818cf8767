// pictures.h - the full-screen pictures of the sample folder, drawn procedurally: the loading
// picture "fangs", the exit screen's "load1" to "load4" and the monitor calibration's
// "brightness", each 640 x 480 as art/<name>.raw with its own palette art/<name>.act (no .opa:
// the pictures are opaque, and their black shows the cleared frame, which is black too).
#pragma once

#include <string>

#include "sample/samplefiles.h"

constexpr int PICTURE_WIDTH = 640;
constexpr int PICTURE_HEIGHT = 480;

// fontFolder holds the DejaVu fonts, with which the titles are drawn.
void addPictures(SampleFiles& files, const std::string& fontFolder);
