// gore.cpp - the blood system: droplets, splats, pools and footprints (their adders, step, pool
// query and drawing), the fly swarms it sets over corpses, and the "--- Gore ---" block.
#include "weapons/gore.h"

#include <cmath>
#include <cstring>

#include "actors/mission.h"
#include "actors/simrandom.h"
#include "foundation/failreason.h"
#include "foundation/gtfo.h"
#include "game/game.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "scene/world/raytrace.h"
#include "sets/set.h"
#include "weapons/firedraw.h"
#include "weapons/flies.h"

namespace {

CGore sGore;

constexpr float PI = 3.14159265358979f;
constexpr float DROPLET_HALF = 0.1f;
constexpr float TRAIL_STEP = 0.0175f;  // seconds back to the first trailing copy
constexpr float TRAIL_SHRINK = 0.7f;   // of each step and copy to the next
// For a unit normal, 0.9 allows a slope of about 26 degrees from level.
constexpr float FLOOR_NORMAL_Y = 0.9f; // a hit normal's y above this makes a floor splat
constexpr float POOL_LIFT = 0.1f;      // a pool's height above the floor
constexpr float POOL_REACH = 1.333f;   // half-width of the square a pool wets
constexpr float POOL_DEPTH = 0.5f;     // height band of a pool and a splat
// Matches half the side of the 1-unit square that drawSplat() draws.
constexpr float SPLAT_REACH = 0.5f;
constexpr float PRINT_HALF = 0.5f;
constexpr float PRINT_LIFT = 1.0f / 12.0f;
constexpr float PRINT_STEP = 0.5f; // the most a corner may lie off corner 0
constexpr int32_t PLAIN_PRINT_COLOUR = 2047;
constexpr int32_t TEX_LO = 8, TEX_HI = 248;
constexpr int CELL = 64;   // texels of a droplet picture's cell
constexpr int CELL_LO = 8; // the picture inside its cell
constexpr int CELL_HI = 56;
constexpr int LINE_SIZE = 256;

STextureRef textureRef(const char* name) {
    STextureRef ref{TEXTURE_REF_TYPE, 0, {}};
    std::snprintf(ref.name, sizeof ref.name, "%s", name);
    return ref;
}

// Every gore texture, named on first use.
struct STextures {
    STextureRef glob;
    STextureRef floorSplats[BLOOD_VARIANTS];
    STextureRef wallSplats[BLOOD_VARIANTS][WALL_SPLAT_FRAMES];
    STextureRef pools[BLOOD_VARIANTS][POOL_FRAMES];
    STextureRef footstep;
};

// The names are built once, on the first call, and live until the program ends, so the pointers
// into this table that the draw functions hand on stay valid.
STextures& textures() {
    static STextures all = [] {
        STextures t{};
        t.glob = textureRef("BGLOB.RAW");
        t.footstep = textureRef("FOOTSTEP.RAW");
        char name[TEXTURE_NAME_SIZE];
        for (int v = 0; v < BLOOD_VARIANTS; ++v) {
            std::snprintf(name, sizeof name, "BHSP%d.RAW", v + 1);
            t.floorSplats[v] = textureRef(name);
            for (int f = 0; f < WALL_SPLAT_FRAMES; ++f) {
                // File numbers start at 1 where the indices start at 0: v = 2 and f = 9 name
                // BVSP3-10.RAW.
                std::snprintf(name, sizeof name, "BVSP%d-%02d.RAW", v + 1, f + 1);
                t.wallSplats[v][f] = textureRef(name);
            }
            for (int f = 0; f < POOL_FRAMES; ++f) {
                std::snprintf(name, sizeof name, "BPOL%d-%02d.RAW", v + 1, f + 1);
                t.pools[v][f] = textureRef(name);
            }
        }
        return t;
    }();
    return all;
}

// Type 0 fills just the first channel and type 1 just the second; any other type comes out black.
// The adders for droplets, pools and splats turn type 2 away before it gets this far.
void bloodColour(int bloodType, int32_t (&colour)[3]) {
    colour[0] = bloodType == 0 ? 8192 : 0;
    colour[1] = bloodType == 1 ? 32640 : 0;
    colour[2] = 0;
}

// Takes the record at a ring position, moves the position on and grows the live count.
template <typename T, int N>
T& takeRing(T (&pool)[N], int32_t& next, int32_t* count) {
    // While the ring is filling, next equals the count, so the live records are always those from
    // 0 to count - 1. Once it is full the oldest is overwritten: in a ring of 32, the 33rd record
    // replaces record 0. The old contents are not cleared, so the caller has to set each field it
    // relies on.
    T& record = pool[next];
    next = next + 1 == N ? 0 : next + 1;
    if (count && *count < N) ++*count;
    return record;
}


// Pitch and heading that turn the forward axis onto the direction.
float pitchOf(const CVector& d) { return -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)); }
// A vertical direction gives atan2(0, 0), which is 0, so straight up or down has a defined
// heading.
float headingOf(const CVector& d) { return std::atan2(d.x, d.z); }

