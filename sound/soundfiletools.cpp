// soundfiletools.cpp - the sound file tools of the file manager (not built yet).
#include "sound/soundfiletools.h"

#include "foundation/standin.h"

// STAND-IN: the sound diagnostics' mp3 length tool replaces this.
void storeMp3LengthInSfx(const char*) { noteStandIn("storeMp3LengthInSfx"); }

// STAND-IN: the sound diagnostics' orphaned-file check replaces this.
void findOrphanedSfxFiles() { noteStandIn("findOrphanedSfxFiles"); }
