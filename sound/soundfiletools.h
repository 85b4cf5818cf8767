// soundfiletools.h - the sound system's tools for its files that the editors run: a test play of
// one sample, the check of the sound folder (the file manager's "Test sound files") and the
// stored length of an MP3 in its ".sfx" definition (the file manager's sound-length command).
//
// Main thread only; each tool opens the editor toolkit's windows and boxes where it reports.
// Decoding errors stay fatal, as the MPEG decoder gives them (sound/mp3decoder.h).
#pragma once

#include <cstdint>

// Plays the file `name` of the sound folder once, ten times faster than normal, from (0, 0, 20)
// with the listener placed at the origin with the standard axes, and waits for it. Null when it
// played to its end or its position wrapped (a looping sample); otherwise the reason:
// "Can't get sample info for %s", "Sample %s has unknown or invalid length", "Error playing %s"
// (no sound could be started: output inactive, the channel disabled, no sample) or "Canceled"
// (Escape held while it played). The wait ends when the sound has been heard: under software
// mixing the mixer runs ahead of the device by the output's ring, so after the mixer's end the
// wait goes on for the maximum software latency and the host's buffer (0.1 s). A sound still
// playing when the wait ends is killed. The text lives in one buffer of 512 characters that the
// next call overwrites.
const char* testPlaySample(const char* name);

// The check of the sound folder (archives first, then the disk), listing what it finds: ".sfx"
// files without a sound ("Orphaned sfx file %s"); then, with sound output started (else the error
// box "Can't start sound output to test sounds" and the end), under the progress windows
// "Testing MP3 files..." and "Testing WAV files...", MP3 files whose information cannot be read
// ("Can't get file info for %s"), found also as WAV ("%s found in both wav and mp3 format"),
// without a ".sfx" ("No sfx file for %s") or newer than it ("%s older than %s"), and every file
// that does not play (testPlaySample's text). Each list stops early while Escape is held. Output
// is stopped at the end; the findings are shown in the pick list "Possible sound file problems",
// or the box "No sound file problems found". Without any .sfx, .mp3 or .wav file in the sound
// folder (or without the folder) nothing is checked and the box says so.
void findOrphanedSfxFiles();

// Decodes the whole MP3 at `path` (a program path, archives first), counts its sample frames and
// writes them as the line "length = N" of the ".sfx" file of the same folder and name: in place of
// the line that sets the length (after its comment is cut and it is trimmed, it starts with
// "lengt", ignoring case) or appended; every other line stays (CRLF line ends become LF). A file
// without a frame header, or without a frame, gets no length line; it is reported through the
// sound error report. Fatal: a missing, empty or unreadable MP3 ("Can't open %s"), a decoder that
// cannot be allocated ("Out of memory!"), the decoder's own failures (a Layer II stream, a
// damaged frame), and the definition's failures below.
void storeMp3LengthInSfx(const char* path);

// Steps 3 to 5 of storeMp3LengthInSfx: sets the length line of the definition file `sfxPath` (a
// program path on the disk) to `frames`. The file is read as lines of at most 299 characters (a
// longer line is kept as several) and written back through a temporary file renamed over it, so
// that a failed write never loses it. A line holding a NUL byte is reported through the sound
// error report with its line number and written back byte for byte (only its text before the
// NUL, which is all the definition reader sees, can make it the length line). Fatal: a second length line ("Multiple 'length' statements
// found in %s", the file untouched), a file that exists but cannot be read ("Can't open %s"), and
// a file that cannot be written ("Can't create %s", the old file kept).
void setSfxLengthLine(const char* sfxPath, int32_t frames);
