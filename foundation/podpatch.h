// podpatch.h - rewriting the bytes of one archive member in place, keeping the archive valid.
#pragma once

#include <cstdint>

// Writes length bytes over the member of the archive (a program path) whose data starts at
// memberOffset and is memberSize bytes long; the recorded size stays. Then the member's CRC in the
// directory ("POD2", "POD3", ".epd") and the whole-file CRC (first version, "POD2", "POD3") are
// recomputed, so the archive still verifies. Returns 1 when written; 0 when nothing was written
// because the data is longer than the member or no member has that offset and size; -1 when the
// archive cannot be opened or written.
int patchPodMember(const char* archivePath, int32_t memberOffset, int32_t memberSize,
                   const void* data, int32_t length);

// storePodCrc (foundation/podfile.h) after the progress report gPodCrcProgress.
int writePodCrc(const char* fileName);

// The whole-file CRC's progress report: writePodCrc calls it with the archive's name before it
// computes the CRC. The file manager fills it with the toolkit's status line "Computing CRC over
// entire pod: %s..." (editors/files/podverify.cpp); null reports nothing. Main thread only.
extern void (*gPodCrcProgress)(const char* fileName);
