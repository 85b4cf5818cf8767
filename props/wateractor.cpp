// wateractor.cpp - the water actor: its mesh, rising and sinking, drawing, laser answers,
// sizing, help, property sheet and stored properties.
#include "props/wateractor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/propertylist.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "props/slewkeys.h"
#include "raster/rastersettings.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "scene/world/triangle.h"
#include "sets/collision.h"
#include "sets/set.h"
#include "weapons/shot.h"

namespace {

constexpr int32_t LASER_RAY = 3;
constexpr int32_t CUSTOM_COLLISION = 3;
// Lies outside the 0 to 1 range of a real hit, so any hit beats it.
constexpr float NO_HIT = 2.0f;
// Applied to the full size, not the half, so the rim passes through the corners of the size
// rectangle: a 4 by 4 surface gets a radius of 2.828, the distance from its centre to a corner at
// 2, 2.
constexpr float RIM_SCALE = 0.707f;
constexpr double TWO_PI = 2.0 * 3.14159265358979323846;
constexpr int32_t TEXEL_CENTRE = 128;
constexpr int32_t TILE_TEXELS = 64;
constexpr int TILE_REPEAT = 4;
constexpr int32_t ONE = 0x10000;
constexpr double FRAMES_PER_SECOND = 8.0;
constexpr float SIZE_RATE = 4.0f;
constexpr float SLEWED_THICKNESS = 0.1f;
constexpr float BOX_MARGIN = 0.1f;

const SPropertyChoice STATE_CHOICES[] = {{"Lowered", WATER_LOWERED},
                                         {"Rising", WATER_RISING},
                                         {"Raised", WATER_RAISED},
                                         {"Lowering", WATER_LOWERING}};

// The references are shared by all water actors and named once, on the first call. frame is not
// checked and must be 0 to 15, which the modulo in process ensures.
STextureRef* frameTexture(int frame) {
    static STextureRef frames[WATER_TEXTURE_FRAMES];
    static bool named = false;
    if (!named) {
        for (int i = 0; i < WATER_TEXTURE_FRAMES; ++i) {
            frames[i] = STextureRef{TEXTURE_REF_TYPE, 0, {}};
            std::snprintf(frames[i].name, sizeof frames[i].name, "WATER%d.RAW", i);
        }
        named = true;
    }
    return &frames[frame];
}

// Texels in 16.16 (truncated; a degenerate size's coordinate becomes INT32_MIN, never undefined).
int32_t texels(double value) { return truncToInt32(value * ONE); }

// World units as the renderer's 24.8, rounded.
int32_t fixedRounded(float value) { return truncToInt32(std::nearbyint(double(value) * 256.0)); }

// Cells of a side: trunc(side / patch); a negative or undefined count is none.
double cells(float side, float patch) {
    const double count = std::trunc(double(side) / double(patch));
    return count >= 0.0 ? count : 0.0;
}

// The product is taken in 64 bits because the tint can be any typed integer. A tint of 256 would
// leave a channel unchanged; the default 255 turns 65280 into 65025.
int32_t tinted(int32_t channel, int32_t tint) { return int32_t(int64_t(channel) * tint / 256); }

// Guards the divisions in process: a time of 0 becomes 0.001, so the move finishes almost at once
// instead of dividing by zero.
float moveTime(float seconds) { return seconds > 0.0f ? seconds : WATER_MIN_MOVE_TIME; }

float clampSize(float value) {
    return value < WATER_MIN_SIZE ? WATER_MIN_SIZE
                                  : (value > WATER_MAX_SIZE ? WATER_MAX_SIZE : value);
}

} // namespace

CMorvexActor* createCWaterActor() { return new (__FILE__, __LINE__) CWaterActor(); }

CWaterActor::CWaterActor() {
    drawNormal = 1;
    drawLate = 0;
}

CWaterActor::~CWaterActor() = default;

SActorType* CWaterActor::getActorType() { return &gTypeCWaterActor; }