// Frame f of an animation of `frames` pictures at whole part of raw, clamped; done when raw
// has run past the last picture.
int clampedFrame(float raw, int frames, bool& done) {
    // The last picture is shown for its full time before done is set. With 16 pictures, raw = 15.9
    // gives picture 15 and not done, while raw = 16 gives picture 15 and done.
    const int f = int(raw);
    done = f > frames - 1;
    return f < 0 ? 0 : (f > frames - 1 ? frames - 1 : f);
}

void drawDecal(SFireCorner* corners, int count, STextureRef* texture, const int32_t (&colour)[3],
               int32_t shade) {
    // The first corner also serves as the polygon's own position, so there must be at least one
    // corner.
    SFirePolygon polygon{corners,          count,         texture,
                         eFireColour,      corners[0].at, {colour[0], colour[1], colour[2]},
                         eFireTranslucent, shade};
    drawFirePolygon(polygon);
}

// A square of side size centred on at, in the plane of right and up, with the whole texture.
void drawSquareDecal(const CVector& at, const CVector& right, const CVector& up, float size,
                     STextureRef* texture, int bloodType) {
    SFireCorner corners[4];
    fireSquare(corners, at, right, up, size * 0.5f, TEX_LO, TEX_LO, TEX_HI, TEX_HI, 0);
    int32_t colour[3];
    bloodColour(bloodType, colour);
    drawDecal(corners, 4, texture, colour, 0xffff);
}

const CVector FLOOR_RIGHT(1.0f, 0.0f, 0.0f);
const CVector FLOOR_UP(0.0f, 0.0f, 1.0f);

// Draws the splat; true when it may be marked baked (a wall splat once its drip has run).
bool drawSplat(const SBloodSplat& s) {
    STextures& t = textures();
    if (s.kind == 0) {
        drawSquareDecal(s.position, FLOOR_RIGHT, FLOOR_UP, 1.0f, &t.floorSplats[s.variant],
                        s.bloodType);
        return true;
    }
    bool done = false;
    // The animation runs at 8 pictures a second and starts at picture 4, so a fresh splat already
    // shows as a mark on the wall.
    const int frame = clampedFrame(s.age * 8.0f + 4.0f, WALL_SPLAT_FRAMES, done);
    CMatrix turn;
    // The angles turn the forward axis, column 2, onto the wall's normal. Columns 0 and 1 are
    // therefore at right angles to it and span the wall's surface.
    turn.setRotation(CVector(s.angles[0], s.angles[1], s.angles[2]));
    drawSquareDecal(s.position, turn.column(0), turn.column(1), 1.0f,
                    &t.wallSplats[s.variant][frame], s.bloodType);
    return done;
}

bool drawPool(const SBloodPool& p) {
    bool done = false;
    const int frame = clampedFrame(p.age * 8.0f, POOL_FRAMES, done);
    drawSquareDecal(p.position, FLOOR_RIGHT, FLOOR_UP, POOL_SIZE,
                    &textures().pools[p.variant][frame], p.bloodType);
    return done;
}

