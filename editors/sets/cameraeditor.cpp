// cameraeditor.cpp - the camera editor: its menu, moving a camera over the live view with its
// old backdrop and the coverage probe, deleting, cloning and renaming cameras, merging .lc
// files and recomputing the PVS lists.
#include "editors/sets/cameraeditor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editors/sets/backdropfiles.h"
#include "editors/sets/probe.h"
#include "editors/sets/s3dtext.h"
#include "editors/sets/savesetdialog.h"
#include "editors/sets/unsavedset.h"
#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/readstop.h"
#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "raster/backend.h"
#include "raster/keyboardclear.h"
#include "raster/palette.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "scene/camera.h"
#include "scene/world/raytrace.h"
#include "sets/set.h"
#include "sets/thumbnails.h"
#include "skeletal/freeviewer.h"
#include "ui/edkeys.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

namespace {

// ESCAPE is compared with the character codes that getKeyUpper returns in the menu. The live view
// in editCamera checks its Escape through the key state eScanEscape instead.
constexpr int ESCAPE = 27;
constexpr int ROW = SMALL_FONT_LINE;
constexpr int LIST_TOP = 22;
// Longest names the prompts accept, without the closing zero. The base name is kept to 5 because
// the rename functions append the camera number to it.
constexpr int NEW_NAME_CHARS = 8, CLONE_NAME_CHARS = 31, BASE_NAME_CHARS = 5;
constexpr int FULL_VIEW_HEIGHT = 480, HALF_VIEW_HEIGHT = 240;
constexpr float FAR_DISTANCE = 9999.9f;
constexpr float RADIANS_TO_DEGREES = 57.29577951f;
// Limit on the length of both the position difference and the angle difference when mergeBackdrops
// matches cameras. An offset of 0.05 on all three axes has length 0.087 and matches; 0.06 on each
// gives 0.104 and does not.
constexpr float MERGE2_TOLERANCE = 0.1f;
constexpr float BACKDROP_LENS_FACTOR = 18.0f; // 18 / lens: tan of half the horizontal view

// The camera's fields but its PVS list from another record.
void copyCameraFields(C3DSCamera& to, const C3DSCamera& from) {
    // The PVS list is left out because it is a pointer that releasePVS gives up per camera: copied
    // here, two cameras would hold the same list. deleteCamera moves it by hand instead. A field
    // added to C3DSCamera must be added here too, or deleting, cloning and merging lose it.
    std::memcpy(to.name, from.name, sizeof to.name);
    to.pos = from.pos;
    to.orient = from.orient;
    to.vmat = from.vmat;
    to.panning = from.panning;
    to.fov = from.fov;
    to.ambient = from.ambient;
    to.tag = from.tag;
    to.useSetDefaults = from.useSetDefaults;
    to.fog = from.fog;
    to.reverbPreset = from.reverbPreset;
    to.boxMin = from.boxMin;
    to.boxMax = from.boxMax;
    to.directorGroup = from.directorGroup;
    to.directorEnabled = from.directorEnabled;
}

// True when name can name a camera: a plain name that the set file carries whole; otherwise
// an error box says why.
bool acceptCameraName(const char* name) {
    if (isPlainName(name) && isCameraName(name)) return true;
    gEdTools->error("\"%s\" can't name a camera: one word, without blanks, quotes, \\, / or :",
                    name);
    return false;
}

// The one-line prompt on a cleared frame: the answer, "" when cancelled or not a camera's name
// (an error box said so).
std::string promptName(const char* prompt, int maxLength) {
    char buffer[64] = "";
    clearFrameBuffer();
    // 13 is the code of Enter, so any other way of ending the prompt counts as cancelled. Callers
    // treat the empty string as "do nothing", which is why a refused name comes back empty as
    // well.
    if (promptString(buffer, maxLength, 0, 0, prompt) != 13 || buffer[0] == 0) return "";
    return acceptCameraName(buffer) ? buffer : "";
}

// A pick list of the set's cameras: the chosen one, or -1.
int32_t pickCamera(const CMorvexSet& set, const char* title) {
    CPickList list;
    // Names go in by camera index without gaps, so the row that run returns can be used directly
    // as an index into set.cameras.
    for (int32_t i = 0; i < set.cameraCount; ++i) list.add(set.cameras[i].name);
    return list.run(title, 0, 0);
}

// Lists names that could not be handled (nothing when there are none).
void listSkipped(const std::vector<std::string>& names, const char* title) {
    if (names.empty()) return;
    CPickList list;
    for (const std::string& n : names) list.add(n.c_str());
    list.run(title, 0, 0);
}

// --- The old backdrop of a camera being moved -------------------------------------------------

struct SOldBackdrop {
    // Doubles as the flag for "a backdrop is loaded": editCamera tests it for empty before
    // drawing, so it must stay empty unless the colours are filled in as well.
    std::vector<uint8_t> pixels; // 640 x 480 indices; empty when none was loaded
    uint32_t colour[256] = {};
    int32_t brightness[256] = {};
};

void loadOldBackdrop(const char* name, SOldBackdrop& old) {
    std::vector<uint8_t> pixels, palette;
    // Both files must read before anything in old changes. A camera that has no backdrop yet, such
    // as one just added, simply leaves old.pixels empty.
    if (!readBackdropFile(name, ".raw", BACKDROP_IMAGE_BYTES, pixels) ||
        !readBackdropFile(name, ".act", BACKDROP_PALETTE_BYTES, palette))
        return;
    for (int i = 0; i < 256; ++i) {
        const int r = palette[size_t(i) * 3], g = palette[size_t(i) * 3 + 1],
                  b = palette[size_t(i) * 3 + 2];
        // On a 32 bit screen the word is already in the screen's own layout and can be copied
        // straight in. Otherwise it is plain red, green, blue from the high byte down, which
        // putBackdropPixel takes apart again for 16 bit.
        old.colour[i] =
            gScreen.bitsPerPixel == 32 ? packPixel32(r, g, b) : uint32_t(r << 16 | g << 8 | b);
        old.brightness[i] = r + g + b / 3;
    }
    // Moved in last, after the tables are complete, since non-empty pixels mean that the whole
    // backdrop can be drawn.
    old.pixels = std::move(pixels);
}

// One pixel of the old backdrop in the screen's depth.
void putBackdropPixel(int x, int y, uint32_t word, int grey) {
    // grey matters at 16 bit alone: 0 or more is used for all three channels, while -1 means take
    // them from word. Difference mode needs this because its word is packed for a 32 bit screen
    // and cannot be split by fixed shifts. Other depths draw nothing.
    uint8_t* row = gScreen.rowTable[y];
    if (gScreen.bitsPerPixel == 32) {
        std::memcpy(row + x * 4, &word, 4);
    } else if (gScreen.bitsPerPixel == 16) {
        const uint16_t pixel =
            grey >= 0 ? packPixel16(grey, grey, grey)
                      : packPixel16(int(word >> 16 & 255), int(word >> 8 & 255), int(word & 255));
        std::memcpy(row + x * 2, &pixel, 2);
    }
}

// The old backdrop over the whole 640 x 480 screen: its colours, or in difference mode the
// grey (b - a) / 2 + 128 of each pixel's brightness b and its left neighbour's a.
void drawOldBackdrop(const SOldBackdrop& old, bool difference) {
    // The loops below write a fixed 640 x 480 pixels through the row table, so a smaller screen
    // would be overrun. The check is reached when a loaded backdrop is to be shown, not on
    // entering the camera editor.
    if (gScreen.width != BACKDROP_WIDTH || gScreen.height != BACKDROP_HEIGHT)
        GTFO("Screen must be 640x480!");
    for (int y = 0; y < BACKDROP_HEIGHT; ++y) {
        const uint8_t* src = old.pixels.data() + size_t(y) * BACKDROP_WIDTH;
        // Each row starts against a left neighbour of 0, so its first grey depends on that pixel's
        // brightness alone.
        int32_t left = 0;
        for (int x = 0; x < BACKDROP_WIDTH; ++x) {
            const int32_t b = old.brightness[src[x]];
            if (difference) {
                // Equal neighbours give the middle grey 128 and edges stand out from it:
                // brightness 100 after 60 gives 40 / 2 + 128 = 148, and 60 after 100 gives 108.
                // The clamp keeps strong edges within a byte.
                const int grey = std::clamp((b - left) / 2 + 128, 0, 255);
                putBackdropPixel(x, y, packPixel32(grey, grey, grey), grey);
            } else {
                putBackdropPixel(x, y, old.colour[src[x]], -1);
            }
            left = b;
        }
    }
}

void showHotKeys() {
    // The pick list serves as a help box: the result of run is dropped, so choosing a row does not
    // carry out its key.
    CPickList list;
    list.add("W\tToggle full screen mode");
    list.add("S\tToggle strobe mode");
    list.add("O\tHold to show original background");
    list.add("F\tEnter fov value manually");
    list.add("D\tToggle original background 'difference' mode");
    list.run("Camera editor hot keys", 0, 0);
}

// The viewer's seven values, to notice a move.
struct SViewerValues {
    // Seven floats without padding, so they can be compared as raw bytes. That is stricter than
    // comparing numbers, as 0.0 and -0.0 differ, but a false "moved" merely marks the probe stale
    // once more.
    float v[7];
    explicit SViewerValues(const CFreeViewer& viewer)
        : v{viewer.x,       viewer.y,    viewer.z,        viewer.pitch,
            viewer.heading, viewer.roll, viewer.viewAngle} {}
    bool operator!=(const SViewerValues& o) const { return std::memcmp(v, o.v, sizeof v) != 0; }
};

// The live view from the viewer through the renderer camera.
void drawLiveView(CMorvexSet& set, const CFreeViewer& viewer, bool probe) {
    // The angles go in as pitch, heading, roll for x, y, z, the same order in which editCamera
    // stores them in camera.orient. A different order here would make the accepted camera look
    // elsewhere than the live view did.
    gSetCamera.position = CVector(viewer.x, viewer.y, viewer.z);
    gSetCamera.orientation.setRotation(CVector(viewer.pitch, viewer.heading, viewer.roll));
    gSetCamera.zoom = viewer.viewAngle;
    gSetCamera.beginScene(0);
    // The mode is set on every frame but stays in the global afterwards, so other renders have to
    // set their own, as renderBackdropImage does.
    gRaytrace.drawMode = probe ? 4 : 1;
    set.renderScene(FAR_DISTANCE, 0);
    gSetCamera.endScene();
}

} // namespace

