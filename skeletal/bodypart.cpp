// bodypart.cpp - the severed body part actor: creation, geometry, launch and the compact
// orientation, the physics box, the frame step with its fires, drawing, the editor placement and
// the stored block.
#include "skeletal/bodypart.h"

#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/simrandom.h"
#include "foundation/console.h"
#include "foundation/fileio.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "raster/pipeline3d.h"
#include "raster/rastersettings.h"
#include "raster/renderer.h"
#include "sets/collision.h"
#include "sets/set.h"
#include "skeletal/damage.h"
#include "skeletal/deformable.h"
#include "ui/edtools.h"
#include "ui/picklist.h"
#include "weapons/gore.h"

namespace {

// Keeps a severed part as a triangle mesh in local coordinates times 256 and moves it as one
// physics cuboid. Once the mesh is filled, launch turns it compactly, centres it, derives box and
// normals in finishGeometry and starts the cuboid in startMoving. From then on process copies the
// cuboid's place into the actor until simTimer runs out, and the fires follow. Drawing is split
// between render for the opaque mesh and renderTransparent for a transparent mesh and flames,
// linked by the visible field. A part read by archive skips launch, because its stored mesh is
// already turned and centred.
constexpr float PI = 3.1415926535f;
constexpr float BODY_PART_DROP_TIME = 10.0f;
constexpr float BODY_PART_DRIP_CHANCE = 0.08f;
constexpr int32_t BODY_PART_MODE_TRANSPARENT = 743;
// Stored vertices lie within the distance an actor may stand from the origin (x 256).
constexpr int64_t BODY_PART_MAX_COORDINATE = int64_t(ACTOR_MAX_DISTANCE) * 256;

// A rotation as 16.16 entries (truncated toward zero).
void fixedRotation(const CVector& angles, int32_t out[3][3]) {
    // Rotation entries lie between -1 and 1, so the results stay within about 65536 either way; an
    // entry of 0.5 becomes 32768.
    CMatrix rotation;
    rotation.setRotation(angles);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r][c] = int32_t(rotation.m[r][c] * 65536.0f);
}

// One row of a 16.16 product: each 64-bit product shifted down by 16, then summed.
int32_t fixedRow(const int32_t row[3], const int32_t v[3]) {
    // The products need 64 bits: an entry of 65536 times a coordinate of 32768 (128 units) is
    // already 2^31. An entry of 32768 (one half) times 256 gives 128 after the shift.
    int64_t sum = 0;
    for (int c = 0; c < 3; ++c) sum += (int64_t(row[c]) * v[c]) >> 16;
    return int32_t(sum);
}

// Wraps the out-parameter form of localToWorld so that callers can use the result inside an
// expression.
CVector worldPointOf(const CMorvexActor& actor, const CVector& local) {
    CVector out;
    actor.localToWorld(out, local);
    return out;
}

} // namespace

// Returns a bare part; unlike createBodyPart it sets no place or velocity and does not add the
// part to gSit.
CMorvexActor* createCBodyPart() { return new (__FILE__, __LINE__) CBodyPart(); }

CBodyPart::CBodyPart() {
    boundingBox.minimum = CVector(0.0f, 0.0f, 0.0f);
    boundingBox.maximum = CVector(0.0f, 0.0f, 0.0f);
    std::memset(textures, 0, sizeof textures);
}

// Zero counts take the freeing branch of setCounts for all four mesh arrays.
CBodyPart::~CBodyPart() { setCounts(0, 0); }

SActorType* CBodyPart::getActorType() { return &gTypeCBodyPart; }

// Makes the actor without a mesh. The geometry has to be added before launch is called, since
// launch gives up on an empty part. The velocity is only stored here; startMoving hands it to the
// physics box.
CBodyPart* createBodyPart(const CVector& position, const CVector& orientation,
                          const CVector* velocity, const CMorvexActor* scaleSource,
                          int32_t dontUseNormals, int32_t transparentGeometryFlag,
                          int32_t bloodType) {
    CBodyPart* part = new (__FILE__, __LINE__) CBodyPart();
    if (!part) GTFO("Can't create body part!");
    part->location.x = position.x;
    part->location.y = position.y;
    part->location.z = position.z;
    part->orient = orientation;
    part->updateOrientation();
    if (velocity) {
        part->launchVelocity = *velocity;
    } else {
        // Without a given velocity the part flies up at speed 10, between 45 and 90 degrees above
        // the horizon. The upward share is therefore at least about 7.07, and the heading may be
        // any direction.
        const float elevation = randomFloat(PI / 4.0f, PI / 2.0f);
        const float heading = randomFloat(0.0f, 2.0f * PI);
        part->launchVelocity =
            CVector(10.0f * std::cos(elevation) * std::cos(heading), 10.0f * std::sin(elevation),
                    10.0f * std::cos(elevation) * std::sin(heading));
    }
    gSit->assignDefaultName(part);
    gSit->addActor(part);
    if (scaleSource)
        for (int i = 0; i < 3; ++i) part->scale[i] = scaleSource->scale[i];
    part->dontUseNormals = dontUseNormals;
    part->transparentGeometryFlag = transparentGeometryFlag;
    // A transparent mesh is skipped by render outside the shadow pass and drawn by
    // renderTransparent instead, so the late flag follows the geometry flag.
    part->drawLate = transparentGeometryFlag;
    part->bloodType = bloodType;
    return part;
}