void CWaterActor::setFace(int index, const int32_t (&corners)[3][3]) {
    int32_t* face = triangles[index];
    // Clearing first leaves the type, the plane words and the unused fourth corner at 0, also when
    // an earlier mesh used the same record.
    for (int w = 0; w < WATER_FACE_WORDS; ++w) face[w] = 0;
    face[FACE_COUNT] = 3;
    for (int c = 0; c < 3; ++c)
        for (int w = 0; w < FACE_TEX_STRIDE; ++w)
            face[FACE_CORNERS + c * FACE_TEX_STRIDE + w] = corners[c][w];
}

void CWaterActor::buildRound() {
    for (int i = 0; i < WATER_ROUND_RIM; ++i) {
        const double angle = double(i) / WATER_ROUND_RIM * TWO_PI;
        SWaterVertex& v = vertices[i];
        v.x = float(size.x * std::cos(angle) * RIM_SCALE);
        v.y = 0.0f;
        v.z = float(size.z * std::sin(angle) * RIM_SCALE);
        // The texture is laid over the disc once, centred on texel 128. With the rim at 0.707 of
        // the size, the coordinates run from about 37.5 to 218.5.
        v.u = texels(TEXEL_CENTRE + TEXEL_CENTRE * double(v.x) / size.x);
        v.v = texels(TEXEL_CENTRE + TEXEL_CENTRE * double(v.z) / size.z);
    }
    SWaterVertex& centre = vertices[WATER_ROUND_RIM];
    centre.x = centre.y = centre.z = 0.0f;
    centre.u = centre.v = TEXEL_CENTRE * ONE;
    vertexCount = WATER_ROUND_RIM + 1;
    for (int i = 0; i < WATER_ROUND_RIM; ++i) {
        // The modulo closes the fan: triangle 31 joins rim vertex 31 to vertex 0.
        const int next = (i + 1) % WATER_ROUND_RIM;
        const SWaterVertex &c = centre, &a = vertices[i], &b = vertices[next];
        setFace(i, {{WATER_ROUND_RIM, c.u, c.v}, {i, a.u, a.v}, {next, b.u, b.v}});
    }
    triangleCount = WATER_ROUND_RIM;
    gridColumns = gridRows = 0;
}

void CWaterActor::buildRectangle() {
    double columns = cells(size.x, patchSize), rows = cells(size.z, patchSize);
    // Doubles the patch until the grid fits the vertex array. A 100 by 100 surface with patch 1
    // needs 101 * 101 = 10201 vertices, then 2601, then 676 at patch 4, which fits. The field
    // itself changes, so the coarser patch remains when the surface is made smaller again. The
    // loop relies on setup having replaced a patch of 0 or less.
    while ((columns + 1.0) * (rows + 1.0) > WATER_MAX_VERTICES) {
        patchSize *= 2.0f;
        columns = cells(size.x, patchSize);
        rows = cells(size.z, patchSize);
    }
    const int32_t n = int32_t(columns), m = int32_t(rows);
    gridColumns = n;
    gridRows = m;
    vertexCount = 0;
    for (int i = 0; i <= m; ++i)
        for (int j = 0; j <= n; ++j) {
            SWaterVertex& v = vertices[vertexCount++];
            // The cells are stretched to fill the side exactly: size 4.5 with patch 1 gives 4
            // cells of 1.125. With no cells the division is skipped and the single column sits at
            // the edge.
            v.x = -size.x * 0.5f + (n > 0 ? size.x / float(n) * float(j) : 0.0f);
            v.y = 0.0f;
            v.z = -size.z * 0.5f + (m > 0 ? size.z / float(m) * float(i) : 0.0f);
            // Texture coordinates belong to the face corners here, because a shared vertex may end
            // one tile at texel 256 and start the next at 0.
            v.u = v.v = 0;
        }
    // Two triangles a cell cannot overflow the face array: there are fewer cells than vertices,
    // and at most 1000 vertices.
    triangleCount = 0;
    // Matches the row by row order of the vertex loop above. In a grid 4 cells wide, row 1, column
    // 2 is vertex 2 + 1 * 5 = 7.
    const auto at = [n](int row, int column) { return column + row * (n + 1); };
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) {
            // Each cell covers 64 texels and the pattern restarts every four cells: column 3 spans
            // 192 to 256, column 4 starts at 0, and column 5 spans 64 to 128.
            const int32_t su = (j % TILE_REPEAT) * TILE_TEXELS * ONE;
            const int32_t sv = (i % TILE_REPEAT) * TILE_TEXELS * ONE;
            const int32_t step = TILE_TEXELS * ONE;
            setFace(triangleCount++, {{at(i + 1, j + 1), su + step, sv + step},
                                      {at(i, j + 1), su + step, sv},
                                      {at(i, j), su, sv}});
            setFace(triangleCount++, {{at(i + 1, j), su, sv + step},
                                      {at(i + 1, j + 1), su + step, sv + step},
                                      {at(i, j), su, sv}});
        }
}