// --- Moving a camera ----------------------------------------------------------------------------

namespace {

// A camera is placed in the set's geometry: without one, a box says so and false.
bool geometryToPlaceIn(const CMorvexSet& set) {
    // A geometry name counts when it holds a dot, as a file name with an extension does. An empty
    // name or one without a dot is treated as no geometry.
    if (std::strchr(set.geometryName, '.')) return true;
    gEdTools->error("The set has no geometry yet.\nImport a scene (3. Import set) before placing "
                    "cameras.");
    return false;
}

} // namespace

// Flies a free viewer from the camera's place until Space or Escape. The record is written in the
// Space branch alone, so Escape or quitting leaves it as it was and returns 0. On 1 the caller has
// to mark the set changed, rebuild the thumbnails and, for a new camera, raise cameraCount.
int editCamera(CMorvexSet& set, int32_t index) {
    if (!geometryToPlaceIn(set)) return 0;
    // The limit is the array size and not cameraCount, because addCamera and cloneCamera edit the
    // slot just past the last camera before they count it.
    if (index < 0 || index >= MAX_SET_CAMERAS) return 0;
    C3DSCamera& camera = set.cameras[index];
    CFreeViewer viewer;
    viewer.x = camera.pos.x, viewer.y = camera.pos.y, viewer.z = camera.pos.z;
    viewer.pitch = camera.orient.x, viewer.heading = camera.orient.y;
    viewer.roll = camera.orient.z, viewer.viewAngle = camera.fov;
    SOldBackdrop old;
    // Read before the loop, since accepting with Space writes new backdrop files under this same
    // name.
    loadOldBackdrop(camera.name, old);

    clearFrameBuffer();
    gGame->startFrameTimer();
    const size_t pixels = size_t(gScreen.width) * size_t(gScreen.height);
    // One byte per screen pixel, shared by all frames of the probe. At least one byte is asked
    // for, because a request for 0 may return null and would pass for lack of memory.
    auto* coverage = static_cast<uint8_t*>(DEBUG_MALLOC(std::max<size_t>(pixels, 1)));
    if (!coverage) GTFO("Out of memory!");
    // stale starts true because the coverage buffer holds nothing yet. Moving the viewer and
    // switching the view size set it again.
    bool stale = true, probe = false, strobe = false, phase = false, difference = false;
    bool half = false;
    gSetCamera.init(FULL_VIEW_HEIGHT);

    int accepted = 0;
    CKeyboard& keys = *gKeyboard;
    while (!gQuitting) {
        flushKeyQueue();
        phase = !phase;
        // phase flips every frame, so strobing shows the old backdrop and the live view in turn.
        // On a backdrop frame the viewer is not updated and Space is not looked at; the keys
        // further down still work.
        if (!old.pixels.empty() && ((strobe && phase) || keys.isDown(eScanO))) {
            drawOldBackdrop(old, difference);
        } else {
            // Taken before the update and compared after the draw, so stale is set on frames in
            // which the viewer really moved.
            const SViewerValues before(viewer);
            viewer.update();
            drawLiveView(set, viewer, probe);
            if (keys.wasPressed(eScanSpace)) {
                camera.pos = CVector(viewer.x, viewer.y, viewer.z);
                camera.orient = CVector(viewer.pitch, viewer.heading, viewer.roll);
                camera.fov = viewer.viewAngle;
                // vmat is derived from orient and has to be rebuilt whenever the angles change, or
                // the two would describe different views.
                camera.vmat.setRotation(camera.orient);
                // The default box of the camera's own frame, as its readers take it; precomputing
                // light visibility measures the real one.
                const C3DSCamera defaults;
                camera.boxMin = defaults.boxMin;
                camera.boxMax = defaults.boxMax;
                // Position, angles and fov must be stored by now, as the render reads them from
                // the camera. An unwritable file brings up its error box, but the camera still
                // counts as accepted.
                renderCameraBackdrops(set, camera);
                accepted = 1;
                break;
            }
            if (SViewerValues(viewer) != before) stale = true;
            if (probe) drawCameraProbe(set, coverage, stale, index);
            drawStringAt(0, 0,
                         "Move camera with slew keys.  Press SPACE when done.  ESC to cancel");
            const float frameTime = gGame->getFrameTime();
            // Frames per second, as the inverse of the frame time. A frame time of 0 would divide
            // by zero, so it prints 0.
            printAt(0, gScreen.height - ROW, "%f",
                    frameTime > 0.0f ? double(1.0f / frameTime) : 0.0);
            // Pitch and heading are held in radians and converted for display alone: 1.5708 shows
            // as about 90.
            printAt(0, ROW, "FIXED CAMERA: x: %f, y: %f, z: %f, p : %f, h : %f, fov : %f",
                    double(viewer.x), double(viewer.y), double(viewer.z),
                    double(viewer.pitch * RADIANS_TO_DEGREES),
                    double(viewer.heading * RADIANS_TO_DEGREES), double(viewer.viewAngle));
        }
        pagePresent();
        gGame->updateFrameTime();
        // The record has not been touched at this point, so leaving here is a plain cancel with
        // accepted still 0.
        if (keys.wasPressed(eScanEscape)) break;
        if (keys.wasPressed(eScanF1)) showHotKeys();
        while (keyWaiting()) {
            switch (getKeyUpper()) {
            case 'C':
                probe = !probe;
                break;
            case 'D':
                difference = !difference;
                break;
            case 'F':
                gEdTools->inputFloat("Enter FOV", &viewer.viewAngle, 0, 0.0f, 0.0f, 1);
                break;
            case 'S':
                strobe = !strobe;
                break;
            case 'W':
                half = !half;
                // The smaller view leaves part of the screen undrawn, so the frame is cleared to
                // remove what the full view left there. The coverage was taken at the other size
                // and is marked stale.
                gSetCamera.init(half ? HALF_VIEW_HEIGHT : FULL_VIEW_HEIGHT);
                clearFrameBuffer();
                stale = true;
                break;
            default:
                break;
            }
        }
    }
    // Space, Escape and quitting all leave the loop through here. A return from inside the loop
    // would leak the buffer and leave the window as the live view last set it.
    DEBUG_FREE(coverage);
    clearKeyboard();
    setWindow(0, 0, gScreen.width - 1, gScreen.height - 1);
    return accepted;
}

