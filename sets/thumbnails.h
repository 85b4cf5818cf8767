// thumbnails.h - the set's picture thumbnails: 250 slots of 64 x 48 small copies of the cameras'
// backdrops (.thm files in the data folder), the list of backdrops a build could not open, and
// the picker through which editors choose a camera by its picture.
//
// Pixels are uint32 red | green << 8 | blue << 16. Main thread only.
#pragma once

#include <cstdint>

#include "sets/set.h"

class CPickList;

constexpr int THUMB_WIDTH = 64;
constexpr int THUMB_HEIGHT = 48;
constexpr int THUMB_SLOTS = 250;
constexpr long THM_FILE_BYTES = long(THUMB_SLOTS) * THUMB_WIDTH * THUMB_HEIGHT * 4; // 3,072,000
constexpr long ZTH_CAMERA_BYTES = long(THUMB_WIDTH) * THUMB_HEIGHT * 4;             // 12,288
constexpr uint32_t THUMB_MAGENTA = 0xFF00FF;

extern uint32_t gThumbnails[THUMB_SLOTS][THUMB_HEIGHT * THUMB_WIDTH];
// The names of the backdrops the last build could not open (built before the program starts).
extern CPickList gMissingBackdrops;

// Fills slot from backdrop\<name>.raw (else art\<name>.raw) with its palette <name>.act from the
// same folder, sampled by nearest pixel. A slot above 249 stops with "Too many thumbs!", a
// missing palette with "Can't open %s"; a missing backdrop is listed and an image of an unknown
// size shows "Can't figure out image dimensions for %s"; both leave the slot magenta.
void loadThumbnailPicture(const char* name, int32_t slot);
// Draws the cameras' pictures above a scroll bar along the bottom of the screen (a screen of at
// least 480 lines) with a frame in colour 1 for the current camera, 2 for a marked one (marks:
// one flag per camera, or null), 0 otherwise; the camera under the mouse is named. Returns the
// camera clicked (the press is consumed), else -1.
int32_t pickCameraFromThumbnails(CMorvexSet& set, const int32_t* marks);
// The thumbnail file name of a world geometry: its name up to its first full stop, then the
// extension (".thm", ".zth"), into out (size bytes).
void thumbnailFileName(const char* geometry, const char* extension, char* out, int size);