// ---------------------------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------------------------

void CBodyPart::setCounts(int32_t newVertexCount, int32_t newTriCount) {
    // Resizes one array keeping what fits and zeroing what is new; false when memory ran out
    // (the old array then stays).
    auto resize = [](auto*& array, int32_t oldCount, int32_t newCount) -> bool {
        using Element = std::remove_pointer_t<std::remove_reference_t<decltype(array)>>;
        // Freed explicitly, because the result of realloc with size zero depends on the library.
        if (newCount <= 0) {
            std::free(array);
            array = nullptr;
            return true;
        }
        // The result goes into its own pointer, since assigning a failed realloc to array would
        // lose the old block.
        auto* grown =
            static_cast<Element*>(std::realloc(array, sizeof(Element) * size_t(newCount)));
        if (!grown) return false;
        // realloc leaves the added tail undefined. Growing from 3 to 5 clears entries 3 and 4.
        if (newCount > oldCount)
            std::memset(static_cast<void*>(grown + oldCount), 0,
                        sizeof(Element) * size_t(newCount - oldCount));
        array = grown;
        return true;
    };
    // Both arrays of a pair must be resized from the same old count, so the fields change only
    // after all four are done.
    const int32_t oldVertices = vertexCount;
    const int32_t oldTriangles = triCount;
    if (!resize(vertices, oldVertices, newVertexCount) ||
        !resize(normals, oldVertices, newVertexCount))
        GTFO("CBodyPart::setCounts - out of memory for vertices - vertexCount = %d",
             newVertexCount);
    if (!resize(triangles, oldTriangles, newTriCount) ||
        !resize(triangleTextures, oldTriangles, newTriCount))
        GTFO("CBodyPart::setCounts - out of memory for triangles - triCount = %d", newTriCount);
    // A negative request has freed the arrays like zero did, so the stored count must be zero too.
    vertexCount = newVertexCount > 0 ? newVertexCount : 0;
    triCount = newTriCount > 0 ? newTriCount : 0;
}

// Returns the table index that triangleTextures stores, so triangles with the same texture share
// one entry.
int32_t CBodyPart::findOrAddTexture(const char* textureName) {
    for (int32_t i = 0; i < textureCount; ++i)
        if (equalFolded(textures[i].name, textureName)) return i;
    // Tested after the search, so a full table still resolves names it already holds.
    if (textureCount >= BODY_PART_MAX_TEXTURES) GTFO("Too many body part textures!");
    STextureRef& ref = textures[textureCount];
    std::memset(&ref, 0, sizeof ref);
    copyString(ref.name, sizeof ref.name, textureName);
    return textureCount++;
}

void CBodyPart::addModel(const char* modelName, const CVector& localPosition,
                         const CVector& localAngles) {
    // A full list drops the extra model without a message; the part stays valid.
    if (modelCount >= BODY_PART_MAX_MODELS) return;
    SBodyPartModel& model = models[modelCount++];
    model.localPosition = localPosition;
    model.localAngles = localAngles;
    model.instance.setModelName(modelName);
    model.instance.preCache();
}

void CBodyPart::ignite(const CVector& localPosition) {
    // With the list full nothing changes, not even the timer or the textures.
    if (fireCount >= BODY_PART_MAX_FIRES) return;
    SBodyPartFire& fire = fires[fireCount++];
    fire.localPosition = localPosition;
    // The flame wants a world position, while the fire keeps the local one so that later steps can
    // place it again as the part moves.
    const CVector world = worldPointOf(*this, localPosition);
    fire.flame.location.x = world.x;
    fire.flame.location.y = world.y;
    fire.flame.location.z = world.z;
    fire.flame.setup();
    fire.flame.globeScalar = 0.0f;
    fire.flame.flameSize = CVector(1.5f, 3.0f, 1.5f);
    drawLate = 1;
    // A burning part gets a single texture for its whole mesh. The table shrinks to one entry, so
    // each triangle index must go back to 0 below or it could point past textureCount.
    textureCount = 1;
    std::memset(&textures[0], 0, sizeof textures[0]);
    copyString(textures[0].name, sizeof textures[0].name, "CHAR2.RAW");
    for (int32_t t = 0; t < triCount; ++t) triangleTextures[t] = 0;
    // One timer serves all fires of the part, so each new fire restarts the burning time for the
    // earlier ones as well.
    fireTimer = randomFloat(12.0f, 20.0f);
}