// --- Backdrops ------------------------------------------------------------------------------------

namespace {

// The palette index of the frame's pixel through the screen's colour-to-index table.
uint8_t frameIndexAt(const uint8_t* row, int x) {
    int r, g, b;
    // At 8 bit the frame already holds palette indices.
    if (gScreen.bitsPerPixel == 8) return row[x];
    if (gScreen.bitsPerPixel == 16) {
        uint16_t p;
        std::memcpy(&p, row + x * 2, 2);
        // The mask keeps the channel's own bits and the product scales them back towards 0..255.
        // With a divisor of 8 the mask is 255 / 8 = 31, and a full channel gives 31 * 8 = 248. A
        // divisor of 0 is taken as 1 to avoid dividing by zero.
        r = ((p >> gRedShift) & (255 / std::max(gRedDivisor, 1))) * std::max(gRedDivisor, 1);
        g = ((p >> gGreenShift) & (255 / std::max(gGreenDivisor, 1))) * std::max(gGreenDivisor, 1);
        b = ((p >> gBlueShift) & (255 / std::max(gBlueDivisor, 1))) * std::max(gBlueDivisor, 1);
    } else {
        uint32_t p;
        std::memcpy(&p, row + x * 4, 4);
        r = int(p >> gRedShift & 255);
        g = int(p >> gGreenShift & 255);
        b = int(p >> gBlueShift & 255);
    }
    r = std::min(r, 255), g = std::min(g, 255), b = std::min(b, 255);
    // The table is indexed by the top five bits of each channel, 32 * 32 * 32 = 32768 entries.
    // White, 255 in each, gives 31 * 1024 + 31 * 32 + 31 = 32767, the last one.
    return gScreen.quickMap[(r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3)];
}

// While a render does not fit on the screen: the frame and Z rows pointed into buffers of the
// render's size, put back when the object ends.
class CRenderTarget {
public:
    CRenderTarget(int32_t width, int32_t height) {
        // The test is strict: 639 x 479 on a 640 x 480 screen is drawn on the screen itself, while
        // 640 x 480 gets its own buffers. mFrame stays null in the first case, which tells the
        // destructor that there is nothing to put back.
        if (width < gScreen.width && height < gScreen.height) return;
        // Four bytes per pixel cover the deepest screen format and the 32 bit Z values alike, with
        // three spare rows at the end.
        const size_t bytes = size_t(width) * size_t(height + 3) * 4;
        mFrame = static_cast<uint8_t*>(DEBUG_MALLOC(bytes));
        mDepth = static_cast<uint8_t*>(DEBUG_MALLOC(bytes));
        if (!mFrame || !mDepth) GTFO("Out of memory");
        std::copy(std::begin(gScreen.rowTable), std::end(gScreen.rowTable), mRows);
        std::copy(std::begin(gScreen.zRowTable), std::end(gScreen.zRowTable), mZRows);
        mWidth = gScreen.width, mHeight = gScreen.height;
        // The row tables have MAX_SCREEN_HEIGHT entries, so a taller render is cut to that many
        // rows, and the screen height set below is limited to match.
        for (int32_t r = 0; r < height && r < MAX_SCREEN_HEIGHT; ++r) {
            gScreen.rowTable[r] = mFrame + size_t(r) * size_t(width) * 4;
            gScreen.zRowTable[r] = reinterpret_cast<uint32_t*>(mDepth + size_t(r) * width * 4);
        }
        gScreen.width = width, gScreen.height = std::min(height, int32_t(MAX_SCREEN_HEIGHT));
    }
    ~CRenderTarget() {
        if (!mFrame) return;
        // The tables must point at the screen again before the buffers are freed, or later drawing
        // would write into released memory.
        std::copy(std::begin(mRows), std::end(mRows), gScreen.rowTable);
        std::copy(std::begin(mZRows), std::end(mZRows), gScreen.zRowTable);
        gScreen.width = mWidth, gScreen.height = mHeight;
        DEBUG_FREE(mFrame);
        DEBUG_FREE(mDepth);
    }
    // A copy would restore the screen and free both buffers a second time.
    CRenderTarget(const CRenderTarget&) = delete;
    CRenderTarget& operator=(const CRenderTarget&) = delete;

private:
    uint8_t* mFrame = nullptr;
    uint8_t* mDepth = nullptr;
    uint8_t* mRows[MAX_SCREEN_HEIGHT] = {};
    uint32_t* mZRows[MAX_SCREEN_HEIGHT] = {};
    int32_t mWidth = 0, mHeight = 0;
};

} // namespace

