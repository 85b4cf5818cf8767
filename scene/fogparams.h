// fogparams.h - the set's fog record and its text form in the set file.
//
// The block, line by line: a label line, "red,green,blue" (palette indices), a label line,
// "vx,vy,vz" (velocity), "ceiling,density", and from set version 26 on "temperature". Numbers
// are read in the "C" locale.
#pragma once

#include <cstdint>
#include <cstdio>

struct SFogParams {
    int32_t colorIndex[3] = {0, 0, 0};      // fog red, green and blue palette indices
    float velocity[3] = {0.0f, 0.0f, 0.0f}; // drift of the noise volume, world units / s
    float ceiling = 0.0f;                   // the taper: no fog above this height; 0 none
    float density = 0.0f;                   // 0 means no fog
    float temperature = 50.0f;              // degrees Fahrenheit; not used by the fog
};

// Reads one fog block from an open text stream. Label lines may be of any length. A set version
// of 25 or below has no temperature line: the temperature becomes 50.0. Returns 1 when the
// whole block was read; 0 when the stream ends or a line does not parse, with the fields of
// that line and of the lines after it left as they were.
int readFogParams(SFogParams& record, std::FILE* file, int setVersion);
// Writes the block (with the temperature line); the caller checks the stream.
void writeFogParams(const SFogParams& record, std::FILE* file);