void drawFootstep(const SFootstep& print) {
    static const int32_t UV[4][2] = {{8, 8}, {248, 8}, {248, 248}, {8, 248}};
    SFireCorner corners[4];
    // Texture coordinates are 16.16 fixed point here, hence the shift; fireSquare() takes whole
    // texels instead.
    for (int i = 0; i < 4; ++i) corners[i] = {print.corners[i], UV[i][0] << 16, UV[i][1] << 16, 0};
    int32_t colour[3] = {PLAIN_PRINT_COLOUR, PLAIN_PRINT_COLOUR, PLAIN_PRINT_COLOUR};
    // The blood type counts only for a bloody print. A plain one keeps three equal channels, a
    // neutral tint.
    if (print.bloody) bloodColour(print.bloodType, colour);
    drawDecal(corners, 4, &textures().footstep, colour, print.shade);
}

} // namespace

CGore* const gGore = &sGore;

// --- Droplets -----------------------------------------------------------------------------------

void CBloodParticle::start(const CVector& at, const CVector* givenVelocity, int32_t type) {
    bloodType = type;
    // The sheet holds 4 by 4 pictures, and render() splits this number into a column and a row.
    picture = randomInt(0, 15);
    spawn(at, givenVelocity);
}

int CBloodParticle::onHit(const CVector& normal) {
    // A null normal is how addSplat() is told that the surface is a floor. A ceiling, whose normal
    // points down, goes the same way as a wall.
    gGore->addSplat(position, normal.y > FLOOR_NORMAL_Y ? nullptr : &normal, bloodType);
    return 1;
}

void CBloodParticle::render() {
    // The set's light at the droplet, tinted by its blood.
    int32_t at[3];
    fixedPointOf(position, at);
    // The light arrives in the first entry of the shared vertex pool. It is copied into locals
    // before anything is drawn, so the trail does not depend on that entry staying intact.
    gSet.lightVertexRun(at, nullptr, 0, 1);
    const SVertex48& lit = gVertexPool[0];
    int32_t colour[3];
    bloodColour(bloodType, colour);
    const int32_t light[3] = {lit.shade, lit.lightGreen, lit.lightBlue};
    // A channel at 32640 passes the light through unchanged, and 8192 lets about a quarter
    // through: a light of 16320 becomes 4096. The product is taken in 64 bits so that a strong
    // light cannot overflow it.
    for (int c = 0; c < 3; ++c) colour[c] = int32_t(int64_t(light[c]) * colour[c] / 32640);

    // Picture 6 lies in column 2, row 1, so its cell starts at (128, 64) and the part drawn runs
    // from (136, 72) to (184, 120).
    const int u0 = (picture % 4) * CELL, v0 = (picture / 4) * CELL;
    CVector right, up, toward;
    fireFacingAxes(right, up, toward);
    CVector point = position;
    float verticalVelocity = velocity.y;
    float half = DROPLET_HALF;
    float step = TRAIL_STEP;
    // One droplet is drawn as four squares, the first at its true position. Their half-widths are
    // 0.1, 0.07, 0.049 and about 0.034, which tapers the trail.
    for (int i = 0; i < 4; ++i) {
        SFireCorner corners[4];
        fireSquare(corners, point, right, up, half, u0 + CELL_LO, v0 + CELL_LO, u0 + CELL_HI,
                   v0 + CELL_HI, 0);
        drawDecal(corners, 4, &textures().glob, colour, 0xffff);
        // The next copy a step back in time along the path.
        point = CVector(point.x - step * velocity.x, point.y - step * verticalVelocity,
                        point.z - step * velocity.z);
        // Going back in time undoes gravity, so the vertical speed loses what gravity added during
        // the step. The sideways speed does not change, and the trail bends along the droplet's
        // arc.
        verticalVelocity -= step * gravity;
        step *= TRAIL_SHRINK;
        half *= TRAIL_SHRINK;
    }
}

// --- The system ---------------------------------------------------------------------------------

CGore::CGore() { reset(); }

// Counts of zero are enough to forget splats, pools and footprints, since their loops stop at the
// count. Droplets have no count and are alive while life is above 0, so each of them must be
// cleared.
void CGore::reset() {
    particleNext = splatNext = splatCount = poolNext = poolCount = 0;
    footstepNext = footstepCount = 0;
    for (CBloodParticle& p : particles) p.life = 0.0f;
}