bool renderBackdropImage(CMorvexSet& set, const CVector& position, const CVector& angles,
                         const char* name, int32_t fileWidth, int32_t fileHeight,
                         int32_t renderWidth, int32_t renderHeight, float factor) {
    // Starts filled with index 0, which remains wherever the file is larger than the render. For a
    // 640 x 480 file rendered at 639 x 479 that is the last column and the last row.
    std::vector<uint8_t> image(size_t(std::max(fileWidth, 0)) * size_t(std::max(fileHeight, 0)));
    {
        // Lives in a block of its own so that the real screen is back before the files are written
        // and an error box may have to be drawn.
        CRenderTarget target(renderWidth, renderHeight);
        const int32_t w = std::min(renderWidth, gScreen.width);
        const int32_t h = std::min(renderHeight, gScreen.height);
        gRenderer->pushWindow(0, 0, w, h);
        // The live view may have left the probe's mode 4 behind when Space was pressed, so the
        // normal mode is set again.
        gRaytrace.drawMode = 1;
        gRenderer->setCameraPosition(position);
        // Undoes the division in renderCameraBackdrops: a fov of 36 arrives as factor 18 / 36 =
        // 0.5 and becomes zoom 18 / 0.5 = 36 again.
        gRenderer->setZoom(BACKDROP_LENS_FACTOR / factor);
        gRenderer->setCameraAngles(angles);
        gRenderer->translate(CVector(0.0f, 0.0f, 0.0f));
        const size_t rowBytes = size_t(w) * size_t(std::max(gScreen.bitsPerPixel / 8, 1));
        // Colour and Z are cleared over the rendered area, since the live view was drawn into the
        // same rows. Without this its pixels could show wherever the scene covers nothing, and its
        // depths could hide new geometry.
        for (int32_t r = 0; r < h; ++r) std::memset(gScreen.rowTable[r], 0, rowBytes);
        clearZRect(0, w - 1, 0, h - 1);
        set.renderScene(FAR_DISTANCE, 0);
        for (int32_t y = 0; y < fileHeight && y < h; ++y)
            for (int32_t x = 0; x < fileWidth && x < w; ++x)
                image[size_t(y) * size_t(fileWidth) + size_t(x)] =
                    frameIndexAt(gScreen.rowTable[y], x);
        gRenderer->popWindow();
    }
    if (!writeBackdropFile(name, ".raw", image)) {
        gEdTools->error("Unable to write backdrop\n%s.raw", name);
        return false;
    }
    // The image holds indices, so the current screen palette is saved beside it under the same
    // name; loadOldBackdrop needs the pair. When this write fails, the .raw file has already been
    // replaced.
    const std::vector<uint8_t> palette(gScreen.screenPalette,
                                       gScreen.screenPalette + BACKDROP_PALETTE_BYTES);
    if (!writeBackdropFile(name, ".act", palette)) {
        gEdTools->error("Unable to write act\n%s.act", name);
        return false;
    }
    return true;
}

