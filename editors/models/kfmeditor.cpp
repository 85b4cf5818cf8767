// kfmeditor.cpp - the keyframed model editor's loop: each pass draws the model with its menu,
// presents, steers the view (or moves the model) by the held keys, and runs the command of a
// typed character.
#include "editors/models/kfmeditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editors/models/kfmeditorstate.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "raster/backend.h"
#include "raster/capture.h"
#include "raster/keyboardclear.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "scene/floatmath.h"
#include "scene/models/keyframedmanager.h"
#include "scene/models/keyframedmodel.h"
#include "sets/set.h"
#include "ui/edtools.h"

// Shows one keyframed model in a loop and lets held keys, pressed keys and typed characters change
// the view or the model. The view lives in SKfmEditorState, made afresh for each visit, while
// gKfmEditorSession lasts between visits. Each pass draws from the state the previous pass left,
// then presents, then reads input, so a change shows one pass later. Code here edits the model
// itself through moveModel; typed commands go through runKfmEditorCommand, which shares the same
// state and may replace the model's contents.
SKfmEditorSession gKfmEditorSession;

namespace {

constexpr float PI = 3.1415926535f;
// A quarter turn in radians: the camera may look straight up or down but does not tip over
// backwards.
constexpr float PITCH_LIMIT = 1.57079632675f;
constexpr int BACKGROUND_COLOUR = 248;
constexpr int CROSS_COLOUR = 3;
constexpr float CROSS_SIZE = 4.0f;
constexpr int FOV_MIN = 1;
constexpr int FOV_MAX = 40;
// The fixed light of the model view: its direction and ambient (16.16).
constexpr int32_t VIEWER_LIGHT_DIRECTION[3] = {-18500, -18500, 18500};
constexpr int32_t VIEWER_LIGHT_AMBIENT = 32000;
constexpr int LEAVE_WIDTH = 640, LEAVE_HEIGHT = 480, EDITOR_BITS = 32;
constexpr int ESCAPE = 27;

// Key codes (scan codes under the key-code mask 127).
enum EKfmKey {
    eKeyMinus = 12,
    eKeyEquals = 13,
    eKeyQ = 16,
    eKeyA = 30,
    eKeyShift = 42,
    eKeyComma = 51,
    eKeyPeriod = 52,
    eKeyAlt = 56,
    eKeyF1 = 59,
    eKeyF4 = 62,
    eKeyUp = 72,
    eKeyPadMinus = 74,
    eKeyLeft = 75,
    eKeyPad5 = 76,
    eKeyRight = 77,
    eKeyPadPlus = 78,
    eKeyDown = 80,
    eKeyPadIns = 82,
    eKeyPadDel = 83
};

const char* onOff(bool on, const char* yes, const char* no) { return on ? yes : no; }

// The menu: its lines at x = 0 and these y positions.
void drawMenu(const CKeyFramedModel& model, const SKfmEditorState& state) {
    // Lines counted from h stay at the bottom edge at any resolution, the others hang from the
    // top: with h = 480 the frame line is at y = 425.
    const int h = gScreen.height;
    printAt(0, h - 55, "Frame: %d of %d", int(state.frame), model.frameCount);
    // Rows are 11 pixels apart. The gaps at 198, 319 and 330 are filled below by the lines whose
    // text depends on the state or the model.
    static const struct {
        int y;
        const char* text;
    } LINES[] = {{0, "Grimholt(R) Keyframed Model Editor(TM)"},
                 {22, "1.  Load model"},
                 {33, "2.  Save model"},
                 {55, "3.  Import .S3D"},
                 {77, "4.  Get model and textures from network"},
                 {88, "5.  Put model and textures to network"},
                 {110, "6.  Grebix"},
                 {121, "7.  Reduce"},
                 {132, "8.  Remove Null/duplicate faces."},
                 {143, "9.  Export S3D."},
                 {165, "R.  Recenter bias"},
                 {176, "G.  Ground bias"},
                 {187, "B.  Bias model using manual value"},
                 {209, "S.  Scale"},
                 {231, "X.  Reorient model"},
                 {242, "C.  Reorient to put model on course"},
                 {264, "F1. Hide menu"},
                 {286, "D.  Zandrel(TM) Shape Editor"},
                 {308, "Model options:"}};
    for (const auto& line : LINES) drawStringAt(0, line.y, line.text);
    printAt(0, 198, "I.  Interactive bias is now %s",
            onOff(state.interactiveBias, "ACTIVE", "INACTIVE"));
    printAt(0, 319, "E.  Exact collision (currently %s)",
            onOff(model.collisionTriangles != nullptr, "ENABLED", "DISABLED"));
    printAt(0, 330, "T.  Transparent pixel (currently %s)",
            onOff(model.transparentPixelFlag != 0, "ENABLED", "DISABLED"));
    printAt(0, h - 44, "Vertex count: %d", model.vertexCount);
    printAt(0, h - 33, "Poly count: %d", model.polyCount);
    printAt(0, h - 22, "Frame count: %d", model.frameCount);
}

// Each vertex of the frame whose projected point is visible, numbered at its screen position.
void drawVertexNumbers(const CKeyFramedModel& model, int32_t frame) {
    // A null result is caught by the loop's condition, so nothing is numbered then.
    const int32_t* positions = model.getFrameVertices(frame);
    for (int32_t i = 0; i < model.vertexCount && positions; ++i) {
        SVertex48 v{};
        // Three integers per vertex; the index is widened first so that the product cannot
        // overflow 32 bits.
        projectPoint(&v, positions + int64_t(i) * 3);
        if (isOffScreen(v) || !gRenderer->isPointVisible(&v)) continue;
        // Screen positions are 16.16 fixed point: 6553600 >> 16 gives pixel 100.
        printAt(v.screenX >> 16, v.screenY >> 16, "%d", int(i));
    }
}

void drawPass(CKeyFramedModel& model, const SKfmEditorState& state) {
    const int w = gScreen.width, h = gScreen.height;
    fillRect(0, 0, w - 1, h - 1, BACKGROUND_COLOUR);
    // This mode outlasts the pass; keyFramedModelEditor sets it back to 0 after the loop.
    gSet.fixedLightMode = 1;
    for (int i = 0; i < 3; ++i) gSet.fixedLightDirection[i] = VIEWER_LIGHT_DIRECTION[i];
    gSet.fixedLightAmbient = VIEWER_LIGHT_AMBIENT;
    clearZRows();
    // The frame count is tested before the crammed flag, so an empty model gets its own message.
    // The menu follows in all three cases, which keeps the load commands in view.
    if (model.frameCount < 1) {
        drawStringAt(w / 2 - 40, h / 2, "(No model)");
    } else if (!state.crammed) {
        drawStringAt(w / 2 - 40, h / 2, "(Model not crammed)");
    } else {
        const CVector angles(state.pitch, state.heading, state.bank);
        CMatrix rotation;
        rotation.setRotation(angles);
        CVector eye;
        // The offset is turned by the camera's own angles, so the eye circles the origin and
        // panning follows the camera's axes. With all angles and pans at 0 and the home distance,
        // the eye stands at (0, 0, -15).
        rotation.transformVector(eye, CVector(state.panX, state.panY, -state.distance));
        CMorvexRenderer& renderer = *gRenderer;
        // The zoom first: the camera's rotation is scaled by it.
        renderer.setZoom(float(state.fieldOfView));
        renderer.setCameraPosition(eye);
        renderer.setCameraAngles(angles);
        // The model stands at the world's origin, in a frame of its own without a turn.
        const CVector origin(0.0f, 0.0f, 0.0f);
        renderer.translate(origin);
        renderer.pushTransform(origin, nullptr);
        const int32_t frame = int32_t(state.frame);
        model.draw(frame, nullptr, -1);
        if (state.vertexNumbers) drawVertexNumbers(model, frame);
        if (state.interactiveBias) gEdTools->drawCross3D(CROSS_SIZE, CROSS_COLOUR);
        // Undoes the push above, after the numbers and the cross, which are drawn in the model's
        // frame too.
        renderer.popTransform();
    }
    if (state.menuShown) drawMenu(model, state);
}

// Moves every position of every frame by the offset (world units) and recomputes the bounds.
void moveModel(CKeyFramedModel& model, float dx, float dy, float dz) {
    // Positions count 1/256 units, so the offset is rounded to that step: 0.05 becomes 12.8 and
    // then 13. A move below 1/512 unit rounds to 0.
    const int64_t move[3] = {int64_t(std::nearbyint(double(dx) * 256.0)),
                             int64_t(std::nearbyint(double(dy) * 256.0)),
                             int64_t(std::nearbyint(double(dz) * 256.0))};
    // Frames lie one after another with x, y, z interleaved, so one index runs through all of them
    // and i % 3 names the axis.
    const int64_t count = int64_t(model.frameCount) * model.vertexCount * 3;
    for (int64_t i = 0; i < count; ++i) {
        // Added in 64 bits and then clamped, so a far vertex stops at the 32-bit limit instead of
        // wrapping round. A clamped vertex loses its place in the shape, and moving back does not
        // restore it.
        const int64_t moved = model.positions[i] + move[i % 3];
        model.positions[i] = int32_t(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
    }
    model.computeBounds();
}

// The held keys of one pass; true when any of them moved something.
bool heldKeys(CKeyFramedModel& model, SKfmEditorState& s) {
    CKeyboard& keys = *gKeyboard;
    // Scaling by the frame time keeps the speed the same at any frame rate. Alt and Shift together
    // multiply to 0.3.
    float step = gGame->getFrameTime();
    if (keys.isDown(eKeyAlt)) step *= 0.1f;
    if (keys.isDown(eKeyShift)) step *= 3.0f;
    const float turn = step * PI, pan = step * 10.0f;
    bool moved = false;
    // Reads a key and notes that it was down. Two opposite keys cancel each other's motion yet
    // still count as moved; Alt and Shift are read directly and do not count.
    auto held = [&](int code) {
        const bool down = keys.isDown(code) != 0;
        moved = moved || down;
        return down;
    };
    if (held(eKeyPadIns)) s.heading += turn;
    if (held(eKeyPadDel)) s.heading -= turn;
    if (held(eKeyPadMinus)) s.pitch += turn;
    if (held(eKeyPadPlus)) s.pitch -= turn;
    s.pitch = std::clamp(s.pitch, -PITCH_LIMIT, PITCH_LIMIT);
    // The same keys push either the model or the camera. The model moves along its own axes,
    // whatever way the camera is turned.
    if (s.interactiveBias) {
        float dx = 0.0f, dy = 0.0f, dz = 0.0f;
        if (held(eKeyUp)) dz -= pan;
        if (held(eKeyDown)) dz += pan;
        if (held(eKeyLeft)) dx -= pan;
        if (held(eKeyRight)) dx += pan;
        if (held(eKeyA)) dy -= pan;
        if (held(eKeyQ)) dy += pan;
        // Opposite keys add up to 0, which spares the walk over all positions and the new bounds.
        if (dx != 0.0f || dy != 0.0f || dz != 0.0f) moveModel(model, dx, dy, dz);
    } else {
        if (held(eKeyUp)) s.distance -= pan;
        if (held(eKeyDown)) s.distance += pan;
        if (held(eKeyLeft)) s.panX -= pan;
        if (held(eKeyRight)) s.panX += pan;
        if (held(eKeyA)) s.panY -= pan;
        if (held(eKeyQ)) s.panY += pan;
        // Recentres the pan while the camera is being steered. The press of the same key also
        // resets angles and distance in pressedKeys, in both modes.
        if (held(eKeyPad5)) s.panX = s.panY = 0.0f;
    }
    return moved;
}

// The pressed keys of one pass.
void pressedKeys(const CKeyFramedModel& model, SKfmEditorState& s) {
    CKeyboard& keys = *gKeyboard;
    if (keys.wasPressed(eKeyEquals)) s.fieldOfView = std::min(s.fieldOfView + 1, FOV_MAX);
    if (keys.wasPressed(eKeyMinus)) s.fieldOfView = std::max(s.fieldOfView - 1, FOV_MIN);
    if (keys.wasPressed(eKeyF4)) {
        char name[32];
        // Counted up before use, so the first picture of a run is zyr1.pcx and a later visit goes
        // on from the last number.
        std::snprintf(name, sizeof name, "zyr%d.pcx", ++gKfmEditorSession.screenshotCount);
        saveScreenPCX(name);
    }
    if (keys.wasPressed(eKeyPad5)) {
        s.heading = s.pitch = s.bank = 0.0f;
        s.distance = KFM_EDITOR_DISTANCE;
    }
    if (keys.wasPressed(eKeyF1)) s.menuShown = !s.menuShown;
    // Stays 0 for a model without frames, so both keys below leave frame 0.
    const int32_t last = std::max(model.frameCount - 1, 0);
    // Stepping wraps at both ends: with 10 frames, period on frame 9 goes to 0 and comma on frame
    // 0 goes to 9.
    if (keys.wasPressed(eKeyPeriod)) s.frame = int32_t(s.frame) + 1 > last ? 0.0f : s.frame + 1;
    if (keys.wasPressed(eKeyComma)) s.frame = int32_t(s.frame) - 1 < 0 ? float(last) : s.frame - 1;
}

} // namespace

void keyFramedModelEditor(CKeyFramedModel* model) {
    clearKeyboard();
    gGame->startFrameTimer();
    setScreenResolution(gGame->gamePIXX, gGame->gamePIXY, EDITOR_BITS);
    SKfmEditorState state;
    // A model that arrives with polygons counts as crammed and is drawn at once.
    state.crammed = model->polyCount > 0;

    while (!gQuitting) {
        // A command may have loaded a model of fewer frames.
        state.frame = std::clamp(state.frame, 0.0f, float(std::max(model->frameCount - 1, 0)));
        drawPass(*model, state);
        pagePresent();
        gGame->updateFrameTime();
        const bool moved = heldKeys(*model, state);
        pressedKeys(*model, state);
        // Steering keys such as A and Q also type characters. While something is held, waiting
        // messages are taken in and the key queue emptied, so that those characters do not run
        // commands.
        if (moved) {
            pumpMessages();
            flushKeyQueue();
            flushKeyQueue();
        } else if (keyWaiting()) {
            const int key = getKeyUpper();
            // Escape is handled here and does not reach the command table. A refusal to leave goes
            // on with the next pass.
            if (key == ESCAPE) {
                if (mayKfmEditorLeave(*model, state)) break;
                continue;
            }
            runKfmEditorCommand(*model, state, key);
        }
    }
    // The window was closed: unsaved work is asked about before the program ends.
    if (gQuitting) mayKfmEditorLeave(*model, state);

    // After the window was closed this point is reached whatever the answer to the question was,
    // since the loop has already ended.
    setScreenResolution(LEAVE_WIDTH, LEAVE_HEIGHT, EDITOR_BITS);
    // Comes after the last use of the model, which may be one of those freed.
    freeAllKeyFramedModels();
    clearKeyboard();
    gSet.fixedLightMode = 0;
}
