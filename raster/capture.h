// capture.h - saving the current screen to a file: an 8 bpp screen as a PCX image with its
// palette, a 16 or 32 bpp screen as a headerless .RAW file of 24-bit (red, green, blue) triples.
//
// Paths are program paths used as given (no data folder). Each file is written to a temporary
// file beside it ("<path>.tmp") and renamed over the target once complete, so a failed capture
// never leaves a partial image under the target name. Every failure is fatal. Main thread only;
// capture between frames.
#pragma once

// At 16 or 32 bits per pixel forwards to saveScreenRaw16 / saveScreenRaw32; otherwise writes
// the PCX file: 128-byte header, run-length rows (every pixel literal, pixels of 192 or more
// preceded by 193), the marker 12 and the 768-byte screen palette. A 640x240 screen is written
// with every row twice (640x480). Fatal: "Cannot write .PCX".
void saveScreenPCX(const char* path);
// path with its extension replaced by ".RAW": width x height triples of the 16-bit screen, each
// channel ((p >> shift) x divisor) & 255. Fatal: "saveScreenRaw16 - No ext found",
// "saveScreenRaw16 - Unable to open output".
void saveScreenRaw16(const char* path);
// The same for a 32-bit screen ("saveScreenRaw32 - ..." texts).
void saveScreenRaw32(const char* path);
