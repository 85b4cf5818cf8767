// samplefile.h - the readers of a sample's files: the WAV header and the two side files, the
// ".sfx" definition (distances, an MP3's length, a loop mark) and the ".klp" loop marker.
//
// Side files share the sample's name in the sound folder. A ".klp" file that exists and is not
// empty makes the sample loop (its content is not read). A ".sfx" file is text, one statement a
// line ("refDist =", "minDist =", "maxDist =", "maxVol =" with a number, "length =" with a
// whole number of frames, or "loop"), "//" starts a comment; distances are world units, maxVol
// the largest gain. Errors in a definition are fatal with texts naming the file and line; WAV
// header failures are soft. Called under the sound lock.
#pragma once

#include <cstdint>
#include <cstdio>

struct SampleInfo;

constexpr int SFX_LINE_PIECE = 300; // definition lines are read in pieces of at most 299 characters

// Applies the marker and the definition to the sample, whose name and length must be set:
// first one region over the current length that plays once, with the default distances.
void readSfxDefinition(SampleInfo& sample);
// Cuts a "//" comment and the white space around what remains, in place; returns line.
char* trimSfxLine(char* line);
// Reads the RIFF/WAVE header of `file`, whose RIFF data starts at `offset` (the position just
// after opening; an archive member starts at 0): bits (from the byte rate), channels, rate (its
// low 16 bits) and length of the sample. On success 1, with offset moved to the first frame. On
// failure 0 after closing the file itself (the caller drops its handle): a refused header is
// reported as "WAV file is invalid: %s\n".
int readWavHeader(std::FILE* file, int32_t& offset, SampleInfo& sample);
