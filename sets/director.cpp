// director.cpp - the virtual director: the cameras' depth thumbnails, the choice of the camera
// that sees most of the hero, camera holds, the groups of overlapping director boxes and the
// debug view of the scores.
#include "sets/director.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actors/actor.h"
#include "foundation/debugmem.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "foundation/podfile.h"
#include "raster/backend.h"
#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "raster/screen.h"

// Scores set cameras by how much of the hero's box passes a depth test against a small stored
// depth image of the scene, then switches to the best one. chooseCamera works out the box planes
// and the hero's box group and has measureVisibility count pixels camera by camera; scores collect
// in gDirectorScores, and gNextCamera remembers where a pass spread over several calls stopped.
// Thumbnails are drawn and tested by pointing the renderer's Z-buffer rows into them, so that work
// must sit between saveZBufferTable and restoreZBufferTable. Director boxes must be grouped before
// scoring, since a camera outside the hero's group is ruled out.
CZThumb gZThumbs[MAX_SET_CAMERAS];
float gDirectorScores[MAX_SET_CAMERAS] = {};
int32_t gNextCamera = 0;
int32_t gHeroOutsideFlag = 0;

// Only the distances change at run time: chooseCamera refills them from the hero's current box
// before the table is used. The corner numbers follow the bit rule of the box, so the first face
// lists 0, 4, 6 and 2, the numbers with bit 0 clear, which is the side at minimum x.
SBoxFace gHeroBoxFaces[6] = {
    {{0, 4, 6, 2}, {-65535, 0, 0}, 0}, {{1, 3, 7, 5}, {65535, 0, 0}, 0},
    {{0, 1, 5, 4}, {0, -65535, 0}, 0}, {{2, 6, 7, 3}, {0, 65535, 0}, 0},
    {{0, 2, 3, 1}, {0, 0, -65535}, 0}, {{4, 5, 7, 6}, {0, 0, 65535}, 0},
};

