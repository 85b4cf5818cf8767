// palette.h - the screen palette art/vga.act of the sample folder.
#pragma once

#include <string>

#include "sample/samplefiles.h"

// Palette indices with a fixed role in the program, for the generator's own checks and the
// tests of the sample.
constexpr int FIRST_RAMP_INDEX = 10;    // the quick map chooses among 10..229
constexpr int LAST_RAMP_INDEX = 229;

// The 768 bytes of the screen palette (red, green, blue per index):
// - 0 black;
// - 1..9 and 230..255 the colours the program draws with directly: 1 white (the editors'
//   cursor cross), 7 parchment (the exit screen's text), 248 light grey (small-font text), 2..6,
//   230, 245, 249..251, 253, 255 bright hues for lines and draw surfaces, all distinct and
//   clearly visible on black; 231..244 a fire ramp from dark red to pale yellow;
// - 10..25 a grey ramp and 26..229 colour ramps, dark to light: twelve hues at strong and at
//   soft saturation (eight shades each) and a warm earth ramp (twelve shades); the quick map
//   matches true colours over 10..229.
std::string makeScreenPalette();

void addScreenPalette(SampleFiles& files);