void CGore::advance() {
    const float dt = gGame->getFrameTime();
    for (CBloodParticle& p : particles)
        if (p.life > 0.0f) p.update();
    for (int i = 0; i < splatCount; ++i) {
        float& age = splats[i].age;
        age += dt;
        // Ages stop at a maximum, so a mark that stays for a long time does not keep counting up.
        if (age > SPLAT_MAX_AGE) age = SPLAT_MAX_AGE;
    }
    for (int i = 0; i < poolCount; ++i) {
        float& age = pools[i].age;
        age += dt;
        if (age > POOL_MAX_AGE) age = POOL_MAX_AGE;
    }
}

void CGore::renderParticles() {
    // The blood setting hides the droplets but does not stop them: advance() still moves them, and
    // they still leave splats.
    if (!gGame->bloodFlag || gRenderer->getShadowMode()) return;
    gSet.setLightSources(nullptr, nullptr, nullptr, nullptr, nullptr);
    for (CBloodParticle& p : particles)
        if (p.life > 0.0f) p.render();
}

// With all set, each mark is drawn and no flag changes. Without it, baked marks are skipped, and
// markBaked flags those whose picture is final, so that later calls pass over them. Footprints
// come last and so are drawn over pools and splats.
void CGore::renderDecals(int32_t all, int32_t markBaked) {
    if (!gGame->bloodFlag) return;
    for (int i = 0; i < splatCount; ++i) {
        SBloodSplat& s = splats[i];
        if (!all && s.baked) continue;
        // The draw call has to stay on the left of the test. Moved behind the flags, it would be
        // skipped whenever they are not set.
        if (drawSplat(s) && !all && markBaked) s.baked = 1;
    }
    for (int i = 0; i < poolCount; ++i) {
        SBloodPool& p = pools[i];
        if (!all && p.baked) continue;
        if (drawPool(p) && !all && markBaked) p.baked = 1;
    }
    for (int i = 0; i < footstepCount; ++i) {
        SFootstep& print = footsteps[i];
        if (!all && print.baked) continue;
        drawFootstep(print);
        // A footprint has no animation, so it can be marked after its first drawing.
        if (!all && markBaked) print.baked = 1;
    }
}

void CGore::loadTextures() {
    if (!gTextureCache) return;
    STextures& t = textures();
    gTextureCache->load(t.glob.name);
    gTextureCache->load(t.footstep.name);
    for (int v = 0; v < BLOOD_VARIANTS; ++v) {
        gTextureCache->load(t.floorSplats[v].name);
        for (STextureRef& frame : t.wallSplats[v]) gTextureCache->load(frame.name);
        for (STextureRef& frame : t.pools[v]) gTextureCache->load(frame.name);
    }
}

void CGore::addBloodParticle(const CVector& position, const CVector* velocity, int bloodType) {
    if (bloodType == 2) return;
    // No count is passed because a droplet's own life says whether it is in use. When the ring
    // comes round, a droplet still in flight is replaced.
    takeRing(particles, particleNext, nullptr).start(position, velocity, bloodType);
}

void CGore::bleed(const CVector& position, const CVector* direction, int count, int bloodType) {
    // Leaving before the loop also means that a bloodless actor uses up no random numbers.
    if (bloodType == 2) return;
    if (!direction) {
        for (int i = 0; i < count; ++i) addBloodParticle(position, nullptr, bloodType);
        return;
    }
    const CVector& d = *direction;
    // The length of the direction is the speed of each droplet; only the heading and pitch vary,
    // by up to 45 degrees either way. For (0, 0, 5), a droplet turned 45 degrees in heading alone
    // leaves at about (3.54, 0, 3.54).
    const float speed = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float pitch = pitchOf(d), heading = headingOf(d);
    for (int i = 0; i < count; ++i) {
        const float p = pitch + randomFloat(-PI / 4.0f, PI / 4.0f);
        const float h = heading + randomFloat(-PI / 4.0f, PI / 4.0f);
        CMatrix turn;
        turn.setRotation(CVector(p, h, 0.0f));
        const CVector velocity = vecScale(turn.column(2), speed);
        addBloodParticle(position, &velocity, bloodType);
    }
}

