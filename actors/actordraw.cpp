// actordraw.cpp - the actors' editor drawing: corner brackets, the tinted box, aim points and
// the help lines.
#include <cstring>

#include "actors/actor.h"
#include "actors/boxfaces.h"
#include "raster/screen.h"
#include "sets/set.h"
#include "ui/edtools.h"

namespace {
// Both help functions return the row they were given plus this step, so a caller stacks lines by
// feeding each result into the next call.
constexpr int HELP_ROW_STEP = 11;
constexpr int32_t TINT_TEXEL = 128; // the tinted box's fixed texture coordinates
} // namespace

// The box is in the actor's own space, so the actor's render transform has to be set while it is
// drawn and taken back afterwards, or later drawing would still be placed relative to this actor.
void CMorvexActor::drawBoundingBox(int colour) {
    CBoundingBox3D box;
    getBoundingBox(box);
    setRenderTransform();
    gEdTools->drawBox3D(box.minimum, box.maximum, colour);
    restoreRenderTransform();
}

// Works in the actor's space like drawBoundingBox, but fills the faces instead of drawing the
// outline. The corners are converted to fixed point and rotated first, and both the rotation and
// the faces must come before the transform is restored.
void CMorvexActor::drawTintedBox(int red, int green, int blue, int32_t alpha) {
    CBoundingBox3D box;
    getBoundingBox(box);
    setRenderTransform();
    int32_t corners[8][3];
    boxCornersFixed(box, corners);
    // The eight corners of three integers each are passed as one flat run of 24 values, hence the
    // pointer to the first element and the count of 8 vertices, not of integers.
    gSet.rotateVerticies(8, &corners[0][0]);
    drawTintedBoxFaces(box, red, green, blue, alpha, TINT_TEXEL);
    restoreRenderTransform();
}

// The box is already in world space, so no render transform is set here; setting the actor's would
// apply its placement a second time. Use drawBoundingBox for the actor's local box.
void CMorvexActor::drawBoxEdges(const CBoundingBox3D& worldBox, int colour) {
    gEdTools->drawBox3D(worldBox.minimum, worldBox.maximum, colour);
}

// Both ends are handed on unchanged as world points, again without the actor's transform.
void CMorvexActor::drawWorldSegment(const CVector& a, const CVector& b) {
    gEdTools->drawTick3D(a, b);
}

void CMorvexActor::drawAimPoints() {
    CHECK_ACTOR(this);
    CVector points[ACTOR_MAX_AIM_POINTS];
    int count = getAimPoints(points);
    // The count comes from getAimPoints, so it is limited to the array's size before the loop
    // reads the points. A count of zero draws nothing.
    if (count > ACTOR_MAX_AIM_POINTS) count = ACTOR_MAX_AIM_POINTS;
    for (int i = 0; i < count; ++i) gEdTools->drawCrossMarkerAt(points[i], 2);
}

// Draws the key at the editor's text column and its explanation an eighth of the screen's width
// further right, so the explanations line up whatever the key's length. On a screen 640 wide the
// offset is 80. The result is the row for the next line: 20 gives 31.
int drawHelpLine(int row, const char* key, const char* text) {
    drawString(key, gEditorTextColumn, row);
    drawString(text, gEditorTextColumn + gScreen.width / 8, row);
    return row + HELP_ROW_STEP;
}

// The one-column form, for text without a key. It advances by the same step as drawHelpLine, so
// the two can be mixed in one chain: starting at row 20, one call of each leads to row 42.
int drawHelpText(int row, const char* text) {
    drawString(text, gEditorTextColumn, row);
    return row + HELP_ROW_STEP;
}
