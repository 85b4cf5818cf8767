// fontgen.h - the six font bitmaps of the program (art/*.raw with their .act palettes),
// rendered from DejaVu through FreeType into the marker-row layout that the bitmap font
// loader cuts glyphs out of.
//
// Layout of each bitmap (8-bit indices, row-major, no header):
// - the background index (0, or 255 for the console font) fills everything else;
// - a marker row (index 1) above each line of glyphs: each run of marker pixels spans one
//   glyph's columns, runs are separated by at least one background pixel;
// - the glyphs of the codes 33..255 in Windows-1252 order (223 glyphs; the codes the code page
//   leaves undefined get an empty glyph of a space's width), left to right, line after line;
// - a closing marker row under the last line.
// No glyph pixel uses the marker index. Glyph baselines are placed so that, after the loader's
// per-range vertical offsets, every glyph of a font stands on one baseline.
//
// Blended fonts store coverage: index = coverage (0 background, 2..255 ink) with a grey-ramp
// palette (index i is grey i, index 0 black). The console font is not blended: monochrome
// glyphs in one ink index on background 255.
#pragma once

#include <string>

#include "sample/samplefiles.h"

// Adds the six bitmaps and their palettes. fontFolder holds the DejaVu fonts. With report
// set, one line per font (size, lines, rows used) goes to standard output.
void addFontBitmaps(SampleFiles& files, const std::string& fontFolder, bool report);