void CWaterActor::setup() {
    CMorvexActor::setup();
    // Solves the height formula of process backwards, so running setup again does not move the
    // water. At height 5 with delta 2 and param 0.5 the base is 4, and process returns to 4 + 1 =
    // 5.
    baseHeight = location.y - heightDelta * param;
    // A patch of 0 or less (typed or stored) would never fit: the default stands in.
    if (!(patchSize > 0.0f)) patchSize = 1.0f;
    if (roundFlag)
        buildRound();
    else
        buildRectangle();
    // Needs the finished mesh. These positions serve the light lookup in renderTransparent;
    // process does not refresh them, so lighting keeps using the height at set-up.
    for (int i = 0; i < vertexCount; ++i) {
        SWaterVertex& v = vertices[i];
        CVector world;
        localToWorld(world, CVector(v.x, v.y, v.z));
        v.worldX = world.x;
        v.worldY = world.y;
        v.worldZ = world.z;
    }
    textureFrame = 0;
    frameTimer = 0;
}

void CWaterActor::process() {
    const float dt = gFrameSeconds;
    // Counts texture frames in 16.16. At 60 frames a second each call adds 8738, so the eighth
    // call passes 65536 and carries 4368 over. A call advances the texture by one frame at most,
    // however long dt is.
    frameTimer += int32_t(double(dt) * ONE * FRAMES_PER_SECOND);
    if (frameTimer >= ONE) {
        frameTimer -= ONE;
        textureFrame = (textureFrame + 1) % WATER_TEXTURE_FRAMES;
    }
    // The state changes but param does not, so reversing halfway continues from the current height
    // without a jump. If the up condition holds while the water is already raised, the rising case
    // passes 1 and settles back to raised in the same call.
    if (gEventList.testCondition(moveUpEvent)) state = WATER_RISING;
    if (gEventList.testCondition(moveDownEvent)) state = WATER_LOWERING;
    switch (state) {
    case WATER_RISING:
        // The time covers the whole travel, whatever the height delta: with 2 seconds and dt 0.1,
        // param grows by 0.05.
        param += dt / moveTime(timeToMoveUp);
        if (param > 1.0f) {
            state = WATER_RAISED;
            param = 1.0f;
        }
        break;
    case WATER_RAISED:
        param = 1.0f;
        break;
    case WATER_LOWERING:
        param -= dt / moveTime(timeToMoveDown);
        if (param < 0.0f) {
            state = WATER_LOWERED;
            param = 0.0f;
        }
        break;
    case WATER_LOWERED:
        // The resting states force param, so a value typed into the sheet does not last while the
        // water is at rest.
        param = 0.0f;
        break;
    default:
        GTFO("CWaterActor::process - Bad state");
    }
    // Computed from the base each time instead of added up, so rounding errors do not build up in
    // the height.
    location.y = heightDelta * param + baseHeight;
}

