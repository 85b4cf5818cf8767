// backdropfiles.h - the camera editor's files in the folder "backdrop": reading one whole, writing
// one through a temporary file, removing one, and copying backdrop pairs (image and palette)
// from camera to camera in two phases, so that a target that is also a source is read before
// it is overwritten.
//
// Names are camera names (plain names only: any other name reads, writes and removes nothing)
// with the extension given separately (".raw", ".act", ".pvs"). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads backdrop\<name><extension> when it holds at least size bytes: its first size bytes into
// out; false otherwise.
bool readBackdropFile(const char* name, const char* extension, long size,
                      std::vector<uint8_t>& out);
// Writes the bytes as backdrop\<name><extension> through a temporary file: false when it could
// not be created or written (the old file stays).
bool writeBackdropFile(const char* name, const char* extension, const std::vector<uint8_t>& data);
// Removes backdrop\<name><extension> (nothing when it is missing).
void removeBackdropFile(const char* name, const char* extension);

// One camera's backdrop to copy: the image (307,200 bytes) and palette (768 bytes) of from
// become those of to.
struct SBackdropCopy {
    std::string from, to;
};
// Copies every pair: first each source is read and put into a temporary file of its own in the
// folder, then each temporary file is written over its target and removed. Returns the sources
// that could not be read (or copied), each once, in order; their targets are left as they were.
std::vector<std::string> copyBackdrops(const std::vector<SBackdropCopy>& copies);