void CGore::addBloodPool(const CVector& position, int bloodType) {
    if (bloodType == 2) return;
    SBloodPool& p = takeRing(pools, poolNext, &poolCount);
    p.baked = 0;
    p.bloodType = bloodType;
    p.variant = randomInt(0, BLOOD_VARIANTS - 1);
    // The height given by the caller serves to find the floor; the pool then lies on that floor,
    // raised a little. The fixed-point copy below is taken from this adjusted position, so it has
    // to come after it.
    p.position = CVector(position.x, gSet.getFloorHeight(position, 0.0f) + POOL_LIFT, position.z);
    p.age = 0.0f;
    fixedPointOf(p.position, p.fixedPosition);
}

void CGore::addSplat(const CVector& position, const CVector* wallNormal, int bloodType) {
    if (bloodType == 2) return;
    SBloodSplat& s = takeRing(splats, splatNext, &splatCount);
    s.baked = 0;
    s.position = position;
    s.bloodType = bloodType;
    s.age = 0.0f;
    fixedPointOf(position, s.fixedPosition);
    if (wallNormal) {
        const CVector& n = *wallNormal;
        s.kind = 1;
        s.angles[0] = pitchOf(n);
        s.angles[1] = headingOf(n);
        s.angles[2] = 0.0f;
        // The normal is stored in 16.16 fixed point, so 0.5 becomes 32768.
        s.fixedNormal[0] = int32_t(n.x * 65536.0f);
        s.fixedNormal[1] = int32_t(n.y * 65536.0f);
        s.fixedNormal[2] = int32_t(n.z * 65536.0f);
    } else {
        s.kind = 0;
        s.angles[0] = s.angles[1] = s.angles[2] = 0.0f;
        s.fixedNormal[0] = 0;
        s.fixedNormal[1] = 0xffff;
        s.fixedNormal[2] = 0;
    }
    s.variant = randomInt(0, BLOOD_VARIANTS - 1);
}