bool renderCameraBackdrops(CMorvexSet& set, const C3DSCamera& camera) {
    return renderBackdropImage(set, camera.pos, camera.orient, camera.name, BACKDROP_WIDTH,
                               BACKDROP_HEIGHT, BACKDROP_WIDTH - 1, BACKDROP_HEIGHT - 1,
                               BACKDROP_LENS_FACTOR / camera.fov);
}

// --- Deleting, cloning, renaming --------------------------------------------------------------------

void deleteCamera(CMorvexSet& set, int32_t index) {
    // Closes the gap by moving each later camera down one slot. With four cameras, deleting 1
    // moves 2 to 1 and 3 to 2, then releases slot 3. For the last camera the loop does not run and
    // the release at the end drops its list. Backdrop files stay on disk.
    if (index < 0 || index >= set.cameraCount) return;
    for (int32_t i = index; i + 1 < set.cameraCount; ++i) {
        C3DSCamera& to = set.cameras[i];
        C3DSCamera& from = set.cameras[i + 1];
        // Released before the pointer is overwritten, or the deleted camera's list would leak. In
        // later rounds the slot is already empty, because the round before took its list.
        to.releasePVS();
        copyCameraFields(to, from);
        to.pvsCount = from.pvsCount;
        to.pvsList = from.pvsList;
        // The list now belongs to the lower slot. Left in place, it would be released by the next
        // round or by the final releasePVS while still in use there.
        from.pvsList = nullptr;
        from.pvsCount = 0;
        for (int32_t l = 0; l < set.lightCount; ++l) {
            // The lights keep visibility and a box per camera index, so these must move with the
            // cameras or each light would apply a neighbour's values.
            set.lights[l].visible[i] = set.lights[l].visible[i + 1];
            set.lights[l].box[i] = set.lights[l].box[i + 1];
        }
    }
    --set.cameraCount;
    set.cameras[set.cameraCount].releasePVS();
}