int CWaterActor::renderTransparent() {
    CHECK_ACTOR(this);
    if (gRaster.shadowModeFlag) return 0;
    CBoundingBox3D world;
    SCollisionInfo boxShape;
    if (!getCollisionShape(world, boxShape, 1).isVisible()) return 0;
    setRenderTransform();
    gRenderer->setShade(opacity);
    gRenderer->setAdditive(0);
    gRenderer->texture(frameTexture(textureFrame));
    // Static because 1000 points of three words are large for the stack; all water actors share
    // it, and each call refills the part it uses.
    static int32_t positions[WATER_MAX_VERTICES][3];
    for (int i = 0; i < vertexCount; ++i) {
        positions[i][0] = fixedRounded(vertices[i].x);
        positions[i][1] = fixedRounded(vertices[i].y);
        positions[i][2] = fixedRounded(vertices[i].z);
    }
    // Vertex i becomes pool entry i, the same number the face records hold, so the mesh order must
    // not change between building and drawing.
    gSet.rotateVerticies(vertexCount, &positions[0][0]);
    for (int i = 0; i < vertexCount; ++i) {
        const SWaterVertex& v = vertices[i];
        // Has to come before the tinting, which scales the light this leaves in pool entry i.
        gSet.getOmniLightAt(CVector(v.worldX, v.worldY, v.worldZ), CVector(0, 0, 0), i);
        SVertex48& lit = gVertexPool[i];
        lit.shade = tinted(lit.shade, colR);
        lit.lightGreen = tinted(lit.lightGreen, colG);
        lit.lightBlue = tinted(lit.lightBlue, colB);
    }
    // The default opacity of 32768 takes the face by face path; only values above 65000 use the
    // batch call.
    if (opacity > WATER_OPAQUE_ABOVE)
        gSet.drawPolygons(&triangles[0][0], triangleCount, -1);
    else
        for (int t = 0; t < triangleCount; ++t) gRenderer->drawFace(triangles[t], WATER_FACE_MODE);
    gRenderer->setScreenCulling(0);
    restoreRenderTransform();
    return 1;
}

CBoundingBox3D& CWaterActor::getBoundingBox(CBoundingBox3D& box) {
    // The mesh lies at local y 0, so the margin gives the box some height even when size.y is 0.
    // customRayIntersect uses this box as its first test.
    box.minimum = CVector(-size.x * 0.5f, -BOX_MARGIN, -size.z * 0.5f);
    box.maximum = CVector(size.x * 0.5f, size.y + BOX_MARGIN, size.z * 0.5f);
    return box;
}

int CWaterActor::getCollisionType(SCollisionInfo& shape) {
    return shape.rayType == LASER_RAY ? CUSTOM_COLLISION : 0;
}

int CWaterActor::getGroundType() { return WATER_GROUND_TYPE; }

void CWaterActor::laserHit(SLaserInfo& info) {
    // The base goes first so that the two fractions set here are the ones that remain.
    CMorvexActor::laserHit(info);
    info.passFraction = WATER_LASER_PASS;
    info.reflectFraction = WATER_LASER_REFLECT;
}

float CWaterActor::customRayIntersect(const CVector& start, const CVector& dir,
                                      CVector* normalOut) {
    CBoundingBox3D box;
    getBoundingBox(box);
    // Rejects a segment that misses the box before up to 2000 triangles are tried.
    const float entry = box.intersectLine(start, dir, nullptr);
    if (entry < 0.0f || entry > 1.0f) return NO_HIT;
    float best = NO_HIT;
    CMorvexTriangle triangle;
    for (int t = 0; t < triangleCount; ++t) {
        // Follows the layout written by setFace: the first word of each corner is its vertex
        // index, and the texture words are skipped.
        const int32_t* corner = &triangles[t][FACE_CORNERS];
        const SWaterVertex& a = vertices[corner[0]];
        const SWaterVertex& b = vertices[corner[FACE_TEX_STRIDE]];
        const SWaterVertex& c = vertices[corner[2 * FACE_TEX_STRIDE]];
        triangle.set(CVector(a.x, a.y, a.z), CVector(b.x, b.y, b.z), CVector(c.x, c.y, c.z));
        const float fraction = triangle.intersectSegment(start, dir);
        // Keeps the nearest hit; on a tie, as on an edge shared by two cells, the earlier triangle
        // stays.
        if (fraction < 0.0f || fraction > 1.0f || fraction >= best) continue;
        best = fraction;
        if (normalOut)
            *normalOut = CVector(-triangle.normal.x, -triangle.normal.y, -triangle.normal.z);
    }
    return best;
}

