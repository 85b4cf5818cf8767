// boxfaces.h - a box's eight corners in the renderer's fixed point and its six faces as the
// renderer's index-polygon records over the eight vertex-pool slots the corners were projected
// into: what the box drawing and the actors' tinted editor box share.
//
// Corners are numbered by three bits: bit 0 takes the maximum x, bit 1 the maximum y, bit 2 the
// maximum z (corner 0 the minimum corner, 7 the maximum corner). The corner and face functions
// are thread-safe (no state); drawTintedBoxFaces draws through the renderer (main thread).
#pragma once

#include <cstdint>

#include "actors/boundingbox.h"

constexpr int BOX_FACE_COUNT = 6;
constexpr int BOX_FACE_WORDS = 10; // type, corner count 4, plane (a, b, c, d), four pool slots

// The eight corners as 24.8 points (world units x 256, to the nearest integer).
void boxCornersFixed(const CBoundingBox3D& box, int32_t out[8][3]);
// Face f (0 min x, 1 max x, 2 min y, 3 max y, 4 min z, 5 max z) with its integer plane: the
// normal's components -1, 0 or 1 and the distance the negated minimum or the maximum on that
// axis in 24.8; the pool slots are firstSlot + the corner numbers.
void boxFaceRecord(const CBoundingBox3D& box, int face, int firstSlot, int32_t out[BOX_FACE_WORDS]);

// Draws the box's six faces as translucent polygons over vertex-pool slots 0..7, which must hold
// its corners already projected (boxCornersFixed, then the set's rotation): each corner is lit
// red, green, blue (0..255 each), takes the texel (texel, texel) of the selected texture and
// carries alpha (0 clear .. 65535 opaque) in its fog word.
void drawTintedBoxFaces(const CBoundingBox3D& box, int red, int green, int blue, int32_t alpha,
                        int32_t texel);