std::string proposeCloneName(const CMorvexSet& set, const char* name) {
    // Splits off the trailing digits, adds one and joins them again: "cam09" gives "cam10" and
    // "cam" gives "cam1". The first character always stays in the stem, so "123" counts 23 up to
    // 24 and gives "124".
    const size_t length = std::strlen(name);
    size_t start = length;
    while (start > 1 && std::isdigit(static_cast<unsigned char>(name[start - 1]))) --start;
    // The number is taken whole however long it is: its decimal text plus one.
    std::string digits(name + start, length - start);
    if (digits.empty()) digits.push_back('0');
    // Adds one from the right as on paper: each 9 turns to 0 and carries on to the left. i ends on
    // the digit to raise, or at -1 when all were nines.
    int i = int(digits.size()) - 1;
    while (i >= 0 && digits[size_t(i)] == '9') digits[size_t(i--)] = '0';
    if (i < 0) {
        // All nines, now all zeros: one digit more, a 1 in front.
        digits.push_back('0');
        // "99" has become "00" and then "000", and the 1 in front makes it "100".
        digits[0] = '1';
    } else {
        ++digits[size_t(i)];
    }
    // Leading zeros are dropped, so "cam007" proposes "cam8". The minimum keeps at least one
    // digit.
    const size_t nonZero = std::min(digits.find_first_not_of('0'), digits.size() - 1);
    std::string proposal = std::string(name, start) + digits.substr(nonZero);
    while (set.findCamera(proposal.c_str()) >= 0) proposal += "1";
    // A proposal already in use had a "1" appended until it was free: with "cam2" taken, "cam1"
    // proposes "cam21".
    return proposal;
}

void renameCameras(CMorvexSet& set, const char* base) {
    if (!base[0]) return;
    for (int32_t i = 0; i < set.cameraCount; ++i) {
        // Numbers from 0 and renders each backdrop anew under the new name. renameCamerasByCopy
        // numbers from 1 and copies the existing files instead.
        std::snprintf(set.cameras[i].name, SET_NAME_SIZE, "%s%d", base, i);
        renderCameraBackdrops(set, set.cameras[i]);
    }
    set.buildThumbnails(1);
}

std::vector<std::string> renameCamerasByCopy(CMorvexSet& set, const char* base) {
    if (!base[0]) return {};
    std::vector<SBackdropCopy> copies;
    for (int32_t i = 0; i < set.cameraCount; ++i) {
        char name[SET_NAME_SIZE];
        std::snprintf(name, sizeof name, "%s%d", base, i + 1);
        // The old name has to be noted before the next line overwrites it. The files are copied in
        // one go after the loop, once every pair is known.
        copies.push_back({set.cameras[i].name, name});
        copyString(set.cameras[i].name, SET_NAME_SIZE, name);
    }
    std::vector<std::string> missing = copyBackdrops(copies);
    set.buildThumbnails(1);
    return missing;
}