void CGore::addFootstep(const CVector& position, const CVector& angles, int groundType,
                        int32_t shade, int bloodType) {
    // Blood type 2 is not turned away here, because plain prints need no blood.
    SFootstep& print = takeRing(footsteps, footstepNext, &footstepCount);
    print.baked = 0;
    print.bloodType = bloodType;
    print.shade = shade;
    print.bloody = groundType == FOOTPRINT_BLOODY ? 1 : 0;
    static const float SIGNS[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    const float c = std::cos(angles.y), s = std::sin(angles.y);
    for (int i = 0; i < 4; ++i) {
        const float a = SIGNS[i][0], b = SIGNS[i][1];
        // The corners form a 1-unit square turned by the walker's heading. At heading 0, corner 0
        // lies at x - 0.5, z + 0.5.
        const float x = position.x - PRINT_HALF * a * c + PRINT_HALF * b * s;
        const float z = position.z + PRINT_HALF * a * s + PRINT_HALF * b * c;
        // The ground under the corner, from 1 above the walker's feet to 3 below them.
        const float t = gRaytrace.traceSegment(CVector(x, position.y + 1.0f, z),
                                               CVector(x, position.y - 3.0f, z), nullptr, nullptr);
        float y = position.y + PRINT_LIFT;
        // The segment is 4 units long and starts 1 above the feet, so a hit at t = 0.25 is level
        // with them. A t outside 0 to 1 counts as no ground found, and the corner stays at the
        // feet's height. The lift keeps the print just above the surface.
        if (t >= 0.0f && t <= 1.0f) y = position.y + 1.0f - 4.0f * t + PRINT_LIFT;
        // Keeps a print at a ledge from being stretched down its side. With feet at 10, corner 0
        // at 10.08 and a corner over a 2-unit drop at 8.08, the second takes 10.08. Corner 0 is
        // the reference and so must be placed first.
        if (i > 0 && std::fabs(y - print.corners[0].y) > PRINT_STEP) y = print.corners[0].y;
        print.corners[i] = CVector(x, y, z);
    }
}

// Pools are tested before splats, and the first match in index order gives the type, even where
// marks overlap. Wall splats and footprints do not count. When nothing matches, bloodTypeOut is
// left untouched.
int CGore::isInBloodPool(const CVector& position, int32_t* bloodTypeOut) {
    auto answer = [&](int32_t type) {
        if (bloodTypeOut) *bloodTypeOut = type;
        return 1;
    };
    for (int i = 0; i < poolCount; ++i) {
        const SBloodPool& p = pools[i];
        if (std::fabs(position.y - p.position.y) <= POOL_DEPTH &&
            std::fabs(position.x - p.position.x) <= POOL_REACH &&
            std::fabs(position.z - p.position.z) <= POOL_REACH)
            return answer(p.bloodType);
    }
    for (int i = 0; i < splatCount; ++i) {
        const SBloodSplat& s = splats[i];
        if (s.kind == 0 && std::fabs(position.x - s.position.x) <= SPLAT_REACH &&
            std::fabs(position.y - s.position.y) <= SPLAT_REACH &&
            std::fabs(position.z - s.position.z) <= SPLAT_REACH)
            return answer(s.bloodType);
    }
    return 0;
}

// The actor must not be null, since its location is read at once. No search is made for a swarm
// that already follows it, so a second call adds a second swarm; CFlies::findFollowing() can tell
// beforehand.
CFlies* CGore::addFlies(CMorvexActor* actor, int count, float pace, const CVector* boxSize) {
    CFlies* flies = new (__FILE__, __LINE__) CFlies();
    if (!flies) GTFO("Can't create flies!");
    flies->location = actor->location;
    // Cleared before setup(), which would otherwise start the constructor's 20 flies at once.
    flies->count = 0;
    flies->gatherCount = count;
    // The pace is in flies per minute: 30 gives one every 2 seconds.
    flies->gatherTime = 60.0f / pace;
    if (boxSize) flies->boxSize = *boxSize;
    flies->setup();
    gSit->assignDefaultName(flies);
    gSit->addActor(flies);
    flies->followActor = actor;
    return flies;
}

// --- The "--- Gore ---" block -------------------------------------------------------------------

namespace {

// The next line without its end (LF or CRLF); false at the end of the file or for a line of
// LINE_SIZE characters or more.
bool readLine(std::FILE* file, char (&line)[LINE_SIZE]) {
    if (!std::fgets(line, sizeof line, file)) return false;
    size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n')
        --length;
    else if (!std::feof(file))
        return false;
    if (length > 0 && line[length - 1] == '\r') --length;
    line[length] = 0;
    return true;
}

// A count line of 0..limit.
bool readCount(std::FILE* file, int32_t limit, int32_t& count) {
    char line[LINE_SIZE];
    // The count may be written even when the answer is false, so callers use it only after
    // success.
    if (!readLine(file, line)) return false;
    return std::sscanf(line, "%d", &count) == 1 && count >= 0 && count <= limit;
}

bool finite(const CVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The three lines are read in the order in which saveState() writes them. A failure part of the
// way through can leave the record half filled, which is why loadState() does not publish its
// counts until the end.
bool readPool(std::FILE* file, SBloodPool& p) {
    char a[LINE_SIZE], b[LINE_SIZE], c[LINE_SIZE];
    return readLine(file, a) && readLine(file, b) && readLine(file, c) &&
           std::sscanf(a, "%f,%f,%f", &p.position.x, &p.position.y, &p.position.z) == 3 &&
           std::sscanf(b, "%d,%d", &p.baked, &p.bloodType) == 2 &&
           std::sscanf(c, "%d,%f,%d,%d,%d", &p.variant, &p.age, &p.fixedPosition[0],
                       &p.fixedPosition[1], &p.fixedPosition[2]) == 5;
}

// The third line holds the angles in the order 0, 2, 1, as saveState() writes them; the two have
// to change together.
bool readSplat(std::FILE* file, SBloodSplat& s) {
    char a[LINE_SIZE], b[LINE_SIZE], c[LINE_SIZE], d[LINE_SIZE];
    return readLine(file, a) && readLine(file, b) && readLine(file, c) && readLine(file, d) &&
           std::sscanf(a, "%f,%f,%f", &s.position.x, &s.position.y, &s.position.z) == 3 &&
           std::sscanf(b, "%d,%d,%d", &s.kind, &s.bloodType, &s.baked) == 3 &&
           std::sscanf(c, "%f,%f,%f", &s.angles[0], &s.angles[2], &s.angles[1]) == 3 &&
           std::sscanf(d, "%d,%d,%d,%d,%d,%d,%d", &s.variant, &s.fixedPosition[0],
                       &s.fixedPosition[1], &s.fixedPosition[2], &s.fixedNormal[0],
                       &s.fixedNormal[1], &s.fixedNormal[2]) == 7;
}

// The record's failure, or null: a value that is not a finite number, a variant outside 0..3.
const char* badValue(const CVector& position, const float* floats, int floatCount,
                     int32_t variant) {
    bool ok = finite(position);
    // sscanf accepts "nan" and "inf" as floats, so a line that parsed correctly can still hold a
    // value unfit for placing a mark.
    for (int i = 0; i < floatCount; ++i) ok = ok && std::isfinite(floats[i]);
    if (!ok) return "holds a value that is not a finite number";
    // The variant indexes the texture tables when the mark is drawn, so one out of range must not
    // get through.
    if (variant < 0 || variant >= BLOOD_VARIANTS) return "has a variant outside 0 to 3";
    return nullptr;
}

} // namespace

// Records go out in index order, without the ring positions or the splats' ages. Droplets and
// footprints are not saved.
void CGore::saveState(std::FILE* file) {
    std::fprintf(file, "--- Gore ---\n%d\n", poolCount);
    for (int i = 0; i < poolCount; ++i) {
        const SBloodPool& p = pools[i];
        std::fprintf(file, "%f,%f,%f\n%d,%d\n%d,%f,%d,%d,%d\n", p.position.x, p.position.y,
                     p.position.z, p.baked, p.bloodType, p.variant, p.age, p.fixedPosition[0],
                     p.fixedPosition[1], p.fixedPosition[2]);
    }
    std::fprintf(file, "%d\n", splatCount);
    for (int i = 0; i < splatCount; ++i) {
        const SBloodSplat& s = splats[i];
        std::fprintf(file, "%f,%f,%f\n%d,%d,%d\n%f,%f,%f\n%d,%d,%d,%d,%d,%d,%d\n", s.position.x,
                     s.position.y, s.position.z, s.kind, s.bloodType, s.baked, s.angles[0],
                     s.angles[2], s.angles[1], s.variant, s.fixedPosition[0], s.fixedPosition[1],
                     s.fixedPosition[2], s.fixedNormal[0], s.fixedNormal[1], s.fixedNormal[2]);
    }
}

int CGore::loadState(std::FILE* file) {
    // Clearing first means that a failure at any later point leaves no old marks behind.
    reset();
    char line[LINE_SIZE];
    if (!readLine(file, line)) return failReason("the blood block has no header line");
    int32_t count = 0;
    if (!readCount(file, MAX_BLOOD_POOLS, count))
        return failReason("the blood pool count is not a number from 0 to 32");
    for (int i = 0; i < count; ++i) {
        SBloodPool& p = pools[i];
        if (!readPool(file, p)) {
            reset();
            return failReason("blood pool %d is malformed", i + 1);
        }
        if (const char* bad = badValue(p.position, &p.age, 1, p.variant)) {
            reset();
            return failReason("blood pool %d %s", i + 1, bad);
        }
    }
    // From here on this name means the number of pools and hides the member array. The number is
    // kept because count is about to be reused for the splats.
    const int32_t pools = count;
    if (!readCount(file, MAX_BLOOD_SPLATS, count)) {
        reset();
        return failReason("the blood splat count is not a number from 0 to 2000");
    }
    for (int i = 0; i < count; ++i) {
        SBloodSplat& s = splats[i];
        if (!readSplat(file, s)) {
            reset();
            return failReason("blood splat %d is malformed", i + 1);
        }
        // The age is not in the file, so a wall splat that was not yet baked runs its drip again
        // from the start.
        s.age = 0.0f;
        if (const char* bad = badValue(s.position, s.angles, 3, s.variant)) {
            reset();
            return failReason("blood splat %d %s", i + 1, bad);
        }
    }
    poolCount = pools;
    // takeRing() writes at next before it wraps, so a full ring must resume at 0: 32 pools give 0,
    // while 5 give 5.
    poolNext = pools == MAX_BLOOD_POOLS ? 0 : pools;
    splatCount = count;
    splatNext = count == MAX_BLOOD_SPLATS ? 0 : count;
    return 1;
}
