// courseview.cpp - the course viewer: a free-fly view (or a ride along the course) over the
// course drawn as lines, a reference lattice or the set, and a keyframed model on the course.
#include "editors/sets/coursemenu.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "raster/backend.h"
#include "raster/keyboardclear.h"
#include "raster/palette.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "scene/models/keyframedmodel.h"
#include "scene/world/raytrace.h"
#include "sets/course.h"
#include "sets/set.h"
#include "skeletal/freeviewer.h"

namespace {

// Scan codes of the viewer's keys.
enum ECourseViewKey {
    eKeyEscape = 1,
    eKeyR = 19,
    eKeyP = 25,
    eKeyS = 31,
    eKeyComma = 51,
    eKeyPeriod = 52
};

constexpr float START_DISTANCE = 100.0f; // the free viewer starts this far back along z
constexpr float FRAMES_PER_SECOND = 20.0f;
// Passed to renderScene as its distance when the set replaces the lattice.
constexpr float SET_FAR_DISTANCE = 100.0f;
// These give 17 points per axis, so 17 x 17 x 17 = 4,913 points are projected for each lattice
// drawn; halving the step costs nearly eight times as much.
constexpr int LATTICE_STEP = 16, LATTICE_EXTENT = 128;
constexpr int32_t DEPTH_PER_GREY = 128; // camera depth (fixed point) per grey level lost
constexpr float AXIS_LENGTH = 3.0f;
constexpr int AXIS_COLOUR = 255;
constexpr int COURSE_COLOUR = 250;

// One pixel at the projected point when it is nearer than the depth there: grey by its depth.
void latticePoint(const int32_t* point) {
    SVertex48 v{};
    projectVertex(&v, point);
    // Must come before the coordinates are used as table indices below.
    if (isOffScreen(v)) return;
    const int x = v.screenX >> 16, y = v.screenY >> 16;
    const SClipWindow& clip = gScreen.clipWindow;
    // The right and bottom edges of the clip window are inclusive, hence > and not >=.
    if (x < clip.left || x > clip.right || y < clip.top || y > clip.bottom) return;
    uint32_t& depth = gScreen.zRowTable[y][x];
    // A larger invZ is nearer, and a tie keeps the pixel already there. The depth is stored as
    // well as tested, so lattice points hide one another whatever order they are drawn in.
    if (uint32_t(v.invZ) <= depth) return;
    depth = uint32_t(v.invZ);
    // A depth of 12,800 loses 100 levels and gives 155; from 32,640 on the result is 0, and the
    // clamp keeps it from going negative.
    const int grey = std::clamp(255 - v.z / DEPTH_PER_GREY, 0, 255);
    uint8_t* row = gScreen.rowTable[y];
    if (gScreen.bitsPerPixel == 32) {
        const uint32_t pixel = packPixel32(grey, grey, grey);
        std::copy_n(reinterpret_cast<const uint8_t*>(&pixel), 4, row + x * 4);
    } else {
        // At other depths the grey level itself serves as the colour value.
        const CColorScope colour(grey);
        putPixel(x, y);
    }
}

// A point every 16 units from -128 to 128 on each axis, and the axes to 3 units, labelled.
void drawLattice() {
    for (int x = -LATTICE_EXTENT; x <= LATTICE_EXTENT; x += LATTICE_STEP)
        for (int y = -LATTICE_EXTENT; y <= LATTICE_EXTENT; y += LATTICE_STEP)
            for (int z = -LATTICE_EXTENT; z <= LATTICE_EXTENT; z += LATTICE_STEP) {
                const int32_t p[3] = {fixedUnitsOf(float(x)), fixedUnitsOf(float(y)),
                                      fixedUnitsOf(float(z))};
                latticePoint(p);
            }
    const int32_t length = fixedUnitsOf(AXIS_LENGTH);
    // Slot 0 is the origin shared by the three axis lines; slots 1 to 3 are their far ends, in the
    // order of LABELS.
    const int32_t ends[4][3] = {{0, 0, 0}, {length, 0, 0}, {0, length, 0}, {0, 0, length}};
    for (int slot = 0; slot < 4; ++slot) transformByMatrix(slot, ends[slot]);
    const CColorScope colour(AXIS_COLOUR);
    static const char* const LABELS[3] = {"x", "y", "z"};
    for (int slot = 1; slot < 4; ++slot) {
        draw3DLineIdx(0, slot);
        const SVertex48& end = gVertexPool[slot];
        if (!isOffScreen(end)) drawStringAt(end.screenX >> 16, end.screenY >> 16, LABELS[slot - 1]);
    }
}

// Lines joining the positions of frames n - 1, 0, 1, ..., n - 1.
void drawCourseLines(const CCourse& course) {
    const int32_t n = course.numFrames;
    // Without this an empty course would read frame -1 below.
    if (n < 1) return;
    const CColorScope colour(COURSE_COLOUR);
    auto place = [&](int slot, int32_t frame) {
        const CVector& p = course.frames[frame].position;
        const int32_t at[3] = {fixedUnitsOf(p.x), fixedUnitsOf(p.y), fixedUnitsOf(p.z)};
        transformByMatrix(slot, at);
    };
    // Two slots alternate so that each new point overwrites the older one and the previous end is
    // reused. For n = 3 the lines are 2-0, 0-1 and 1-2. The closing line is drawn whatever the
    // course's loop flag says.
    int slot = 0;
    place(slot, n - 1);
    for (int32_t i = 0; i < n; ++i) {
        place(1 - slot, i);
        draw3DLineIdx(slot, 1 - slot);
        slot = 1 - slot;
    }
}

// t brought into [0, n).
float wrapTime(float t, int32_t n) {
    const float span = float(n);
    // fmod keeps the sign of t, so for n = 10 a t of -0.5 stays -0.5 and the next line makes it
    // 9.5.
    t = std::fmod(t, span);
    if (t < 0.0f) t += span;
    // A tiny negative t plus span can round to span itself, which is outside the range. Written as
    // a negated comparison, the test also turns a NaN into 0.
    if (!(t < span)) t = 0.0f;
    return t;
}

} // namespace

