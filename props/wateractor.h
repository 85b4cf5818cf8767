// wateractor.h - CWaterActor, a flat, animated, tinted surface of water, rectangular or round,
// that rises by a height delta while its up condition holds and sinks back on its down
// condition. Its mesh (at most 1000 vertices, 2000 triangles) is built at set-up and drawn in the
// transparent pass with the sixteen frames "WATER0.RAW" .. "WATER15.RAW" (8 a second). It stands
// as ground type 6 ("WATER"), answers only laser ray queries (its triangles), and lets a laser
// through at 0.8 while reflecting 0.3.
//
// Stored properties: version 6 written, 2 to 6 read. Main thread only.
#pragma once

#include <cstdint>

#include "actors/actor.h"
#include "raster/pipeline3d.h"

constexpr int WATER_MAX_VERTICES = 1000;
constexpr int WATER_MAX_TRIANGLES = 2000;
constexpr int WATER_ROUND_RIM = 32;      // rim vertices of a round surface (and fan triangles)
constexpr int WATER_TEXTURE_FRAMES = 16; // "WATER0.RAW" .. "WATER15.RAW"
constexpr int WATER_SOUND_SIZE = 32;
constexpr int WATER_EVENT_SIZE = 100;
constexpr int32_t WATER_OPAQUE_ABOVE = 65000; // opacity above this draws lit opaque triangles
constexpr int32_t WATER_FACE_MODE = 615;      // the translucent face's drawing mode
constexpr int32_t WATER_GROUND_TYPE = 6;      // "WATER"
constexpr float WATER_LASER_PASS = 0.8f;
constexpr float WATER_LASER_REFLECT = 0.3f;
constexpr float WATER_MIN_SIZE = 0.5f; // editor sizing
constexpr float WATER_MAX_SIZE = 100.0f;
constexpr float WATER_MIN_MOVE_TIME = 0.001f; // a move time of 0 or less counts as this

// state values.
constexpr int32_t WATER_LOWERED = 0;
constexpr int32_t WATER_RISING = 1;
constexpr int32_t WATER_RAISED = 2;
constexpr int32_t WATER_LOWERING = 3;

// One mesh vertex: local and world position, texture coordinates (16.16 texels).
struct SWaterVertex {
    float x, y, z;
    float worldX, worldY, worldZ;
    int32_t u, v;
};

// One face record of the renderer: type, corner count 3, normal and distance (unused), then
// three corners (vertex index, u, v) and a fourth unused corner; 72 bytes.
constexpr int WATER_FACE_WORDS = FACE_CORNERS + 4 * FACE_TEX_STRIDE;

class CWaterActor : public CMorvexActor {
public:
    // The defaults below; in the set's draw list, not drawn late.
    CWaterActor();

    // Base set-up, the base height, the mesh (round or rectangular) and its world positions; the
    // texture animation restarts.
    void setup() override;
    // One step of gFrameSeconds: the texture animation, the conditions (the down condition wins
    // a frame where both hold), the state and the height. Fatal "CWaterActor::process - Bad
    // state" for a state outside 0..3.
    void process() override;
    // Nothing in shadow mode; the lit, tinted mesh, translucent at shade opacity (opaque lit
    // triangles above 65000). The visibility.
    int renderTransparent() override;
    // (-size.x / 2, -0.1, -size.z / 2) .. (size.x / 2, size.y + 0.1, size.z / 2).
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    // 3 (custom) for laser ray queries (rayType 3); 0 for every other query.
    int getCollisionType(SCollisionInfo& shape) override;
    int getGroundType() override; // 6
    // The base's, then passFraction 0.8 and reflectFraction 0.3.
    void laserHit(SLaserInfo& info) override;
    // Local segment: 2.0 when it misses the box or every triangle; else the nearest triangle's
    // fraction, with normalOut the negated plane normal.
    float customRayIntersect(const CVector& start, const CVector& dir, CVector* normalOut) override;
    SActorType* getActorType() override;
    // With Ctrl: Left/Right size.x, Down/Up size.z at 4.0 a second, within 0.5..100.0, size.y
    // 0.1; without: the base move. Set-up follows.
    void slew() override;
    void buildPropertyList(CActorPropertyList* list) override;
    int showEditorHelp(int row) override;
    void addFilesToExtractList(std::FILE* list) override; // nothing
    ~CWaterActor() override;
    void archive() override;

    // Fields, in this order.
    CVector size{4.0f, 0.1f, 4.0f};
    int32_t opacity = 0x8000;
    float heightDelta = 0.0f;
    float timeToMoveUp = 1.0f;
    float timeToMoveDown = 1.0f;
    char moveUpSound[WATER_SOUND_SIZE] = {};
    char moveDownSound[WATER_SOUND_SIZE] = {};
    char moveUpEvent[WATER_EVENT_SIZE] = "none";
    char moveDownEvent[WATER_EVENT_SIZE] = "none";
    float param = 0.0f;
    int32_t state = WATER_LOWERED;
    float patchSize = 1.0f;
    int32_t roundFlag = 0;
    int32_t colR = 255, colG = 255, colB = 255;
    int32_t vertexCount = 0;
    SWaterVertex vertices[WATER_MAX_VERTICES] = {};
    int32_t gridColumns = 0, gridRows = 0;
    int32_t triangles[WATER_MAX_TRIANGLES][WATER_FACE_WORDS] = {};
    int32_t textureFrame = 0;
    int32_t frameTimer = 0; // 16.16
    float baseHeight = 0.0f;
    int32_t triangleCount = 0;

private:
    void buildRound();
    void buildRectangle();
    void setFace(int index, const int32_t (&corners)[3][3]);
};

// The class's factory: a new water actor, or null when out of memory.
CMorvexActor* createCWaterActor();