// Guards the code that needs a real mesh. On true the arrays are already freed, so callers must
// return at once; reading vertices[0] would go through a null pointer.
bool CBodyPart::removeWhenDegenerate() {
    if (vertexCount >= 3 && triCount >= 1) return false;
    wasCreated = 2;
    setCounts(0, 0);
    boundingBox.minimum = CVector(0.0f, 0.0f, 0.0f);
    boundingBox.maximum = CVector(0.0f, 0.0f, 0.0f);
    return true;
}

// Tries 144 turns in steps of 30 degrees and applies the best one to the mesh. The out arrays
// receive the extents of the turned vertices, which launch uses to find the centre. At least one
// vertex is required, or the extents would keep their start values.
void CBodyPart::findCompactOrientation(int32_t minimum[3], int32_t maximum[3]) {
    int64_t bestScore = INT64_MAX;
    CVector bestAngles(0.0f, 0.0f, 0.0f);
    for (int j = 0; j < 12; ++j) {
        for (int i = 0; i < 12; ++i) {
            // Pitch i x pi/6 and bank j x pi/6 (angles are pitch, heading, bank in memory).
            const CVector angles(float(i) * PI / 6.0f, 0.0f, float(j) * PI / 6.0f);
            int32_t m[3][3];
            fixedRotation(angles, m);
            int32_t lo[3] = {2147483647, 2147483647, 2147483647};
            int32_t hi[3] = {-2147483647, -2147483647, -2147483647};
            for (int32_t v = 0; v < vertexCount; ++v) {
                for (int r = 0; r < 3; ++r) {
                    const int32_t turned = fixedRow(m[r], vertices[v]);
                    if (turned < lo[r]) lo[r] = turned;
                    if (turned > hi[r]) hi[r] = turned;
                }
            }
            const int64_t xExtent = int64_t(hi[0]) - lo[0];
            const int64_t yExtent = int64_t(hi[1]) - lo[1];
            // Only x and y count, which tends to lay the longest side along z. A part of 512 by
            // 2048 by 256 scores 2048 as it stands, but about 512 once a quarter turn swaps y and
            // z.
            const int64_t score = xExtent > yExtent ? xExtent : yExtent;
            // The zero turn is tried first and ties do not replace it, so a mesh that cannot
            // improve is left unturned.
            if (score < bestScore) {
                bestScore = score;
                bestAngles = angles;
                for (int r = 0; r < 3; ++r) {
                    minimum[r] = lo[r];
                    maximum[r] = hi[r];
                }
            }
        }
    }
    // Uses the same fixed-point arithmetic as the trial, so the extents saved above fit the
    // vertices it writes.
    rotateGeometry(bestAngles);
}

void CBodyPart::rotateGeometry(const CVector& angles) {
    // No turn changes nothing (and leaves the orientation's bits exactly as they are).
    if (angles.x == 0.0f && angles.y == 0.0f && angles.z == 0.0f) return;
    int32_t m[3][3];
    fixedRotation(angles, m);
    for (int32_t v = 0; v < vertexCount; ++v) {
        // All three rows need the old coordinates, but the loop overwrites the vertex one
        // component at a time.
        const int32_t in[3] = {vertices[v][0], vertices[v][1], vertices[v][2]};
        for (int r = 0; r < 3; ++r) vertices[v][r] = fixedRow(m[r], in);
    }
    // The mesh turned by R; the actor turned by R^-1 keeps it in place in the world.
    CMatrix turn;
    turn.setRotation(angles);
    CMatrix inverse = turn;
    inverse.invert();
    CMatrix::multiply(matrix, inverse).getAngles(orient);
    // Must come before the world points of the fires are taken below, because the actor's angles
    // have just changed.
    updateOrientation();
    for (int32_t i = 0; i < fireCount; ++i) {
        CVector turned;
        // Fires and attached models turn with the mesh, so each stays on the same spot of it.
        turn.transformVector(turned, fires[i].localPosition);
        fires[i].localPosition = turned;
        const CVector world = worldPointOf(*this, turned);
        fires[i].flame.location.x = world.x;
        fires[i].flame.location.y = world.y;
        fires[i].flame.location.z = world.z;
    }
    for (int32_t i = 0; i < modelCount; ++i) {
        CVector turned;
        turn.transformVector(turned, models[i].localPosition);
        models[i].localPosition = turned;
        CMatrix own;
        own.setRotation(models[i].localAngles);
        // The model's own rotation applies first and the mesh turn after it, hence this order of
        // the factors.
        CMatrix::multiply(turn, own).getAngles(models[i].localAngles);
    }
}