// Each pass samples the course at t, draws, presents, and only then reads the keys, so a key takes
// effect in the next picture. The course itself is not edited.
void viewCourse(CCourse* course, CKeyFramedModel* model) {
    if (course->numFrames < 1) return;
    CFreeViewer viewer;
    viewer.z = -START_DISTANCE;
    float t = 0.0f;
    bool paused = false, riding = false, showSet = false;
    gSet.lightingOverride = 1;
    clearKeyboard();
    gGame->startFrameTimer();
    CMorvexRenderer& renderer = *gRenderer;
    while (!gQuitting) {
        // Wrapping at the top covers both the steps and the timed advance made at the end of the
        // last pass: stepping back from 0 in a 10-frame course lands on 9.
        t = wrapTime(t, course->numFrames);
        CVector position, angles;
        course->getPosition(t, position, angles);

        // The frame.
        clearFrameBuffer();
        // The lattice points test against these depths, so stale values from the last picture
        // would hide them.
        clearZRows();
        renderer.setZoom(viewer.viewAngle);
        if (riding) {
            renderer.setCameraPosition(position);
            renderer.setCameraAngles(angles);
        } else {
            renderer.setCameraPosition(CVector(viewer.x, viewer.y, viewer.z));
            renderer.setCameraAngles(CVector(viewer.pitch, viewer.heading, viewer.roll));
        }
        renderer.translate(CVector(0.0f, 0.0f, 0.0f));
        if (showSet) {
            gRaytrace.drawMode = 1;
            gSet.renderScene(SET_FAR_DISTANCE, 0);
        } else {
            drawLattice();
        }
        // The course lines are in world coordinates, so the translation is set to zero again after
        // the scene or lattice.
        renderer.translate(CVector(0.0f, 0.0f, 0.0f));
        drawCourseLines(*course);
        // Not drawn while riding, because the camera then sits at the model's own position.
        // Drawing animation frame 0 needs at least one frame.
        if (!riding && model && model->frameCount > 0) {
            renderer.translate(position);
            renderer.pushTransform(angles, nullptr);
            model->draw(0, nullptr, -1);
            renderer.popTransform();
        }
        // Angles print as pitch, bank, heading, the order in which the menu's rotate item asks for
        // them.
        printAt(0, 0, "t=%7.3f, Pos: %7.2f,%7.2f,%7.2f, PBH: %7.4f %7.4f %7.4f", double(t),
                double(position.x), double(position.y), double(position.z), double(angles.x),
                double(angles.z), double(angles.y));
        pagePresent();
        gGame->updateFrameTime();

        // The keys.
        CKeyboard& keys = *gKeyboard;
        if (keys.wasPressed(eKeyEscape)) break;
        if (keys.wasPressed(eKeyP)) paused = !paused;
        if (keys.wasPressed(eKeyR)) riding = !riding;
        if (keys.wasPressed(eKeyS)) {
            showSet = !showSet;
            // The drawing code above only ever sets the mode to 1, so hiding the set has to put it
            // back to 0 here.
            gRaytrace.drawMode = showSet ? 1 : 0;
        }
        if (keys.wasPressed(eKeyPeriod)) t += 1.0f;
        if (keys.wasPressed(eKeyComma)) t -= 1.0f;
        // Scaled by the frame time, so speed does not depend on the display rate: a picture
        // lasting 0.05 s advances t by one frame.
        if (!paused) t += FRAMES_PER_SECOND * gGame->getFrameTime();
        // The free viewer stands still during a ride, so ending the ride returns to the view it
        // began from.
        if (!riding) viewer.update();
    }
    // Both ways out of the loop, Escape and gQuitting, pass through here.
    gSet.lightingOverride = 0;
    gRaytrace.drawMode = 0;
    clearKeyboard();
}
