// fog.h - the backdrops' fog: a 16 x 16 x 16 noise volume that drifts with the set's fog
// velocity, the fog density integrated along each light-buffer pixel's ray as 16 animation
// frames (one for still fog) stored per camera in its fog file, the current blended fog image,
// and the fog level of objects drawn in front of the backdrop.
//
// Units: positions 24.8; velocity and density x 65536; ceiling 24.8 (0 = none). Fog bytes are
// 0..255 per light-buffer pixel, in rows of 320. The fog colour is three indices looked up in
// the gamma table (scene/composite.h). Main thread only.
//
// Fog file "backdrop\<camera>.fog": 4096 volume bytes; then either the marker "EFS", the light
// size the frames were computed at (width and height, little-endian int32 each) and an LZW
// stream (65536 entries, 6-bit symbols) of frames x 76800 delta bytes (what the writer makes);
// or, in files written before the size was recorded, the marker "EFD" (or "LZW") and the same
// stream, or frames x 76800 fog bytes as they are; with density 0 the volume only. A frame
// holds rows of 320 bytes of which the first width are used, height rows. Delta coding
// per row from R = 0: D = (h >> 2) - R limited to -32..63 (h the pixel, or its difference from
// the previous frame's reconstruction), R += D; the reconstruction is R x 4 (+ the previous
// frame's reconstructed pixel) modulo 256. Fatal reports: "Can't create %s", "Error compressing
// %s", "Not all bytes consumed compressing %s", "Error writing compressed file %s", "Hell froze
// loading %s", "%s too big to fit in decompress buffer", "Error decompressing %s".
#pragma once

#include <cstdint>

#include "raster/scanconvert.h"
#include "scene/fogparams.h"

constexpr int FOG_VOLUME_BYTES = 4096;
constexpr int FOG_FRAME_BYTES = 76800; // 320 x 240
constexpr int FOG_MAX_FRAMES = 16;
constexpr int32_t FOG_MAX_COMPRESSED = 500000; // bytes of a fog file's compressed part
constexpr int32_t FOG_RAY_LIMIT = 16384;       // rayFog's greatest answer
constexpr char FOG_SIZED_MARKER[] = "EFS";     // a compressed file that records its size
constexpr int32_t FOG_SIZE_UNKNOWN = -1;       // frames of a file without a recorded size
// The light size of a 384-line view, to which 320 x 240 frames are squeezed on loading.
constexpr int32_t FOG_SMALL_WIDTH = 256;
constexpr int32_t FOG_SMALL_HEIGHT = 192;

struct SFogVolume {
    uint8_t noise[FOG_VOLUME_BYTES]; // cell (x, y, z) at z x 256 + y x 16 + x
    int32_t offset[3];               // drift, 24.8
    int32_t velocity[3];             // x 65536
    int32_t ceiling;                 // 24.8; 0 = no ceiling
    int32_t density;                 // x 65536; 0 = no fog
};

// The fog images: frames, the current blended image, the animation and whether the image
// changed since the composite last took it.
struct SFogImages {
    uint8_t frames[FOG_MAX_FRAMES][FOG_FRAME_BYTES];
    uint8_t current[FOG_FRAME_BYTES];
    int32_t frameCount; // 16 when any velocity component is non-zero, else 1
    int32_t frame;      // 0..15
    int32_t phase;      // 16.16
    int32_t changed;
    // The light size the frames were computed at: 0 x 0 for clear frames (any size),
    // FOG_SIZE_UNKNOWN for frames of a file that does not record it.
    int32_t width;
    int32_t height;
};

extern SFogVolume gFogVolume;
extern SFogImages gFogImages;
extern int32_t gFogColorIndex[3];
// The fog level the fog stamp span callback writes (an object drawn into the background).
extern int32_t gFogStamp;

// Random cells (the C library generator, x outermost, then y, then z), one smoothing pass in
// place over each cell and its six wrapping neighbours (/ 7), offset cleared.
void makeFogVolume();
// The set's fog record: colour indices (the gamma colour goes to the hardware driver), velocity,
// ceiling and density converted with saturation, the frame count from the velocity.
void setFog(const SFogParams& record);
// The drift of the volume at a frame and phase: each component -(velocity x t >> 16) with
// t = ((frame x 65536 + phase) x 256) >> 16.
void setFogOffset(int32_t frame, int32_t phase);
// Integrated density from `from` toward `to` (24.8) in whole world-unit steps of a ray `length`
// long (24.8): 0..16384.
int32_t rayFog(const int32_t from[3], const int32_t to[3], int32_t length);
// Blends frame and frame + 1 (wrapping at 16) by phase (limited to 0..65535) into the current
// image.
void blendFogFrames(int32_t frame, int32_t phase);
// The composite's step of the animation: phase += frame time x 4; past 65536 the frame steps
// and the volume's offset follows.
void advanceFog();
// The fog colour (gamma entries of the three indices) into the screen's fog colour word.
void setScreenFogColor();
// Span callback of background-drawn objects: writes gFogStamp / 256 into the current image (or
// every frame while the fog is animated) where the span is nearer than the master depth.
void fogStampSpan(int32_t row, SEdge* left, SEdge* right);
// Reads a fog file (a name of the backdrop folder) into the frames and their size. 0 when it
// does not open (the frames are left as they are); stops on a damaged file. A file without fog
// (4096 bytes) gives clear frames also while the set has fog.
int loadFogFile(const char* name);
// True when frames computed at width x height serve a view whose light buffer is lightWidth x
// lightHeight: the same size, or 320 x 240 for 256 x 192 (squeezed on loading).
bool fogSizeServes(int32_t width, int32_t height, int32_t lightWidth, int32_t lightHeight);