namespace {

void cloneCamera(CMorvexSet& set) {
    if (set.cameraCount >= MAX_SET_CAMERAS || !geometryToPlaceIn(set)) return;
    const int32_t chosen = pickCamera(set, "Clone which camera");
    if (chosen < 0) return;
    char name[CLONE_NAME_CHARS + 1];
    // The proposal can be longer than the buffer, since its number may grow; copyString cuts it to
    // 31 characters.
    copyString(name, sizeof name, proposeCloneName(set, set.cameras[chosen].name).c_str());
    if (!gEdTools->inputString("Enter name of clone", name, sizeof name, 1)) return;
    if (!acceptCameraName(name)) return;
    C3DSCamera& clone = set.cameras[set.cameraCount];
    // The slot past the last camera may still hold a PVS list from earlier use, and
    // copyCameraFields does not touch it, so the clone would otherwise start with a list that is
    // not its own.
    clone.releasePVS();
    copyCameraFields(clone, set.cameras[chosen]);
    copyString(clone.name, sizeof clone.name, name);
    // The clone is filled in but not yet counted. A cancel therefore needs no undoing: the slot
    // stays outside cameraCount and is overwritten next time.
    if (!editCamera(set, set.cameraCount)) return;
    ++set.cameraCount;
    set.buildThumbnails(1);
}

void addCamera(CMorvexSet& set) {
    if (set.cameraCount >= MAX_SET_CAMERAS || !geometryToPlaceIn(set)) return;
    C3DSCamera& camera = set.cameras[set.cameraCount];
    // Brings the slot back to its defaults, which are also where the viewer starts in editCamera.
    camera.reset();
    const std::string name = promptName("Name this new camera : ", NEW_NAME_CHARS);
    if (name.empty()) return;
    copyString(camera.name, sizeof camera.name, name.c_str());
    if (!editCamera(set, set.cameraCount)) return;
    ++set.cameraCount;
    set.buildThumbnails(1);
}

// --- .lc files ------------------------------------------------------------------------------

// The cameras of models\<name>, an .lc file the user chose, read whole: false after an error box
// naming the file with the reason when it does not open, is not of version 1 or holds a light
// or camera record that does not read.
bool readLCCameras(const char* name, std::vector<std::unique_ptr<C3DSCamera>>& cameras) {
    CFailReasonFile reading("models", name);
    CReadFile file(openInDir("models", name, "rt"));
    if (!file.get()) {
        gEdTools->error("Can't open LC file\nmodels\\%s", name);
        return false;
    }
    const auto refuse = [](const std::string& text) {
        // Shows the pending reason below the text and then clears it, so that it does not turn up
        // in a later, unrelated error. The false it returns lets callers leave with a single
        // return.
        gEdTools->error("%s\n\n%s", text.c_str(), pendingFailReason());
        clearFailReason();
        return false;
    };
    s3dtext::skipLine(file.get());
    int version = 0;
    if (std::fscanf(file.get(), "%d", &version) != 1) version = 0;
    if (version != 1) {
        failReason("version %d, the merge reads version 1", version);
        return refuse("Can't merge version " + std::to_string(version) + " LC file");
    }
    // fscanf stops right behind the number, so the first skip finishes that line and the second
    // passes over the next one. The same pair follows the counts below.
    s3dtext::skipLine(file.get());
    s3dtext::skipLine(file.get());
    int lights = 0, count = 0;
    // Counts that do not read are taken as none, so such a file yields no cameras but is not
    // refused.
    if (std::fscanf(file.get(), "%d,%d", &lights, &count) != 2) lights = count = 0;
    s3dtext::skipLine(file.get());
    s3dtext::skipLine(file.get());
    // The lights come before the cameras in the file and must be read to get past them; each one
    // overwrites the last and none is kept.
    C3DSLight scratch;
    for (int i = 0; i < lights; ++i)
        if (!s3dtext::readLightRecord(file.get(), scratch, nullptr))
            return refuse("Can't parse light from S3D file.");
    s3dtext::skipLine(file.get());
    for (int i = 0; i < count; ++i) {
        auto camera = std::make_unique<C3DSCamera>();
        if (!s3dtext::readCameraRecord(file.get(), *camera))
            return refuse("File is corrupt in C3DSCamera::importS3D");
        // Cameras read before a bad record stay in the vector when the function returns false.
        // Both callers return at once and drop them.
        cameras.push_back(std::move(camera));
    }
    return true;
}

} // namespace

void mergeLCFile(CMorvexSet& set, const char* name) {
    std::vector<std::unique_ptr<C3DSCamera>> read;
    if (!readLCCameras(name, read)) return;
    for (size_t i = 0; i < read.size() && set.cameraCount < MAX_SET_CAMERAS; ++i) {
        C3DSCamera& camera = set.cameras[set.cameraCount];
        camera.reset();
        copyCameraFields(camera, *read[i]);
        // The name comes from the current count, so a declined camera's slot, name and files are
        // reused by the next one: with 12 cameras both are "ncam12" until one is accepted.
        std::snprintf(camera.name, sizeof camera.name, "ncam%d", set.cameraCount);
        renderCameraBackdrops(set, camera);
        if (gEdTools->askYesNo("Import this camera?")) ++set.cameraCount;
    }
    set.buildThumbnails(1);
}

std::vector<std::string> mergeBackdrops(CMorvexSet& set, const char* name) {
    std::vector<std::unique_ptr<C3DSCamera>> cameras;
    if (!readLCCameras(name, cameras)) return {};
    std::vector<SBackdropCopy> copies;
    for (const std::unique_ptr<C3DSCamera>& camera : cameras) {
        const C3DSCamera& read = *camera;
        for (int32_t c = 0; c < set.cameraCount; ++c) {
            const C3DSCamera& target = set.cameras[c];
            const CVector dp(read.pos.x - target.pos.x, read.pos.y - target.pos.y,
                             read.pos.z - target.pos.z);
            const CVector da(read.orient.x - target.orient.x, read.orient.y - target.orient.y,
                             read.orient.z - target.orient.z);
            if (std::sqrt(dp.x * dp.x + dp.y * dp.y + dp.z * dp.z) < MERGE2_TOLERANCE &&
                std::sqrt(da.x * da.x + da.y * da.y + da.z * da.z) < MERGE2_TOLERANCE) {
                // The first camera of the set that matches gets the file camera's backdrop under
                // its own name. Records in the set do not change here, just files on disk.
                copies.push_back({read.name, target.name});
                break;
            }
        }
    }
    std::vector<std::string> missing = copyBackdrops(copies);
    set.buildThumbnails(1);
    return missing;
}