// To be called once, after the mesh, models and fires are in place. Another call could turn and
// shift the part again.
void CBodyPart::launch() {
    if (removeWhenDegenerate()) return;
    int32_t minimum[3], maximum[3];
    findCompactOrientation(minimum, maximum);
    int32_t centre[3];
    // The sum is made in 64 bits because two large extents could overflow 32. Extents of -100 and
    // 300 give a centre of 100, and the vertices then span -200 to 200.
    for (int r = 0; r < 3; ++r) centre[r] = int32_t((int64_t(minimum[r]) + maximum[r]) / 2);
    for (int32_t v = 0; v < vertexCount; ++v)
        for (int r = 0; r < 3; ++r) vertices[v][r] -= centre[r];
    // The same shift in model units: a centre of 256 becomes an offset of -1.
    const CVector offset(-float(centre[0]) / 256.0f, -float(centre[1]) / 256.0f,
                         -float(centre[2]) / 256.0f);
    CVector moved;
    rotateToWorld(moved, offset);
    // The mesh moved by offset inside the actor, so the actor moves by the opposite amount in
    // world axes and the part does not jump.
    location.x -= moved.x;
    location.y -= moved.y;
    location.z -= moved.z;
    auto shift = [&offset](CVector& v) {
        v.x += offset.x;
        v.y += offset.y;
        v.z += offset.z;
    };
    for (int32_t i = 0; i < modelCount; ++i) shift(models[i].localPosition);
    for (int32_t i = 0; i < fireCount; ++i) {
        shift(fires[i].localPosition);
        // Taken after location has changed, since the world point depends on it.
        const CVector world = worldPointOf(*this, fires[i].localPosition);
        fires[i].flame.location.x = world.x;
        fires[i].flame.location.y = world.y;
        fires[i].flame.location.z = world.z;
    }
    // The order matters: the physics cuboid gets its size from the bounding box that
    // finishGeometry sets.
    finishGeometry();
    startMoving();
}

// Derives what follows from vertices and triangles alone, the box and the normals. Both launch and
// the reading branch of archive use it, so neither result has to be stored.
void CBodyPart::finishGeometry() {
    if (removeWhenDegenerate()) return;
    // The box of the vertices (after a launch: the compact orientation's extents, centred).
    int32_t minimum[3], maximum[3];
    // Starting from a real vertex keeps the box tight even when the mesh lies far to one side of
    // the origin. Dividing by 256 later turns 384 into 1.5 units.
    for (int r = 0; r < 3; ++r) minimum[r] = maximum[r] = vertices[0][r];
    for (int32_t v = 1; v < vertexCount; ++v)
        for (int r = 0; r < 3; ++r) {
            if (vertices[v][r] < minimum[r]) minimum[r] = vertices[v][r];
            if (vertices[v][r] > maximum[r]) maximum[r] = vertices[v][r];
        }
    boundingBox.minimum =
        CVector(float(minimum[0]) / 256.0f, float(minimum[1]) / 256.0f, float(minimum[2]) / 256.0f);
    boundingBox.maximum =
        CVector(float(maximum[0]) / 256.0f, float(maximum[1]) / 256.0f, float(maximum[2]) / 256.0f);
    // Vertex normals: the sum of the face normals, scaled to 65535 in double precision.
    // (The sums are kept in 64 bits: many faces meeting at one vertex cannot overflow them.)
    std::vector<int64_t> sums(size_t(vertexCount) * 3, 0);
    for (int32_t t = 0; t < triCount; ++t) {
        SBodyPartTriangle& tri = triangles[t];
        tri.words[FACE_COUNT] = 3;
        // Fills the plane words of the triangle, from which the sums below take the face normal.
        computeTexFacePlane(&vertices[0][0], tri.words);
        for (int k = 0; k < 3; ++k) {
            const size_t corner = size_t(tri.corner(k));
            for (int r = 0; r < 3; ++r) sums[corner * 3 + r] += tri.words[FACE_NORMAL_A + r];
        }
    }
    // A sum of (0, 131070, 0) becomes (0, 65535, 0). A vertex that no triangle uses, or whose
    // faces cancel out, has length zero and gets a zero normal.
    for (int32_t v = 0; v < vertexCount; ++v) {
        const int64_t* n = &sums[size_t(v) * 3];
        const double x = double(n[0]), y = double(n[1]), z = double(n[2]);
        const double length = std::sqrt(x * x + y * y + z * z);
        for (int r = 0; r < 3; ++r)
            normals[v][r] = length <= 0.0 ? 0 : truncToInt32(double(n[r]) * 65535.0 / length);
    }
}

void CBodyPart::startMoving() {
    // The cuboid is set up first because both velocities are given to it. They go in separate
    // calls, with the spin range about y three times as wide as about x and z.
    setupSimBox();
    simBox.setVelocity(&launchVelocity, nullptr);
    CVector spin;
    spin.x = randomFloat(-PI, PI);
    spin.z = randomFloat(-PI, PI);
    spin.y = randomFloat(-3.0f * PI, 3.0f * PI);
    simBox.setVelocity(nullptr, &spin);
}

