// boxfaces.cpp - the box's fixed-point corners and face records, and its tinted faces.
#include "actors/boxfaces.h"

#include "raster/pipeline3d.h"
#include "raster/renderer.h"

namespace {
// Corners of each face, wound so that the face is seen from outside.
constexpr int CORNERS_OF_FACE[BOX_FACE_COUNT][4] = {
    {0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6},
};

} // namespace

void boxCornersFixed(const CBoundingBox3D& box, int32_t out[8][3]) {
    for (int n = 0; n < 8; ++n) {
        CVector corner;
        box.getCorner(corner, n).toFixedPoint(out[n]);
    }
}

void boxFaceRecord(const CBoundingBox3D& box, int face, int firstSlot,
                   int32_t out[BOX_FACE_WORDS]) {
    // Faces come in pairs per axis, the even one on the minimum side and the odd one on the
    // maximum.
    const int axis = face / 2;
    const bool maxSide = (face & 1) != 0;
    out[0] = 0;
    out[1] = 4;
    out[2] = out[3] = out[4] = 0;
    out[2 + axis] = maxSide ? 1 : -1;
    const CVector& bound = maxSide ? box.maximum : box.minimum;
    int32_t fixedBound[3];
    bound.toFixedPoint(fixedBound);
    const int32_t d = fixedBound[axis];
    // The sign follows the normal, so normal · point = d holds on the face. For face 2 with
    // minimum y -1.5 the fixed bound is -384, the normal (0, -1, 0) and d 384.
    out[5] = maxSide ? d : -d;
    for (int i = 0; i < 4; ++i) out[6 + i] = firstSlot + CORNERS_OF_FACE[face][i];
}

void drawTintedBoxFaces(const CBoundingBox3D& box, int red, int green, int blue, int32_t alpha,
                        int32_t texel) {
    // Sets only light, texel and fog; the projected positions already in the slots stay as they
    // are.
    for (int n = 0; n < 8; ++n) {
        SVertex48& v = gVertexPool[n];
        // Scales 0..255 to 0..65280.
        v.shade = red * 256;
        v.lightGreen = green * 256;
        v.lightBlue = blue * 256;
        v.u = texel;
        v.v = texel;
        v.fog = alpha;
    }
    for (int face = 0; face < BOX_FACE_COUNT; ++face) {
        int32_t record[BOX_FACE_WORDS];
        // First slot 0 matches the slots filled above, and each record's corner order keeps the
        // face's outward winding.
        boxFaceRecord(box, face, 0, record);
        gRenderer->drawVertexAlphaPoly(record);
    }
}
