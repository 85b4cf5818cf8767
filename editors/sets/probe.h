// probe.h - the camera coverage probe of the set editor: a stored depth view of every set camera,
// and from them how many cameras see each point of the editor's view, a tint of the frame by
// those counts, and the cameras that see the point under the mouse.
//
// Points are world units x 256; the stored views are 320 x 240, depths by columns. The views
// stay as built until freeCameraDepthViews (moving or adding cameras does not rebuild them).
// Main thread only.
#pragma once

#include <cstdint>

class CMorvexSet;

constexpr int PROBE_WIDTH = 320;
constexpr int PROBE_HEIGHT = 240;
constexpr int PROBE_VIEW_WORDS = 12 + PROBE_WIDTH * PROBE_HEIGHT;
constexpr int32_t PROBE_FAR = 2147483647;      // a depth where nothing was drawn
constexpr int32_t PROBE_EMPTY_DEPTH = 1 << 30; // pixels at or beyond show no geometry

// One block per camera of PROBE_VIEW_WORDS words: the renderer's camera position (three 16.16
// words of world units x 256), its nine rotation entries m0..m8, then the depths, the value of
// column c and row r at 12 + c x 240 + r. Null until built.
extern int32_t* cameraDepthViews;
extern int32_t cameraDepthViewCount;

// Renders every camera's depth view unless they are built or the set has no cameras ("Out of
// memory!" when the blocks cannot be allocated).
void buildCameraDepthViews(CMorvexSet& set);
void freeCameraDepthViews();
// Whether the camera's stored view sees the world point (24.8): inside its view (not on its
// outer pixels) and no more than 255 depth units behind the stored surface.
bool cameraSeesPoint(CMorvexSet& set, const int32_t* point, int32_t camera);
// Per pixel of the renderer camera's view, the number of cameras (but excluded, or -1 for
// none) that see the world point shown there, into coverage (screen width x height bytes).
void buildCameraCoverage(CMorvexSet& set, uint8_t* coverage, int32_t excluded);
// Recolours each pixel of a 32-bit frame seen by n > 0 cameras from blue (1) to red (5 or
// more) at its grey level; other frames are left as they are.
void tintCameraCoverage(CMorvexSet& set, const uint8_t* coverage);
// The cameras (but excluded) that see the point shown at the pixel, in index order, into out
// (room for the set's cameras); returns their number.
int32_t camerasSeeingPixel(CMorvexSet& set, int x, int y, int32_t* out, int32_t excluded);
// The probe's part of an editor pass: the coverage rebuilt when stale (stale is then cleared),
// the tint, the names of the cameras (but excluded) that see the point under the mouse, one
// small-font line each from the fourth line down, and the mouse pointer. Returns whether the
// coverage was rebuilt.
bool drawCameraProbe(CMorvexSet& set, uint8_t* coverage, bool& stale, int32_t excluded);