void CBodyPart::setupSimBox() {
    if (removeWhenDegenerate()) return;
    CBoundingBox3D box;
    getBoundingBox(box);
    const CVector localCentre = box.centre();
    const CVector size(box.maximum.x - box.minimum.x, box.maximum.y - box.minimum.y,
                       box.maximum.z - box.minimum.z);
    // After launch the local centre is at the origin up to rounding, which is why process can copy
    // the cuboid's position straight into location.
    simBox.setupCuboid(worldPointOf(*this, localCentre), orient, size, BODY_PART_WEIGHT);
}

// ---------------------------------------------------------------------------------------------
// Frame step
// ---------------------------------------------------------------------------------------------

void CBodyPart::dripBlood() {
    // The chance holds per call, so the rate follows the number of steps: 50 steps give about four
    // drops.
    if (randomChance(BODY_PART_DRIP_CHANCE)) gGore->addBloodParticle(position(), nullptr, bloodType);
}

// Every path of process past its degenerate check ends here, so fires burn down whether the part
// flies, rests or is carried.
void CBodyPart::processFires(float dt) {
    if (fireCount == 0) return;
    fireTimer -= dt;
    if (fireTimer < 0.0f) {
        // All fires go out together; the single texture set by ignite stays on the mesh.
        fireCount = 0;
        fireTimer = 0.0f;
        return;
    }
    for (int32_t i = 0; i < fireCount; ++i) {
        CFlame& flame = fires[i].flame;
        const CVector world = worldPointOf(*this, fires[i].localPosition);
        flame.location.x = world.x;
        flame.location.y = world.y;
        flame.location.z = world.z;
        // Flames shrink evenly over the last five seconds. At 2.5 seconds left s is 0.5, and the
        // size is 0.75 by 1.5 by 0.75.
        const float s = fireTimer < 5.0f ? fireTimer * 0.2f : 1.0f;
        flame.flameSize = CVector(1.5f * s, 3.0f * s, 1.5f * s);
        flame.step(dt);
    }
}