namespace {

constexpr float DEPTH_FAR = 9999.9f;    // far distance of a thumbnail's render
constexpr int32_t PUSH_BACK = 128;      // depth units each corner is pushed back
constexpr float OUTSIDE_BEHIND = 0.0625f;
constexpr float OUTSIDE_SIDE = 0.5f;
constexpr float MAX_HERO_DISTANCE = 200.0f;
constexpr float CURRENT_BONUS = 3.0f;
constexpr float AVOID_PENALTY = 0.2f;
constexpr float EVALUATIONS_PER_SECOND = 10.0f;
constexpr int32_t MIN_BUDGET = 3;
// Small enough that the next frame time uses it up, yet above zero, so chooseCamera still sees a
// hold that is ending and answers with a complete evaluation.
constexpr float HELD_RELEASE = 1e-20f;
constexpr uint32_t PLANE_BITS = 0xFF;
constexpr int DEBUG_IMAGES = 9;
constexpr int DEBUG_IMAGE_ROW = 178; // above the bottom
constexpr int DEBUG_NAME_ROW = 189;
constexpr int DEBUG_LINE_DROP = 88;
constexpr int DEBUG_LEFT = 2;

// The Z-buffer row pointer save area and its "saved" marker.
uint32_t* sSavedZRows[MAX_SCREEN_HEIGHT] = {};
// There is one save area, so a nested save would overwrite the screen's own row pointers with a
// thumbnail's. The flag turns that into a stop.
bool sZRowsSaved = false;

// The clip word of a projected pool vertex: its outcode, or 0 inside the view.
uint32_t clipFlags(const SVertex48& v) { return isOffScreen(v) ? uint32_t(v.screenX) : 0u; }

// The renderer's capture and shadow modes, cleared for the evaluation and put back after it.
class CRenderModesScope {
public:
    // The old modes are read in the initialiser list, before the body clears them.
    CRenderModesScope() : mCapture(gRenderer->captureMode), mShadow(gRenderer->getShadowMode()) {
        gRenderer->captureMode = 0;
        gRenderer->setShadowMode(0);
    }
    ~CRenderModesScope() {
        gRenderer->captureMode = mCapture;
        gRenderer->setShadowMode(mShadow);
    }
    // A copy would put the modes back a second time when it is destroyed.
    CRenderModesScope(const CRenderModesScope&) = delete;
    CRenderModesScope& operator=(const CRenderModesScope&) = delete;

private:
    int32_t mCapture, mShadow;
};

// Corner i of the box of half sizes h (box frame), turned by m and moved to c.
CVector boxCorner(const CMorvexSet::SVDBox& box, int i) {
    // Bits 0, 1 and 2 of i choose the positive side in x, y and z: corner 5 is (+x, -y, +z).
    // directorBoxesOverlap relies on this numbering to find the edges.
    const CVector local(i & 1 ? box.halfSize.x : -box.halfSize.x,
                        i & 2 ? box.halfSize.y : -box.halfSize.y,
                        i & 4 ? box.halfSize.z : -box.halfSize.z);
    CVector world;
    box.orientation.transformVector(world, local);
    return CVector(world.x + box.centre.x, world.y + box.centre.y, world.z + box.centre.z);
}

// A world point in the box's frame (relative to its centre).
CVector intoBox(const CMorvexSet::SVDBox& box, const CVector& p) {
    CVector local;
    // The centre is subtracted before the inverse turn, so the result can be compared directly
    // with the half sizes.
    box.orientation.inverseTransformVector(
        local, CVector(p.x - box.centre.x, p.y - box.centre.y, p.z - box.centre.z));
    return local;
}

// A point exactly on a face counts as inside.
bool insideHalf(const CVector& local, const CVector& h) {
    return std::fabs(local.x) <= h.x && std::fabs(local.y) <= h.y && std::fabs(local.z) <= h.z;
}

// A short file is not an error here: the value that could not be read whole and all after it
// become 0, which a depth image treats as nothing drawn.
void readInt32s(std::FILE* file, int32_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        unsigned char b[4] = {0, 0, 0, 0};
        if (std::fread(b, 1, 4, file) != 4) {
            std::fill(out + i, out + count, 0);
            return;
        }
        out[i] = int32_t(readLe32(b));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The Z-buffer row save area
// ---------------------------------------------------------------------------------------------

void saveZBufferTable(int32_t rows) {
    if (sZRowsSaved) GTFO("saveZBufferTable - already saved!");
    // The clamp keeps the copy inside the save area. A restore has to pass the same row count as
    // its save, or some rows keep the thumbnail's pointers.
    rows = std::clamp(rows, 1, MAX_SCREEN_HEIGHT);
    std::copy(gScreen.zRowTable, gScreen.zRowTable + rows, sSavedZRows);
    sZRowsSaved = true;
}

void restoreZBufferTable(int32_t rows) {
    if (!sZRowsSaved) GTFO("saveZBufferTable - not saved!");
    rows = std::clamp(rows, 1, MAX_SCREEN_HEIGHT);
    std::copy(sSavedZRows, sSavedZRows + rows, gScreen.zRowTable);
    sZRowsSaved = false;
}

// ---------------------------------------------------------------------------------------------
// CZThumb
// ---------------------------------------------------------------------------------------------

CZThumb::~CZThumb() { release(); }

// Can be called repeatedly, as the pointer is cleared after the free. The zero size makes later
// writes and measurements do nothing.
void CZThumb::release() {
    if (depth) DEBUG_FREE(depth);
    depth = nullptr;
    width = height = 0;
}

void CZThumb::build(const CVector& atPosition, const CVector& atAngles, int32_t w, int32_t h,
                    float scale, std::FILE* file) {
    release();
    position = atPosition;
    angles = atAngles;
    projectionScale = scale;
    // Negative sizes count as 0, and at least one value is allocated, so a null pointer can only
    // mean that the allocation failed.
    const size_t count = size_t(std::max(w, 0)) * size_t(std::max(h, 0));
    depth = static_cast<int32_t*>(DEBUG_MALLOC(std::max<size_t>(count, 1) * sizeof(int32_t)));
    if (!depth) GTFO("Out of memory");
    width = w;
    height = h;
    std::memset(depth, 0, count * sizeof(int32_t));
    // With a file the image is complete here, and neither the renderer nor the row table is
    // touched.
    if (file) {
        readInt32s(file, depth, count);
        return;
    }
    const int32_t shadow = gRenderer->getShadowMode();
    gRenderer->setShadowMode(0);
    // The rows are saved before useAsZBuffer redirects them. This also means that an image cannot
    // be rendered while chooseCamera holds the save area: the second save would stop the program.
    saveZBufferTable(height);
    useAsZBuffer();
    beginView();
    clearWindow(0);
    gSet.renderScene(DEPTH_FAR, 0);
    endView();
    restoreZBufferTable(height);
    gRenderer->setShadowMode(shadow);
}

void CZThumb::write(std::FILE* file) const {
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i) {
        unsigned char b[4];
        writeLe32(b, uint32_t(depth[i]));
        std::fwrite(b, 1, 4, file);
    }
}

// The screen size is replaced along with the window, because the image has its own dimensions. The
// old size is kept in this object, so a second beginView before endView would lose it.
void CZThumb::beginView() {
    mSavedWidth = gScreen.width;
    mSavedHeight = gScreen.height;
    gScreen.width = width;
    gScreen.height = height;
    gRenderer->pushWindow(0, 0, width - 1, height - 1);
    gRenderer->setCameraPosition(position);
    gRenderer->setProjectionScale(projectionScale);
    gRenderer->setCameraAngles(angles);
}

void CZThumb::endView() {
    gRenderer->popWindow();
    gScreen.width = mSavedWidth;
    gScreen.height = mSavedHeight;
}

// Rows follow each other in the image without padding, so row y starts at y * width. Rows past the
// image's height keep their former pointers, and endView does not undo the redirection; the caller
// restores the table.
void CZThumb::useAsZBuffer() {
    for (int32_t y = 0; y < height && y < MAX_SCREEN_HEIGHT; ++y)
        gScreen.zRowTable[y] = reinterpret_cast<uint32_t*>(depth + size_t(y) * width);
}

// Projects the hero's box into the thumbnail's view and counts the pixels of its faces that pass
// against the stored depths. The row table must already be saved, since it is left pointing into
// this image. An empty image scores 0.
float CZThumb::measureVisibility(CMorvexActor* hero, const int32_t (*corners)[3],
                                 const SBoxFace* faces) {
    if (!depth || width < 1 || height < 1) return 0.0f;
    // 1. The thumbnail's view.
    beginView();
    // 2. The box at the hero, turned with the camera's heading.
    gRenderer->pushMatrix();
    gRenderer->translate(hero->position());
    // Taking the heading from the camera keeps the box at the same angle to the view whichever way
    // the hero faces, so turning on the spot does not by itself change the score.
    gRenderer->pushTransform(CVector(hero->orient.x, angles.y, hero->orient.z), nullptr);
    // 3. The corners into the pool.
    uint32_t all = ~0u, any = 0;
    for (int i = 0; i < 8; ++i) {
        projectPoint(&gVertexPool[i], corners[i]);
        const uint32_t flags = clipFlags(gVertexPool[i]);
        // The AND keeps the bits that all eight corners share, while the OR gathers those set on
        // at least one.
        all &= flags;
        any |= flags;
    }
    // Two pops balance pushMatrix and pushTransform. The projected corners stay in the vertex
    // pool.
    gRenderer->popTransform();
    gRenderer->popTransform();
    // The box is dropped only if every corner is outside and they share a plane. With four corners
    // off the left and four off the right there is no common plane bit, and the box may still
    // cross the view.
    if ((all & OUTCODE_OUTSIDE) && (all & PLANE_BITS)) {
        endView();
        return 0.0f;
    }
    // 4. Each corner in front of the camera pushed back along its ray; 5. the weight.
    float weight = 1.0f;
    // Cleared because the corners are about to move and their clip words are computed again.
    any = 0;
    for (int i = 0; i < 8; ++i) {
        SVertex48& v = gVertexPool[i];
        if (v.z > 0) {
            const int64_t z = v.z;
            // Scaling x, y and z by the same factor keeps the corner on its ray, so it moves
            // deeper without shifting on screen. With z = 256 and x = 100, z becomes 384 and x
            // becomes 100 * 384 / 256 = 150. The product is formed in 64 bits, as it could
            // overflow 32.
            v.x = int32_t(int64_t(v.x) * (z + PUSH_BACK) / z);
            v.y = int32_t(int64_t(v.y) * (z + PUSH_BACK) / z);
            v.z += PUSH_BACK;
            computeClipFlags(&v);
        }
        any |= clipFlags(v);
        // The factors multiply up: two corners off the side and one behind the camera give 0.5 *
        // 0.5 * 0.0625 = 0.015625. A pushed corner has z of at least 129, so only corners that
        // were not in front to begin with take the heavier factor.
        if (isOffScreen(v)) weight *= v.z < 1 ? OUTSIDE_BEHIND : OUTSIDE_SIDE;
    }
    // 6. The pixels of the six faces that pass the depth test.
    useAsZBuffer();
    gRenderer->setScreenCulling(1);
    // Clipping is switched on only when some corner lies outside; a box wholly in view needs none.
    gRenderer->setClipping(any & OUTCODE_OUTSIDE ? 1 : 0);
    int32_t count = 0;
    for (int f = 0; f < 6; ++f) {
        int32_t face[FACE_CORNERS + 4 * FACE_TEX_STRIDE] = {};
        face[FACE_COUNT] = 4;
        face[FACE_NORMAL_A] = faces[f].normal[0];
        face[FACE_NORMAL_B] = faces[f].normal[1];
        face[FACE_NORMAL_C] = faces[f].normal[2];
        face[FACE_DISTANCE] = faces[f].distance;
        for (int k = 0; k < 4; ++k) face[FACE_CORNERS + k * FACE_TEX_STRIDE] = faces[f].corner[k];
        // Faces are added up separately, so the result is a sum over the box's sides. The weight
        // is applied once at the end.
        count += gRenderer->morvexZFacetCount(face);
    }
    gRenderer->setClipping(1);
    gRenderer->setScreenCulling(0);
    endView();
    return float(count) * weight;
}

// Draws nothing unless the whole image fits on the screen, so the pixel loops need no bounds
// checks of their own.
void CZThumb::drawDepth(int x, int y) const {
    if (!depth || x < 0 || y < 0 || x + width > gScreen.width || y + height > gScreen.height)
        return;
    for (int32_t r = 1; r < height - 1; ++r) {
        uint8_t* row = gScreen.rowTable[y + r];
        if (!row) continue;
        for (int32_t c = 1; c < width - 1; ++c) {
            // The grey falls as the stored value rises, so near surfaces look dark: a depth of
            // 131071 gives 16777215 / 131072 = 127, while 0, where nothing was drawn, gives white.
            // Adding 1 avoids a division by zero, and the 64-bit type keeps that addition from
            // overflowing.
            const int64_t d = int64_t(depth[size_t(r) * width + c]) + 1;
            const int32_t grey =
                d <= 0 ? 255 : int32_t(std::min<int64_t>(16777215 / d, 255));
            const int px = x + c;
            if (gScreen.bitsPerPixel == 32) {
                reinterpret_cast<uint32_t*>(row)[px] = uint32_t(grey) * 0x010101u;
            } else if (gScreen.bitsPerPixel == 16) {
                // The colour table index is the grey reduced to 32 levels, 0 to 31.
                reinterpret_cast<uint16_t*>(row)[px] = gScreen.colorTable16[grey / 8];
            } else {
                row[px] = uint8_t(grey / 8);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The camera choice
// ---------------------------------------------------------------------------------------------

void CMorvexSet::holdCamera(int32_t camera, float seconds) {
    // Nothing switches here; the next chooseCamera call applies the hold. An index out of range is
    // accepted and then leaves the current camera in place until the time is up.
    heldCamera = camera;
    holdTime = seconds;
}

void CMorvexSet::releaseHeldCamera() {
    // Setting 0 would make chooseCamera treat the hold as if it had never run and carry on with a
    // partial pass. The tiny remainder makes it expire there, which forces a full one.
    if (holdTime > 0.0f) holdTime = HELD_RELEASE;
}

// Returns 1 when it sets a view, and also when there is no hero. Mode 0 spreads the scoring over
// calls, 1 scores all cameras at once, and higher modes also break a hold and accept the best
// camera even if it scores 0 or is already current.
int CMorvexSet::chooseCamera(CMorvexActor* hero, int32_t mode) {
    // 1. Without a hero, camera 0.
    if (!hero) {
        if (currentCamera < 0 && cameraCount > 0) setCameraView(0);
        return 1;
    }
    // 2. Nothing on screen yet: a complete evaluation.
    if (currentCamera < 0) mode = 1;
    // 3. A running hold.
    if (mode < 2 && holdTime > 0.0f) {
        // A hold also outranks a mode 1 request. Time is taken off first, so the call in which it
        // runs out goes on to the evaluation.
        holdTime -= gFrameSeconds;
        if (holdTime > 0.0f) {
            if (heldCamera >= 0 && heldCamera < cameraCount && heldCamera != currentCamera) {
                setCameraView(heldCamera);
                return 1;
            }
            return 0;
        }
        mode = 1;
    }
    // 4. The renderer's modes are kept aside for the evaluation.
    holdTime = 0.0f;
    int32_t result = 0;
    {
        // The inner block ends before the choice is made, so setCameraView runs with the
        // renderer's own modes back in place.
        CRenderModesScope modes;
        // 5. The hero box in fixed point and its face planes.
        CBoundingBox3D box;
        hero->getBoundingBox(box);
        int32_t corners[8][3];
        for (int i = 0; i < 8; ++i) {
            CVector c;
            box.getCorner(c, i);
            // Rounded to 24.8 fixed point: 1.5 units become 384.
            corners[i][0] = int32_t(std::nearbyint(c.x * 256.0f));
            corners[i][1] = int32_t(std::nearbyint(c.y * 256.0f));
            corners[i][2] = int32_t(std::nearbyint(c.z * 256.0f));
        }
        for (SBoxFace& face : gHeroBoxFaces) {
            const int32_t* first = corners[face.corner[0]];
            // The first corner is enough, since all four lie in the plane. The shift removes the
            // normal's 16 fraction bits: a corner at x = 256 with normal 65535 gives 16776960 >>
            // 16 = 255. The 64-bit products prevent overflow.
            face.distance = int32_t((int64_t(face.normal[0]) * first[0] +
                                     int64_t(face.normal[1]) * first[1] +
                                     int64_t(face.normal[2]) * first[2]) >> 16);
        }
        // 6. The budget.
        int32_t budget = cameraCount;
        // A complete evaluation restarts at camera 0 and discards a half-finished pass, so its
        // choice does not mix in older scores.
        if (mode != 0) {
            avoidCamera = -1;
            avoidTimer = 0.0f;
            gNextCamera = 0;
        } else {
            // Aims at ten passes a second: 20 cameras at a frame time of 0.05 s give 10 * 20 *
            // 0.05 = 10 cameras, so a pass takes two calls. The minimum of 3 keeps small sets and
            // short frames moving.
            budget = int32_t(EVALUATIONS_PER_SECOND * float(cameraCount) * gFrameSeconds);
            budget = std::min(std::max(budget, MIN_BUDGET), cameraCount);
            avoidTimer -= gFrameSeconds;
            if (avoidTimer <= 0.0f) {
                avoidCamera = -1;
                avoidTimer = 0.0f;
            }
        }
        // 7. The hero's group and margin.
        const CVector heroPos = hero->position();
        const CVector centreLocal = box.centre();
        CVector centre;
        // The group is looked up for the middle of the box, turned and moved into the world, while
        // the distance and view tests below use the hero's position.
        hero->matrix.transformVector(centre, centreLocal);
        centre = CVector(centre.x + heroPos.x, centre.y + heroPos.y, centre.z + heroPos.z);
        const int32_t heroGroup = findDirectorGroup(centre);
        gHeroOutsideFlag = heroGroup == -1 ? 1 : 0;
        const float extent = std::max({box.maximum.x - box.minimum.x, box.maximum.y - box.minimum.y,
                                       box.maximum.z - box.minimum.z});
        // A box of 6 by 2 by 2 units gives 1.5 * 6 + 1 = 10.
        const float margin = 1.5f * extent + 1.0f;
        // 8. - 10. Score the cameras of this call.
        saveZBufferTable(gScreen.height);
        while (budget > 0 && gNextCamera < cameraCount) {
            const int32_t i = gNextCamera;
            const C3DSCamera& camera = cameras[i];
            float score = 0.0f;
            const float dx = camera.pos.x - heroPos.x, dy = camera.pos.y - heroPos.y,
                        dz = camera.pos.z - heroPos.z;
            // A hero outside all boxes has group -1 and so matches cameras whose group is -1 too.
            // The large negative score bars the others from the choice, whereas a plain 0 below
            // still leaves a camera usable as a fallback.
            if (camera.directorGroup != heroGroup) {
                score = NOT_IN_HERO_GROUP;
            } else if (!camera.directorEnabled ||
                       dx * dx + dy * dy + dz * dz > MAX_HERO_DISTANCE * MAX_HERO_DISTANCE ||
                       !camera.containsPoint(heroPos, margin)) {
                score = 0.0f;
            } else {
                score = gZThumbs[i].measureVisibility(hero, corners, gHeroBoxFaces);
            }
            // The bonus steadies the picture: with a raw score of 100 the current camera counts as
            // 300, so another must exceed that to take over. Complete evaluations compare the raw
            // scores.
            if (mode == 0 && score > 0.0f) {
                if (i == currentCamera) score *= CURRENT_BONUS;
                if (i == avoidCamera) score *= AVOID_PENALTY;
            }
            gDirectorScores[i] = score;
            // Kept between calls, so the next call goes on with the following camera. Until the
            // last one is scored no choice is made.
            ++gNextCamera;
            --budget;
        }
        restoreZBufferTable(gScreen.height);
    }
    // 11. Not every camera scored yet.
    if (gNextCamera < cameraCount) return 0;
    // 12. The choice.
    int32_t best = -1;
    // The strict comparison gives a tie to the lower index. Cameras outside the hero's group fail
    // the -1 test, and best stays -1 if no other is left.
    for (int32_t i = 0; i < cameraCount; ++i)
        if (gDirectorScores[i] > -1.0f && (best < 0 || gDirectorScores[i] > gDirectorScores[best]))
            best = i;
    // In modes 0 and 1 a running view is left only for a different camera with a score above zero,
    // so a hero hidden from every camera causes no switch.
    if (best >= 0 && (currentCamera < 0 || mode > 1 ||
                      (gDirectorScores[best] > 0.0f && best != currentCamera))) {
        // Updated only together with a switch, and before it, so the flag describes the choice of
        // the camera now shown.
        heroOutsideDirectorBoxes = gHeroOutsideFlag;
        setCameraView(best);
        result = 1;
    }
    gNextCamera = 0;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Director boxes and groups
// ---------------------------------------------------------------------------------------------

int directorBoxesOverlap(const CMorvexSet::SVDBox& a, const CMorvexSet::SVDBox& b) {
    CVector local[8];
    // Working in b's frame turns b into an axis-aligned box, so simple comparisons suffice. All
    // corners are stored, as the edge test below needs them.
    for (int i = 0; i < 8; ++i) {
        local[i] = intoBox(b, boxCorner(a, i));
        if (insideHalf(local[i], b.halfSize)) return 1;
    }
    CBoundingBox3D bBox;
    bBox.minimum = CVector(-b.halfSize.x, -b.halfSize.y, -b.halfSize.z);
    bBox.maximum = b.halfSize;
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1) {
            // Flipping one bit of a corner number gives the neighbour along that axis, for example
            // 5 ^ 1 = 4. Each edge is therefore tried from both ends.
            const CVector& to = local[i ^ bit];
            const CVector delta(to.x - local[i].x, to.y - local[i].y, to.z - local[i].z);
            // Only crossings between the edge's two ends count. If a encloses b completely, none
            // of its edges reaches b and the result is 0, which is why groupDirectorBoxes asks in
            // both orders.
            const float t = bBox.intersectLine(local[i], delta, nullptr);
            if (t >= 0.0f && t <= 1.0f) return 1;
        }
    return 0;
}

// Gives the index that stands for the whole group, the box at the end of the link chain, or -1 for
// a bad index. Although it is a lookup, it rewrites links.
int32_t CMorvexSet::directorBoxRoot(int32_t box) {
    if (box < 0 || box >= vdBoxCount) return -1;
    int32_t root = box;
    // The step limit ends the walk even if the links were to form a loop.
    for (int32_t steps = 0; vdBoxes[root].groupLink >= 0 && steps <= vdBoxCount; ++steps) {
        const int32_t next = vdBoxes[root].groupLink;
        if (next >= vdBoxCount) break;
        root = next;
    }
    // Every box passed on the way is linked straight to the root, which shortens later lookups:
    // with links 2 to 1 to 0, box 2 points at 0 afterwards. The old link is read before it is
    // overwritten.
    for (int32_t i = box; i != root && i >= 0 && i < vdBoxCount;) {
        const int32_t next = vdBoxes[i].groupLink;
        vdBoxes[i].groupLink = root;
        i = next;
    }
    return root;
}

// Rebuilds all groups from nothing, so a root index stored from before may no longer name a group.
void CMorvexSet::groupDirectorBoxes() {
    for (int32_t i = 0; i < vdBoxCount; ++i) vdBoxes[i].groupLink = -1;
    for (int32_t j = 0; j < vdBoxCount; ++j) {
        // Stays valid through the inner loop, as only other roots are linked below it. Groups join
        // through shared neighbours: if box 0 meets 1 and 1 meets 2, all three end under one root
        // even when 0 and 2 do not touch.
        const int32_t r = directorBoxRoot(j);
        for (int32_t k = j + 1; k < vdBoxCount; ++k) {
            const int32_t rk = directorBoxRoot(k);
            if (rk != r && (directorBoxesOverlap(vdBoxes[j], vdBoxes[k]) ||
                            directorBoxesOverlap(vdBoxes[k], vdBoxes[j])))
                vdBoxes[rk].groupLink = r;
        }
    }
}

int CMorvexSet::isPointInDirectorBox(int32_t box, const CVector& point) {
    if (box < 0 || box >= vdBoxCount) return 0;
    return insideHalf(intoBox(vdBoxes[box], point), vdBoxes[box].halfSize) ? 1 : 0;
}

// The index may be that of any box in the group, not just its root.
int CMorvexSet::isPointInDirectorGroup(int32_t box, const CVector& point) {
    const int32_t root = directorBoxRoot(box);
    if (root < 0) return 0;
    for (int32_t i = 0; i < vdBoxCount; ++i)
        if (directorBoxRoot(i) == root && isPointInDirectorBox(i, point)) return 1;
    return 0;
}

// The first box that holds the point decides. Its root is returned rather than its own index, so
// results can be compared with a plain equality, as chooseCamera does; -1 means that no box holds
// it.
int32_t CMorvexSet::findDirectorGroup(const CVector& point) {
    for (int32_t i = 0; i < vdBoxCount; ++i)
        if (isPointInDirectorBox(i, point)) return directorBoxRoot(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// The debug view
// ---------------------------------------------------------------------------------------------

void CMorvexSet::drawDirectorDebug() {
    int32_t order[MAX_SET_CAMERAS];
    const int32_t count = std::clamp(cameraCount, 0, MAX_SET_CAMERAS);
    for (int32_t i = 0; i < count; ++i) order[i] = i;
    // Exchange sort, highest first; only a strictly lower score moves down.
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = i + 1; j < count; ++j)
            if (gDirectorScores[order[i]] < gDirectorScores[order[j]]) std::swap(order[i], order[j]);
    int x = DEBUG_LEFT;
    // Further lines are placed below this one. On a screen 320 wide, images of width 64 start at
    // 2, 68, 134 and 200, and the fifth would end at 330, so it wraps.
    int y = gScreen.height - DEBUG_IMAGE_ROW;
    for (int32_t n = 0; n < std::min(count, int32_t(DEBUG_IMAGES)); ++n) {
        const int32_t i = order[n];
        const CZThumb& thumb = gZThumbs[i];
        // A camera without an image still takes up a place of the usual size, so its name and
        // score do not overlap the next one.
        const int w = thumb.width > 0 ? thumb.width : ZTHUMB_WIDTH;
        if (x + w > gScreen.width) {
            x = DEBUG_LEFT;
            y += DEBUG_LINE_DROP;
        }
        // Later lines would lie lower still, so the remaining cameras are skipped.
        if (y >= gScreen.height) break;
        thumb.drawDepth(x, y);
        drawString(cameras[i].name, x, y - (DEBUG_NAME_ROW - DEBUG_IMAGE_ROW));
        char text[32];
        std::snprintf(text, sizeof text, "%g", double(gDirectorScores[i]));
        drawString(text, x, y + (thumb.height > 0 ? thumb.height : ZTHUMB_HEIGHT));
        x += w + DEBUG_LEFT;
    }
}
