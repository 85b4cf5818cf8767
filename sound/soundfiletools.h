// soundfiletools.h - the sound system's tools for its files that the file manager runs: the
// stored length of an mp3 in its .sfx file and the check for orphaned effect files.
//
// STAND-IN: the sound diagnostics and sound file tools replace both functions; until then each
// does nothing and leaves its note for the caller (foundation/standin.h). Main thread only.
#pragma once

// Decodes the whole mp3 at path, counts its sample frames and writes the length as the "length"
// entry of the .sfx file of the same folder and name.
void storeMp3LengthInSfx(const char* path);
// The file manager's sound test: lists .sfx files of the sound folder without a .wav or .mp3,
// files found in both formats, mp3 files without or newer than their .sfx, and files whose
// information cannot be read.
void findOrphanedSfxFiles();