void precomputeAllPVS(CMorvexSet& set) {
    set.initScene();
    // Switched off while the views are computed. At the end they are set to 0, not to their
    // earlier values, so a caller that had one of them on loses it.
    set.lightsDisabled = set.noWater = set.noSky = 1;
    gEdTools->openPercentageWindow("Recomputing all PVS");
    for (int32_t i = 0; i < set.cameraCount; ++i) {
        // The file and the list in memory both go before setCameraView, so no earlier result for
        // this camera is left to be reused.
        removeBackdropFile(set.cameras[i].name, ".pvs");
        set.cameras[i].releasePVS();
        set.setCameraView(i);
        gEdTools->updatePercentageWindow(float(i + 1), float(set.cameraCount));
    }
    gEdTools->closeWindow();
    set.lightsDisabled = set.noWater = set.noSky = 0;
    set.resetLights();
}

// --- The menu ------------------------------------------------------------------------------------

namespace {

void drawCameraMenu(const CMorvexSet& set) {
    const int w = gScreen.width, h = gScreen.height;
    drawStringAt(0, 0, "Zandrel Camera Editor");
    int x = 0, y = LIST_TOP;
    for (int32_t i = 0; i < set.cameraCount; ++i) {
        // A name may start no lower than one row above the middle, where the menu begins; further
        // names continue in the next column. On a 640 wide screen the columns are 640 / 7 = 91
        // pixels apart.
        if (y > h / 2 - ROW) {
            y = LIST_TOP;
            x += w / 7;
        }
        drawStringAt(x, y, set.cameras[i].name);
        y += ROW;
    }
    const int y0 = h / 2;
    drawStringAt(0, y0, "1.  Add new camera");
    drawStringAt(0, y0 + ROW, "2.  Delete existing camera");
    drawStringAt(0, y0 + 2 * ROW, "3.  Edit existing camera");
    drawStringAt(0, y0 + 3 * ROW, "4.  Save set");
    drawStringAt(w / 3, y0, "5.  Rename all cameras");
    drawStringAt(w / 3, y0 + ROW, "6.  Clone a camera");
    drawStringAt(w / 3, y0 + 2 * ROW, "7.  Merge .LC file");
    drawStringAt(w / 3, y0 + 3 * ROW, "8.  Precompute all PVS");
    drawStringAt(2 * w / 3, y0, "9.  Merge2");
    drawStringAt(2 * w / 3, y0 + ROW, "A.  Rename2");
}

// Runs one menu key; false for Escape.
bool runCameraMenuKey(CMorvexSet& set, int key) {
    char path[MAX_PATH_SIZE] = "";
    switch (key) {
    case ESCAPE:
        return false;
    case '1': {
        // addCamera reports nothing back, so a changed count is the sign that a camera was really
        // added.
        const int32_t before = set.cameraCount;
        addCamera(set);
        if (set.cameraCount != before) markSetChanged();
        break;
    }
    case '2': {
        const int32_t index = pickCamera(set, "Delete which camera");
        if (index >= 0) {
            deleteCamera(set, index);
            markSetChanged();
            set.buildThumbnails(1);
        }
        break;
    }
    case '3': {
        const int32_t index = pickCamera(set, "Move which camera");
        if (index >= 0 && editCamera(set, index)) {
            markSetChanged();
            set.buildThumbnails(1);
        }
        break;
    }
    case '4':
        saveSetDialog(set);
        break;
    case '5':
        // The temporary string lives until the call has returned, so the pointer from c_str stays
        // valid throughout. A cancelled prompt passes "", which renameCameras ignores.
        renameCameras(set, promptName("Enter new base name : ", BASE_NAME_CHARS).c_str());
        break;
    case '6':
        cloneCamera(set);
        break;
    case '7':
        if (gEdTools->chooseFile("Merge .LC", "models", "*.lc", path, 0)) mergeLCFile(set, path);
        break;
    case '8':
        precomputeAllPVS(set);
        break;
    case '9':
        if (gEdTools->chooseFile("Merge2 .LC", "models", "*.lc", path, 0))
            listSkipped(mergeBackdrops(set, path), "Backdrops not found");
        break;
    case 'A':
        listSkipped(renameCamerasByCopy(
                        set, promptName("Enter new unique base name : ", BASE_NAME_CHARS).c_str()),
                    "Backdrops not found");
        break;
    default:
        break;
    }
    // The renames, the clone, the merges and the PVS change the set's cameras (a cancelled
    // input counts too).
    if (key == '5' || (key >= '6' && key <= '9') || key == 'A') markSetChanged();
    return true;
}

} // namespace

void cameraEditor(CMorvexSet& set) {
    if (set.geometryName[0]) set.buildThumbnails(0);
    while (!gQuitting) {
        clearFrameBuffer();
        drawCameraMenu(set);
        // Runs on every frame, as the loop does not wait for keys. A click opens the same editor
        // as menu key 3, followed by the same marking and rebuilding.
        const int32_t clicked = pickCameraFromThumbnails(set, nullptr);
        if (clicked >= 0 && editCamera(set, clicked)) {
            markSetChanged();
            set.buildThumbnails(1);
        }
        // Drawn last so that the pointer lies on top of the menu and the thumbnails.
        gEdTools->drawMousePointer(0);
        pagePresent();
        if (keyWaiting() && !runCameraMenuKey(set, getKeyUpper())) break;
    }
    clearKeyboard();
    // Done once on leaving the menu and not after each editCamera, so whatever is held stays
    // available from one edited camera to the next.
    freeCameraDepthViews();
}