// Picks one of four paths: resting in the background, carried, out of simulation time, or moving.
// Only the last one runs the physics and can do damage.
void CBodyPart::process() {
    CHECK_ACTOR(this);
    if (removeWhenDegenerate()) return;
    const float dt = gFrameSeconds;
    if (renderInBackground != 0 && !simBox.awake) {
        processFires(dt);
        return;
    }
    if (carriedByActor || simBox.awake) dripBlood();
    // While carried the physics is skipped and simTimer stands still; dropAt sets up both again.
    if (carriedByActor) {
        processFires(dt);
        return;
    }
    // Limits how long a part may move. Once the timer is at 0, any further step with a positive dt
    // lands here again, so the part rests until dropAt refills it.
    simTimer -= dt;
    if (simTimer < 0.0f) {
        simBox.awake = 0;
        simTimer = 0.0f;
        processFires(dt);
        return;
    }
    // Kept from before the physics step as the start of the damage segment.
    const CVector oldPosition = position();
    simBox.simulate(dt);
    location.x = simBox.position.x;
    location.y = simBox.position.y;
    location.z = simBox.position.z;
    orient = simBox.orientation;
    updateOrientation();
    const CVector& v = simBox.velocity;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (speed > BODY_PART_DAMAGE_SPEED && !gEventList.testCondition("disableBodyPartDamage")) {
        SDamageInfo damage;
        damage.amount = randomFloat(10.0f, 15.0f);
        damage.source = this;
        damage.sourceCarrier = this;
        // The whole path of this step is tested, because a fast part could otherwise pass a
        // character between two frames.
        gSet.damageCharactersAlongSegment(oldPosition, position(), damage);
    }
    processFires(dt);
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

void CBodyPart::drawGeometry(int32_t mode) {
    // Needs a mesh with at least one vertex and one triangle, and the render transform already
    // set. Turning and lighting handle the whole mesh once, before any triangle is drawn.
    gSet.rotateVerticies(vertexCount, &vertices[0][0]);
    gSet.lightVerticies(vertexCount, triCount, triangles[0].words, &vertices[0][0], 3,
                        &normals[0][0]);
    const bool shadow = gRaster.shadowModeFlag != 0;
    // With one texture, or in the shadow pass where none is selected, the whole list goes out in a
    // single call.
    if (textureCount == 1 || shadow) {
        if (!shadow) gRenderer->texture(&textures[0]);
        gRenderer->drawTriangleList(triangles[0].words, triCount, mode);
    } else {
        int32_t current = -1;
        for (int32_t t = 0; t < triCount; ++t) {
            const int32_t texture = triangleTextures[t];
            // Triangles keep their order and only a change of index selects a texture: 0, 0, 1, 1,
            // 0 makes three selections.
            if (t == 0 || texture != current) {
                current = texture;
                // An index outside the table leaves the previously selected texture in use.
                if (texture >= 0 && texture < textureCount) gRenderer->texture(&textures[texture]);
            }
            gRenderer->drawTriangleList(triangles[t].words, 1, mode);
        }
    }
    gRenderer->setClipping(1);
}

int CBodyPart::render() {
    CHECK_ACTOR(this);
    // At level 2 renderBackground draws the mesh, so nothing is drawn here. The result is 1 only
    // for a visible part that still burns.
    if (renderInBackground >= 2) return visible && fireCount > 0 ? 1 : 0;
    if (vertexCount < 3 || triCount < 1) return 0;
    // Shared state of the set, so it goes back to 0 below; the early returns stand before it for
    // that reason.
    gSet.ignoreNormals = dontUseNormals;
    setRenderTransform();
    CBoundingBox3D world;
    world.clear();
    // All eight corners are needed, since a turned box is not bounded by its turned minimum and
    // maximum alone.
    for (int corner = 0; corner < 8; ++corner) {
        CVector point;
        world.addPoint(worldPointOf(*this, boundingBox.getCorner(point, corner)));
    }
    visible = world.isVisible() ? 1 : 0;
    // The shadow pass draws transparent geometry here too.
    if (visible && (transparentGeometryFlag == 0 || gRaster.shadowModeFlag)) drawGeometry(-1);
    if (visible) {
        for (int32_t i = 0; i < modelCount; ++i) {
            // Local position and angles are enough, because the part's own transform is still
            // active.
            gRenderer->pushTransform(models[i].localAngles, &models[i].localPosition);
            models[i].instance.draw(0.0f, -1);
            gRenderer->popTransform();
        }
    }
    restoreRenderTransform();
    gSet.ignoreNormals = 0;
    return visible;
}

int CBodyPart::renderTransparent() {
    CHECK_ACTOR(this);
    // Relies on the visible field left by render or renderBackground, so one of them has to run
    // first.
    if (!visible) return 0;
    if (renderInBackground >= 2 && fireCount == 0) return 0;
    if (transparentGeometryFlag && vertexCount >= 3 && triCount >= 1) {
        gSet.ignoreNormals = dontUseNormals;
        setRenderTransform();
        gRenderer->setShade(transparentShade);
        drawGeometry(BODY_PART_MODE_TRANSPARENT);
        restoreRenderTransform();
        gSet.ignoreNormals = 0;
    }
    // Flames carry world positions, so they are drawn after the part's transform has been
    // restored.
    for (int32_t i = 0; i < fireCount; ++i) fires[i].flame.renderTransparent();
    return 1;
}

// Takes a part from level 0 (live) to 1 (resting, waiting) and then to 2 (drawn with the
// background). A part leaves level 0 only during a rebuild.
void CBodyPart::renderBackground(int rebuilding) {
    CHECK_ACTOR(this);
    if (renderInBackground == 0) {
        // Parts that are carried, still moving or have a stick shape stay live, because their
        // place may yet change.
        if (rebuilding && !carriedByActor && !simBox.awake && getStickShape() == 0) {
            renderInBackground = 1;
            consolePrintf(gConsole, "%s going into background\n", name);
        }
        if (renderInBackground == 0) return;
    }
    // A waiting part that is awake is left out until its cuboid sleeps.
    if (renderInBackground == 1 && simBox.awake) return;
    renderInBackground = 2;
    if (vertexCount < 3 || triCount < 1) return;
    setRenderTransform();
    gSet.ignoreNormals = dontUseNormals;
    CBoundingBox3D world;
    world.clear();
    for (int corner = 0; corner < 8; ++corner) {
        CVector point;
        world.addPoint(worldPointOf(*this, boundingBox.getCorner(point, corner)));
    }
    const int shown = world.isVisible() ? 1 : 0;
    if (shown && (transparentGeometryFlag == 0 || gRaster.shadowModeFlag)) drawGeometry(-1);
    restoreRenderTransform();
    gSet.ignoreNormals = 0;
    // Stored for renderTransparent, which still draws the flames of a part at level 2.
    visible = shown;
}

// ---------------------------------------------------------------------------------------------
// The other overrides
// ---------------------------------------------------------------------------------------------

void CBodyPart::setup() {
    CMorvexActor::setup();
    for (int32_t i = 0; i < textureCount; ++i) gRenderer->texture(&textures[i]);
    // Both a transparent mesh and flames are drawn by renderTransparent, so either one sets the
    // flag.
    if (transparentGeometryFlag || fireCount > 0) drawLate = 1;
}

CBoundingBox3D& CBodyPart::getBoundingBox(CBoundingBox3D& box) {
    box = boundingBox;
    return box;
}

int CBodyPart::getCollisionType(SCollisionInfo&) { return 0; }

int CBodyPart::getStickShape() {
    // A part in the background offers no stick shape, whatever the base class would answer.
    if (renderInBackground != 0) return 0;
    return CMorvexActor::getStickShape();
}

void CBodyPart::getAttackInfo(int mode, SDamageInfo& info, CMorvexActor* victim) {
    CMorvexActor::getAttackInfo(mode, info, victim);
    // Set after the base call so that these values replace what it filled in.
    info.amount = randomFloat(5.0f, 15.0f);
    info.severChance = 0.02f;
}

int CBodyPart::getPickupType(CMorvexActor*) {
    // Type 3 is offered only for a live part that is not marked against pickup.
    return renderInBackground == 0 && dontPickMeUp == 0 ? 3 : 0;
}

// Stores the pointer only; process sees it on its next step and stops the physics.
void CBodyPart::setCarrier(CMorvexActor* carrier) { carriedByActor = carrier; }

CMorvexActor* CBodyPart::getCarrier() { return carriedByActor; }

void CBodyPart::dropAt(const CVector* velocity) {
    carriedByActor = nullptr;
    // The cuboid did not follow while the part was carried, so it is rebuilt at the present place
    // before it gets a velocity.
    setupSimBox();
    if (velocity) {
        const CVector spin(3.0f * PI, 0.0f, 0.0f);
        simBox.setVelocity(velocity, &spin);
    }
    // Without this the timer might already have run out, and process would put the part to sleep
    // on its next step.
    simTimer = BODY_PART_DROP_TIME;
}

void CBodyPart::slew() {
    CMorvexActor::slew();
    // Rebuilt after the base class has moved the part; otherwise process would copy the cuboid's
    // old position back.
    setupSimBox();
}

// ---------------------------------------------------------------------------------------------
// Editor placement
// ---------------------------------------------------------------------------------------------

int CBodyPart::editorCreate() {
    // Returns 0 when either dialog is cancelled and 1 after the chosen parts have been cut out and
    // launched as this one actor.
    char modelFile[MAX_PATH_SIZE] = {};
    if (!gEdTools->chooseFile("Select model to dismember", "models", "*.dfm", modelFile, 0))
        return 0;
    auto* instance = new CDeformableModelInstance();
    instance->setModelName(modelFile);
    instance->preCache();
    const int32_t parts = instance->getModelPtr()->partCount;
    bool selected[MAX_MODEL_PARTS] = {};
    int position = 0;
    // The list is built anew each round because a choice flips one Yes or No; position reopens it
    // on the same row.
    for (;;) {
        CPickList list;
        bool any = false;
        for (int32_t p = 0; p < parts; ++p) {
            char line[128];
            std::snprintf(line, sizeof line, "%s\t%s", instance->getModelPtr()->partList[p].name,
                          selected[p] ? "Yes" : "No");
            list.add(line);
            any = any || selected[p];
        }
        // This row comes after all parts, so its index equals parts. With five parts the rows 0 to
        // 4 toggle and row 5 ends the loop.
        if (any) list.add("(Done)");
        const int answer = list.run("Select which part(s) to dismember", position, 0);
        if (answer < 0) {
            delete instance;
            return 0;
        }
        position = answer;
        if (answer >= parts) break;
        selected[answer] = !selected[answer];
    }
    // All selected parts go into this one actor, and launch runs once on the combined mesh.
    for (int32_t p = 0; p < parts; ++p)
        if (selected[p]) instance->dismemberPart(this, p);
    launch();
    delete instance;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The stored block
// ---------------------------------------------------------------------------------------------

namespace {

// Reading one raw geometry line: the value count must match, else the block is refused.
void expectRead(int got, int want, const char* what) {
    if (got != want) propertyIoError("body part geometry", what);
}

// Blanks, then a name between double quotes that fits size bytes (an empty name too), then the
// blanks up to the next line; false when the line is not such a name.
bool readQuotedName(std::FILE* file, char* out, size_t size) {
    int c;
    do c = std::fgetc(file);
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n');
    if (c != '"') return false;
    size_t length = 0;
    while ((c = std::fgetc(file)) != '"') {
        // Leaves room for the closing NUL: a size of 4 accepts at most three characters.
        if (c == EOF || c == '\n' || length + 1 >= size) return false;
        out[length++] = char(c);
    }
    out[length] = 0;
    const int ignored = std::fscanf(file, "\n"); // the line end (or the file's end)
    (void)ignored;
    return true;
}

} // namespace

// Reads or writes the block through the same calls, so their order is the file format. The mesh
// lines sit between the counts and the versioned fields.
void CBodyPart::archive() {
    CMorvexActor::archive();
    const bool reading = gActorIo.mode == ACTOR_IO_READ;
    // Copies, so that a count from the file does not replace a field before it has been checked.
    // setCounts also needs the fields to hold the old array sizes.
    int32_t vertices32 = vertexCount, tris32 = triCount, textures32 = textureCount;
    ioInt(&vertices32, "vertexCount");
    ioInt(&tris32, "triCount");
    ioInt(&textures32, "textureCount");
    std::FILE* file = gActorIo.file;
    if (reading) {
        // Counts and indices are checked before use: the set's transform buffer bounds the
        // vertices, the fixed table the textures.
        if (vertices32 < 0 || vertices32 > BODY_PART_MAX_VERTICES)
            propertyIoError("int", "vertexCount");
        if (tris32 < 0 || tris32 > 4 * BODY_PART_MAX_VERTICES) propertyIoError("int", "triCount");
        if (textures32 < 0 || textures32 > BODY_PART_MAX_TEXTURES)
            propertyIoError("int", "textureCount");
        // Dropping the old mesh first makes every entry of the new arrays start at zero.
        setCounts(0, 0);
        setCounts(vertices32, tris32);
        for (int32_t v = 0; v < vertexCount; ++v) {
            expectRead(std::fscanf(file, "%d,%d,%d\n", &vertices[v][0], &vertices[v][1],
                                   &vertices[v][2]),
                       3, "vertex");
            // A point farther than an actor may stand is damage (and would overflow the
            // fixed-point turns).
            for (int r = 0; r < 3; ++r)
                if (std::abs(int64_t(vertices[v][r])) > BODY_PART_MAX_COORDINATE)
                    propertyIoError("body part geometry", "vertex");
        }
        for (int32_t t = 0; t < triCount; ++t) {
            SBodyPartTriangle& tri = triangles[t];
            std::memset(tri.words, 0, sizeof tri.words);
            // Ten values: the texture index, then corner, u and v three times. The blanks in the
            // format accept whatever white space the writer used.
            expectRead(std::fscanf(file, "\t\t%d, %d,%d,%d, %d,%d,%d, %d,%d,%d\n",
                                   &triangleTextures[t], &tri.corner(0), &tri.u(0), &tri.v(0),
                                   &tri.corner(1), &tri.u(1), &tri.v(1), &tri.corner(2),
                                   &tri.u(2), &tri.v(2)),
                       10, "triangle");
            tri.words[FACE_COUNT] = 3;
            // Compared with the local count, because textureCount is not updated until the
            // triangles are read.
            if (triangleTextures[t] < 0 || triangleTextures[t] >= textures32)
                propertyIoError("body part geometry", "triangle texture");
            for (int k = 0; k < 3; ++k)
                if (tri.corner(k) < 0 || tri.corner(k) >= vertexCount)
                    propertyIoError("body part geometry", "triangle corner");
        }
        textureCount = textures32;
        for (int32_t i = 0; i < textureCount; ++i) {
            std::memset(&textures[i], 0, sizeof textures[i]);
            if (!readQuotedName(file, textures[i].name, sizeof textures[i].name))
                propertyIoError("body part geometry", "texture");
        }
        // The stored geometry was launched when the part was made: it is taken as it stands
        // (launching it again would turn and move it at every load), and the box starts again.
        if (!removeWhenDegenerate()) {
            finishGeometry();
            // Gives the cuboid fresh random spin; from version 2 on, the stored box state is read
            // afterwards.
            startMoving();
        }
    } else {
        for (int32_t v = 0; v < vertexCount; ++v)
            std::fprintf(file, "\t%d,%d,%d\n", vertices[v][0], vertices[v][1], vertices[v][2]);
        for (int32_t t = 0; t < triCount; ++t) {
            SBodyPartTriangle& tri = triangles[t];
            std::fprintf(file, "\t%d, %d,%d,%d, %d,%d,%d, %d,%d,%d\n", triangleTextures[t],
                         tri.corner(0), tri.u(0), tri.v(0), tri.corner(1), tri.u(1), tri.v(1),
                         tri.corner(2), tri.u(2), tri.v(2));
        }
        for (int32_t i = 0; i < textureCount; ++i)
            std::fprintf(file, "\t\"%s\"\n", textures[i].name);
        // The error mark of a stream stays set, so one test at the end covers all the writes
        // above.
        if (std::ferror(file)) propertyIoError("body part geometry", "vertices");
    }
    const int32_t version = gVersionCBodyPart;
    // Fields are added by version, so an older block skips the later ones and they keep their
    // current values. A new field belongs at the end under a higher number.
    if (version >= 2) {
        ioSimBoxState(&simBox, "simBox");
        ioActorPointer(&carriedByActor, "carriedByActor");
    }
    if (version >= 3) {
        ioInt(&bloodType, "bloodType");
        ioInt(&dontUseNormals, "dontUseNormals");
        ioInt(&transparentGeometryFlag, "transparentGeometryFlag");
    }
    if (version >= 4) ioInt(&renderInBackground, "renderInBackground");
    if (version >= 5) ioInt(&dontPickMeUp, "dontPickMeUp");
}
