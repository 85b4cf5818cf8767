// director.h - the virtual director's tables: one depth thumbnail (CZThumb) per set camera, the
// cameras' last scores, the evaluation's progress, and the save area of the renderer's Z-buffer
// row pointers; with the box overlap test of the director groups.
//
// Depth thumbnails hold the renderer's Z-buffer values (1/z, larger is nearer, 0 where nothing
// was drawn). Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/vecmath.h"
#include "sets/set.h"

class CMorvexActor;

constexpr int ZTHUMB_WIDTH = 64;
constexpr int ZTHUMB_HEIGHT = 48;
constexpr float NOT_IN_HERO_GROUP = -99999.9f; // the score of a camera outside the hero's group

// One face of the hero box: four corner indices (corner i has x at the maximum when bit 0 is
// set, y when bit 1, z when bit 2), the axis normal and the plane distance (normal . first
// corner, filled per evaluation).
struct SBoxFace {
    int32_t corner[4];
    int32_t normal[3]; // +-65535 on one axis
    int32_t distance;
};
// The six faces: -x, +x, -y, +y, -z, +z.
extern SBoxFace gHeroBoxFaces[6];

class CZThumb {
public:
    CZThumb() = default;
    ~CZThumb();
    CZThumb(const CZThumb&) = delete;
    CZThumb& operator=(const CZThumb&) = delete;

    // Releases the old image, stores the fields and allocates width x height values ("Out of
    // memory" when that fails); reads them (little-endian int32, rows top first) from the file,
    // or renders the set's scene from the position and angles when file is null.
    void build(const CVector& position, const CVector& angles, int32_t width, int32_t height,
               float projectionScale, std::FILE* file);
    // Writes the width x height values (little-endian int32).
    void write(std::FILE* file) const;
    // Frees the image; width and height become 0.
    void release();
    // The hero box's pixels not hidden in the image, weighted down for corners outside the view:
    // corners are the box's eight corners (24.8, the hero's frame), faces the face table.
    float measureVisibility(CMorvexActor* hero, const int32_t (*corners)[3],
                            const SBoxFace* faces);
    // The renderer draws into a window of the image's size from the thumbnail's camera /
    // everything back.
    void beginView();
    void endView();
    // The renderer's Z-buffer rows point into the image.
    void useAsZBuffer();
    // Debug: the image (its border left out) as grey levels at a screen position, when the
    // whole image fits.
    void drawDepth(int x, int y) const;

    int32_t width = 0;
    int32_t height = 0;
    CVector position{0.0f, 0.0f, 0.0f};
    CVector angles{0.0f, 0.0f, 0.0f};
    float projectionScale = 1.0f;
    int32_t* depth = nullptr; // width x height, owned

private:
    int32_t mSavedWidth = 0, mSavedHeight = 0;
};

// The director's tables.
extern CZThumb gZThumbs[MAX_SET_CAMERAS];
extern float gDirectorScores[MAX_SET_CAMERAS];
extern int32_t gNextCamera;      // the next camera to score
extern int32_t gHeroOutsideFlag; // 1 when the last evaluation found the hero in no box

// Saves / restores the first rows of the renderer's Z-buffer row pointers. Fatal
// "saveZBufferTable - already saved!" for a second save, "saveZBufferTable - not saved!" for a
// restore without one.
void saveZBufferTable(int32_t rows);
void restoreZBufferTable(int32_t rows);

// 1 when a corner of box a lies in box b (inclusive) or an edge of a crosses b.
int directorBoxesOverlap(const CMorvexSet::SVDBox& a, const CMorvexSet::SVDBox& b);