void CWaterActor::slew() {
    if (gKeyboard->isDown(SLEW_KEY_CTRL)) {
        const float step = gFrameSeconds * SIZE_RATE;
        if (gKeyboard->isDown(SLEW_KEY_LEFT)) size.x -= step;
        if (gKeyboard->isDown(SLEW_KEY_RIGHT)) size.x += step;
        if (gKeyboard->isDown(SLEW_KEY_DOWN)) size.z -= step;
        if (gKeyboard->isDown(SLEW_KEY_UP)) size.z += step;
        size.x = clampSize(size.x);
        size.z = clampSize(size.z);
        size.y = SLEWED_THICKNESS;
    } else {
        CMorvexActor::slew();
    }
    // Runs after either branch: a new size needs a new mesh, and a moved actor needs a new base
    // height, or process would pull it back to the old one.
    setup();
}

// The sheet gets the fields' addresses, but patch size and the round flag affect the mesh only
// when setup runs again.
void CWaterActor::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addInt("Opacity", &opacity, nullptr);
    list->addFloat("Height delta", &heightDelta, nullptr);
    list->addFloat("Time to move up", &timeToMoveUp, nullptr);
    list->addFloat("Time to move down", &timeToMoveDown, nullptr);
    list->addSound("Move up sound", moveUpSound);
    list->addSound("Move down sound", moveDownSound);
    list->addCondition("Move up condition", moveUpEvent);
    list->addCondition("Move down condition", moveDownEvent);
    list->addFloat("Parameter", &param, nullptr);
    // The 4 must equal the number of entries in STATE_CHOICES.
    list->addEnum("State", 4, STATE_CHOICES, &state);
    list->addFloat("Patch size", &patchSize, nullptr);
    list->addBool("Round", &roundFlag);
    list->addInt("Red value", &colR, nullptr);
    list->addInt("Green value", &colG, nullptr);
    list->addInt("Blue value", &colB, nullptr);
}

int CWaterActor::showEditorHelp(int row) {
    row = CMorvexActor::showEditorHelp(row);
    return drawHelpText(row, "With CTRL held down, use slew keys to size water plane.");
}

void CWaterActor::addFilesToExtractList(std::FILE*) {}

void CWaterActor::archive() {
    CMorvexActor::archive();
    const int32_t version = gVersionCWaterActor;
    ioVector(&size, "size");
    ioInt(&opacity, "opacity");
    // Version 2 has one time, one sound and one condition for moving; they go into the up fields.
    // The down fields and state keep what they held, for a new actor a down time of 1.0, the down
    // condition "none" and the lowered state.
    if (version == 2) {
        ioFloat(&heightDelta, "heightDelta");
        ioFloat(&timeToMoveUp, "timeToMove");
        ioString(moveUpSound, "moveSound");
        ioString(moveUpEvent, "moveEvent");
        ioFloat(&param, "param");
    }
    if (version >= 3) {
        ioFloat(&heightDelta, "heightDelta");
        ioFloat(&timeToMoveUp, "timeToMoveUp");
        ioFloat(&timeToMoveDown, "timeToMoveDown");
        ioString(moveUpSound, "moveUpSound");
        ioString(moveDownSound, "moveDownSound");
        ioString(moveUpEvent, "moveUpEvent");
        ioString(moveDownEvent, "moveDownEvent");
        ioFloat(&param, "param");
        ioInt(&state, "state");
    }
    // Later versions add fields at the end, each behind its own test. A version 4 record sets
    // patchSize but leaves roundFlag and the colours as they were, 0 and 255 for a new actor.
    if (version >= 4) ioFloat(&patchSize, "patchSize");
    if (version >= 5) ioInt(&roundFlag, "roundFlag");
    if (version >= 6) {
        ioInt(&colR, "colR");
        ioInt(&colG, "colG");
        ioInt(&colB, "colB");
    }
}
