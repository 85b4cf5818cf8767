// pathmap.cpp - path maps: the registry and the cache, the floor cache, the target, and the
// heading from the open line, the right-angled route or the breadth-first search.
#include "sets/pathmap.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/crandom.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "raster/driverabi.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "scene/world/raytrace.h"
#include "sets/set.h"

// Steers something walking over the voxel world towards a target, using a square window of columns
// centred on the target's voxel. setTarget() places the window, getFloor() fills its floor cache
// on demand, and getDirectionTo() turns a position into an orientation by trying an open line,
// then a route with one corner, then a breadth-first search. Maps register themselves so that a
// change in the world can invalidate them together. The search grid, queue and climb limit are
// globals shared by the maps, so a search result must be read before another search starts.
SPathMapRegistry gPathMaps;
// Height difference in voxels that the current attempt tolerates. The line and corner tests accept
// a difference equal to it, while search() accepts only smaller ones: at 1 the search stays on
// level floor, at 2 it may step one voxel.
int32_t gPathClimb = 1;
SPathSearch gPathSearch;

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float RETARGET_DISTANCE = 4.0f; // units a target must move to be refreshed
constexpr int32_t RETARGET_STEP = 16384;  // 0.25 s in 16.16
// Gives random timer starts of 0 to 16383, just under one RETARGET_STEP, so that maps do not all
// refresh in the same frame.
constexpr int32_t TIMER_MASK = 16383;
constexpr int32_t FLOOR_SEARCH_RAISE = 5; // voxels above the search height
constexpr int32_t MAX_GOAL_RISE = 3;      // voxels between the goal's floor and the target
constexpr int32_t SPREAD_COLUMNS = 4;
constexpr float HEADING_BIAS = -0.01f;

// Step of each direction code: 0 none, 1 N (+z), 2 S, 3 E (+x), 4 W, 5 NE, 6 NW, 7 SE, 8 SW.
constexpr int32_t STEP_X[9] = {0, 0, 0, 1, -1, 1, -1, 1, -1};
constexpr int32_t STEP_Z[9] = {0, 1, -1, 0, 0, 1, 1, -1, -1};
constexpr float CODE_HEADING[9] = {0.0f,       0.0f,        PI,         PI * 0.5f,  -PI * 0.5f,
                                   PI * 0.25f, -PI * 0.25f, PI * 0.75f, -PI * 0.75f};
enum : int32_t { eNorth = 1, eSouth = 2, eEast = 3, eWest = 4 };

// The spread offset (x, z) in columns by spread mod 9.
constexpr int32_t SPREAD_X[9] = {0, 4, -4, 0, 0, 4, -4, -4, 4};
constexpr int32_t SPREAD_Z[9] = {0, 0, 0, 4, -4, 4, 4, -4, -4};

bool insideMap(int32_t x, int32_t z) {
    return x >= 0 && x < PATH_MAP_SIZE && z >= 0 && z < PATH_MAP_SIZE;
}

// (pitch, heading, bank) of a direction.
CVector orientationOf(const CVector& d) {
    // A vertical direction has no heading, so only the pitch is set. Pitch is negative upwards,
    // and a zero vector falls into the downward case.
    if (d.x == 0.0f && d.z == 0.0f) return CVector(d.y > 0.0f ? -PI * 0.5f : PI * 0.5f, 0.0f, 0.0f);
    const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    // Heading is atan2(x, z): 0 faces +z and positive angles turn towards +x, matching
    // CODE_HEADING.
    return CVector(-std::atan2(d.y, horizontal), std::atan2(d.x, d.z), 0.0f);
}

CVector towards(const CVector& from, const CVector& to) {
    return orientationOf(CVector(to.x - from.x, to.y - from.y, to.z - from.z));
}

// Subtracts in 64 bits and clamps to INT32_MAX, so voxel indices at opposite extremes give a large
// distance instead of overflowing to a small one.
int32_t columnDistance(int32_t a, int32_t b) {
    const int64_t d = int64_t(a) - b;
    return d < 0 ? int32_t(std::min<int64_t>(-d, INT32_MAX))
                 : int32_t(std::min<int64_t>(d, INT32_MAX));
}

bool withinClimb(int32_t floorHeight, int32_t running) {
    return std::llabs(int64_t(floorHeight) - running) <= gPathClimb;
}

} // namespace

// --- The queue ----------------------------------------------------------------------------------

void queueClear() { gPathSearch.readIndex = gPathSearch.writeIndex = 0; }

// Equal indices mean empty, so the ring can hold at most PATH_QUEUE_SIZE - 1 waiting entries; one
// more would make a full queue read as empty.
bool queueIsEmpty() { return gPathSearch.readIndex == gPathSearch.writeIndex; }

void queuePush(int32_t x, int32_t height, int32_t z, int32_t code) {
    gPathSearch.queue[gPathSearch.writeIndex] = {x, height, z};
    gPathSearch.writeIndex = (gPathSearch.writeIndex + 1) % PATH_QUEUE_SIZE;
    // The column is marked when it is queued, not when it is popped. search() skips marked
    // columns, so each enters the queue at most once. The code is the step that led here, which
    // the trace back later undoes.
    gPathSearch.grid[z][x] = uint8_t(code);
}

SPathQueueEntry queuePop() {
    if (queueIsEmpty()) GTFO("queuePop - empty queue?!");
    const SPathQueueEntry entry = gPathSearch.queue[gPathSearch.readIndex];
    gPathSearch.readIndex = (gPathSearch.readIndex + 1) % PATH_QUEUE_SIZE;
    return entry;
}

// --- Registry -----------------------------------------------------------------------------------

CPathMap::CPathMap()
    : target(0.0f, 0.0f, 0.0f), targetCell{}, queryCell{}, origin{}, lastTargetCell{INT_MAX,
                                                                                    INT_MAX,
                                                                                    INT_MAX},
      lastResult(0), lastPosition(0.0f, 0.0f, 0.0f), lastDirection(0.0f, 0.0f, 0.0f),
      retargetTimer(0) {
    // Empties the floor cache before the map becomes reachable through the registry. The INT_MAX
    // lastTargetCell set above makes the first target's cell count as new, so setTarget() computes
    // the origin.
    clear();
    if (gPathMaps.count >= MAX_PATH_MAPS) GTFO("Too many pathmaps!");
    gPathMaps.maps[gPathMaps.count++] = this;
}

CPathMap::~CPathMap() { unregister(); }

// Closes the gap by shifting later maps down, which keeps entries 0 to count - 1 filled as
// invalidateAllPathMaps() demands. Calling it again finds nothing and changes nothing.
void CPathMap::unregister() {
    for (int32_t i = 0; i < gPathMaps.count; ++i) {
        if (gPathMaps.maps[i] != this) continue;
        for (int32_t j = i + 1; j < gPathMaps.count; ++j) gPathMaps.maps[j - 1] = gPathMaps.maps[j];
        gPathMaps.maps[--gPathMaps.count] = nullptr;
        return;
    }
}

// Needed when the voxels change, as clearObstacles() does. Targets and origins stay valid; only
// cached floors and the last answer are dropped, and floors are looked up again when next asked
// for.
void invalidateAllPathMaps() {
    for (int32_t i = 0; i < gPathMaps.count; ++i) {
        if (!gPathMaps.maps[i]) GTFO("Global pathmap list corruption");
        gPathMaps.maps[i]->clear();
    }
}

// Returns a shared map for the target's voxel, reusing the least recently used one when none
// matches. The cache keeps ownership: its maps are created on the first call, stay registered, and
// must not be deleted by the caller.
CPathMap* getPathMapFor(const CVector& target, int force) {
    static CPathMap* cache[PATH_CACHE_MAPS] = {};
    static int32_t ages[PATH_CACHE_MAPS];
    if (!cache[0]) {
        for (int i = 0; i < PATH_CACHE_MAPS; ++i) {
            cache[i] = new CPathMap;
            // Ages start as a permutation of 0 to PATH_CACHE_MAPS - 1, with 0 the most recently
            // used; the update below keeps them distinct.
            ages[i] = i;
        }
    }
    int32_t cell[3];
    gRaytrace.pointToVoxel(cell, target);
    int chosen = -1;
    for (int i = 0; i < PATH_CACHE_MAPS && chosen < 0; ++i)
        if (std::memcmp(cache[i]->targetCell, cell, sizeof cell) == 0) chosen = i;
    if (chosen < 0) {
        chosen = 0;
        for (int i = 1; i < PATH_CACHE_MAPS; ++i)
            if (ages[i] > ages[chosen]) chosen = i;
    }
    // Only maps younger than the chosen one grow older. With four maps aged 0, 1, 2, 3 and the
    // third chosen, the ages become 1, 2, 0, 3.
    for (int i = 0; i < PATH_CACHE_MAPS; ++i)
        if (ages[i] < ages[chosen]) ++ages[i];
    ages[chosen] = 0;
    cache[chosen]->setTarget(target, force);
    return cache[chosen];
}

// --- The map ------------------------------------------------------------------------------------

void CPathMap::clear() {
    // Filling with byte 127 gives a large positive key that no ordinary height matches, so every
    // column is looked up afresh. It also exceeds the limit of 999 in draw(), which therefore
    // skips untouched columns.
    std::memset(floorKey, 127, sizeof floorKey);
    lastResult = 0;
    // An x of 1e30 matches no real position, so the next getDirectionTo() computes instead of
    // returning the old direction.
    lastPosition = CVector(1e30f, 0.0f, 0.0f);
    lastDirection = CVector(0.0f, 0.0f, 0.0f);
    retargetTimer = grimRand() & TIMER_MASK;
}

// Without force, the new position is taken only when the timer runs out or the distance test
// passes. Force skips both tests and restarts the timer at a random point.
void CPathMap::setTarget(const CVector& position, int force) {
    if (!force) {
        retargetTimer -= gFrameTime;
        if (retargetTimer < 0) {
            // Adding the step rather than resetting keeps the average rate: a timer of 1000 less a
            // frame of 1500 is -500 and becomes 15884.
            retargetTimer += RETARGET_STEP;
        } else if (!(std::fabs(position.x - lastPosition.x) >= RETARGET_DISTANCE ||
                     std::fabs(position.y - lastPosition.y) >= RETARGET_DISTANCE ||
                     std::fabs(position.z - lastPosition.z) >= RETARGET_DISTANCE)) {
            return;
        }
    } else {
        retargetTimer = grimRand() & TIMER_MASK;
    }
    target = position;
    gRaytrace.pointToVoxel(targetCell, position);
    // The exact target was stored above because straight headings aim at it, but the window
    // depends only on the voxel. While that is unchanged, the cached floors remain usable.
    if (std::memcmp(targetCell, lastTargetCell, sizeof targetCell) == 0) return;
    std::memcpy(lastTargetCell, targetCell, sizeof targetCell);
    // Puts the target's column at index PATH_MAP_CENTRE on both axes. Moving the origin gives
    // every cached index another world column, hence the clear() that follows.
    origin[0] = int32_t(int64_t(targetCell[0]) - PATH_MAP_CENTRE);
    origin[1] = targetCell[1];
    origin[2] = int32_t(int64_t(targetCell[2]) - PATH_MAP_CENTRE);
    clear();
}

// Takes z before x. Each column caches one floor together with the height it was asked for, so
// asking at another height, such as another storey, searches again and replaces the entry.
int32_t CPathMap::getFloor(int32_t z, int32_t x, int32_t h) {
    if (!insideMap(x, z)) return PATH_NO_COLUMN;
    if (floorKey[z][x] == h) return floor[z][x];
    // Starting above h lets the lookup find floors that rise from it: h = 10 searches from voxel
    // 15. The 64-bit sum is clamped so that a huge h cannot overflow.
    const int32_t y = int32_t(std::min<int64_t>(int64_t(h) + FLOOR_SEARCH_RAISE, INT32_MAX));
    floor[z][x] = gRaytrace.findVoxelFloor(int32_t(int64_t(origin[0]) + x), y,
                                           int32_t(int64_t(origin[2]) + z));
    floorKey[z][x] = h;
    return floor[z][x];
}

// Returns 1 when a way was found and 2 when out is merely the straight direction to the target. A
// repeated position gets the stored answer.
int CPathMap::getDirectionTo(const CVector& position, CVector& out, int spread) {
    if (position.x == lastPosition.x && position.y == lastPosition.y &&
        position.z == lastPosition.z) {
        out = lastDirection;
        return lastResult;
    }
    lastPosition = position;
    int result = 0;
    // Tries the gentlest climb first and relaxes it only on failure, so a flatter way wins over a
    // steeper one. If all three attempts fail, out is the straight direction from the last.
    for (gPathClimb = 1; gPathClimb <= 3; ++gPathClimb) {
        result = computeDirection(position, out, spread);
        if (result == 1) break;
    }
    // A loop that ends without a break leaves 4 here; the global goes back to the last limit
    // actually tried.
    if (gPathClimb > 3) gPathClimb = 3;
    lastResult = result;
    lastDirection = out;
    return result;
}

int CPathMap::computeDirection(const CVector& position, CVector& out, int spread) {
    gRaytrace.pointToVoxel(queryCell, position);
    const int remainder = spread % 9;
    // A negative spread can leave a negative remainder, which must not index the tables and means
    // no offset. A spread of 10 gives remainder 1, four columns towards +x.
    const int32_t spreadX = remainder >= 0 ? SPREAD_X[remainder] : 0;
    const int32_t spreadZ = remainder >= 0 ? SPREAD_Z[remainder] : 0;
    const CVector straight = towards(position, target);
    // Checked before the subtractions below, so these stay small: a distance under PATH_MAP_CENTRE
    // puts the start index between 1 and 2 x PATH_MAP_CENTRE - 1.
    if (columnDistance(queryCell[0], targetCell[0]) >= PATH_MAP_CENTRE ||
        columnDistance(queryCell[2], targetCell[2]) >= PATH_MAP_CENTRE) {
        out = straight;
        return 2;
    }
    const int32_t startX = queryCell[0] - origin[0], startZ = queryCell[2] - origin[2];
    const int32_t goalX = PATH_MAP_CENTRE, goalZ = PATH_MAP_CENTRE;
    if (!insideMap(startX, startZ)) {
        out = straight;
        return 2;
    }
    // In the target's own column no route is needed, whatever the height difference, and the later
    // code can rely on start and goal being different columns.
    if (startX == goalX && startZ == goalZ) {
        out = straight;
        return 1;
    }
    const int32_t h0 = getFloor(startZ, startX, queryCell[1]);
    const int32_t h1 = getFloor(goalZ, goalX, targetCell[1]);
    if (isLineWalkable(startX, startZ, h0, goalX, goalZ, h1)) {
        // The spread shifts the aim only on an open line, so that walkers with different spreads
        // head for different points around the target. Routed headings ignore it.
        const CVector aim(target.x + float(spreadX) * gRaytrace.voxelSize.x, target.y,
                          target.z + float(spreadZ) * gRaytrace.voxelSize.z);
        out = towards(position, aim);
        return 1;
    }
    const int route = findLShapedRoute(goalX, goalZ, startX, startZ);
    if (route) {
        int code;
        // Picks the first leg's direction. If that leg has no length, the other axis is used: on
        // route 1 with startX equal to goalX, the walker goes straight north or south.
        if (route == 1)
            code = startX < goalX   ? eEast
                   : startX > goalX ? eWest
                   : startZ < goalZ ? eNorth
                                    : eSouth;
        else
            code = startZ < goalZ   ? eNorth
                   : startZ > goalZ ? eSouth
                   : startX < goalX ? eEast
                                    : eWest;
        out = CVector(0.0f, getDirection(code, 0, 0, position), 0.0f);
        return 1;
    }
    gPathSearch.startX = startX;
    gPathSearch.startZ = startZ;
    gPathSearch.goalX = goalX;
    gPathSearch.goalZ = goalZ;
    if (!search(queryCell[1])) {
        out = straight;
        return 2;
    }
    // The search may have reached the goal's column on a different storey. A floor at 2 with the
    // target at 6 differs by 4, so the route is rejected.
    if (std::llabs(int64_t(floor[goalZ][goalX]) - targetCell[1]) > MAX_GOAL_RISE) {
        out = straight;
        return 2;
    }
    int32_t x = goalX, z = goalZ;
    int first = 0, second = 0, third = 0;
    // Walks back from goal to start by undoing each column's entering step, while the three
    // variables shift along. On reaching the start they hold the route's first three steps: for
    // north, north, east they end as north, north, east.
    while (x != startX || z != startZ) {
        const int code = gPathSearch.grid[z][x];
        if (code == 0) {
            out = straight;
            return 2;
        }
        third = second;
        second = first;
        first = code;
        x -= STEP_X[code];
        z -= STEP_Z[code];
        if (x < 0) GTFO("Out of bounds1!");
        if (z < 0) GTFO("Out of bounds2!");
        if (x > PATH_MAP_SIZE - 1) GTFO("Out of bounds3!");
        if (z > PATH_MAP_SIZE - 1) GTFO("Out of bounds4!");
    }
    out = CVector(0.0f, getDirection(first, second, third, position), 0.0f);
    return 1;
}

// Steps along the line's longer axis, checking a strip three columns wide so that the walker has
// room on both sides. Returns 1 only if the floor reached at the far end is exactly the expected
// height.
int CPathMap::isLineWalkable(int32_t x0, int32_t z0, int32_t h0, int32_t x1, int32_t z1,
                             int32_t h1) {
    // Ordering the ends by z makes both directions of travel test the same columns when z differs.
    // The heights are swapped along with them, as the walk starts from h0.
    if (z0 > z1) {
        std::swap(x0, x1);
        std::swap(z0, z1);
        std::swap(h0, h1);
    }
    const int32_t ax = std::abs(x1 - x0), az = std::abs(z1 - z0);
    const int32_t sx = x1 > x0 ? 1 : -1, sz = z1 > z0 ? 1 : -1;
    const bool xMajor = ax >= az;
    int32_t running = h0;
    int32_t x = x0, z = z0;
    // Integer line stepping: with ax = 4 and az = 2 the error starts at 2, drops to 0, then to -2,
    // which moves z and restores it to 2, so z advances every second column.
    int32_t error = (xMajor ? ax : az) / 2;
    const int32_t steps = xMajor ? ax : az;
    for (int32_t i = 0; i <= steps; ++i) {
        const int32_t here = getFloor(z, x, running);
        const int32_t sideA = xMajor ? getFloor(z + 1, x, running) : getFloor(z, x + 1, running);
        const int32_t sideB = xMajor ? getFloor(z - 1, x, running) : getFloor(z, x - 1, running);
        if (!withinClimb(here, running) || !withinClimb(sideA, running) ||
            !withinClimb(sideB, running))
            return 0;
        // Each column is compared with the one before, not with the start, so a long slope passes:
        // at climb 1 the floors 3, 4, 5 are accepted but 3, 5 is not.
        running = here;
        if (xMajor) {
            x += sx;
            error -= az;
            if (error < 0) {
                z += sz;
                error += ax;
            }
        } else {
            z += sz;
            error -= ax;
            if (error < 0) {
                x += sx;
                error += az;
            }
        }
    }
    return running == h1 ? 1 : 0;
}

// Walks one axis to its goal, then the other, with the same three-column strip test as the line.
// The start column itself is not tested, and a leg of zero length is skipped.
bool CPathMap::walkRoute(int32_t x, int32_t z, int32_t h, int32_t goalX, int32_t goalZ,
                         bool xFirst) {
    int32_t running = h;
    for (int leg = 0; leg < 2; ++leg) {
        const bool alongX = (leg == 0) == xFirst;
        while (alongX ? x != goalX : z != goalZ) {
            if (alongX)
                x += goalX > x ? 1 : -1;
            else
                z += goalZ > z ? 1 : -1;
            const int32_t here = getFloor(z, x, running);
            const int32_t sideA =
                alongX ? getFloor(z + 1, x, running) : getFloor(z, x + 1, running);
            const int32_t sideB =
                alongX ? getFloor(z - 1, x, running) : getFloor(z, x - 1, running);
            if (!withinClimb(here, running) || !withinClimb(sideA, running) ||
                !withinClimb(sideB, running))
                return false;
            running = here;
        }
    }
    // Arriving in the right column is not enough: the walk must end on the floor found from the
    // target's own height, not one above or below it.
    return running == getFloor(goalZ, goalX, targetCell[1]);
}

// Returns 1 for x first, 2 for z first and 0 for neither; computeDirection() relies on this to
// choose the first leg.
int CPathMap::findLShapedRoute(int32_t goalX, int32_t goalZ, int32_t startX, int32_t startZ) {
    const int32_t h = getFloor(startZ, startX, queryCell[1]);
    if (walkRoute(startX, startZ, h, goalX, goalZ, true)) return 1;
    if (walkRoute(startX, startZ, h, goalX, goalZ, false)) return 2;
    return 0;
}

int CPathMap::search(int32_t startHeight) {
    SPathSearch& s = gPathSearch;
    std::memset(s.grid, 0, sizeof s.grid);
    queueClear();
    // The start needs a nonzero code so that it is not entered again. Which code is irrelevant,
    // since the trace back stops at the start without reading it.
    queuePush(s.startX, startHeight, s.startZ, eNorth);
    static const int32_t order[4] = {eNorth, eEast, eSouth, eWest};
    for (;;) {
        // The goal is marked as soon as it is queued, so the search ends without waiting for it to
        // be popped.
        if (s.grid[s.goalZ][s.goalX]) return 1;
        if (queueIsEmpty()) return 0;
        const SPathQueueEntry e = queuePop();
        int32_t floors[4];
        bool ledge = false;
        for (int i = 0; i < 4; ++i) {
            const int code = order[i];
            floors[i] = getFloor(e.z + STEP_Z[code], e.x + STEP_X[code], e.height);
            // All four floors are read before anything is queued, because one drop of at least the
            // climb limit bars the whole column. At height 10 and climb 2, a neighbour at 8 makes
            // a ledge and one at 9 does not.
            if (int64_t(e.height) - floors[i] >= gPathClimb) ledge = true;
        }
        const bool endColumn =
            (e.x == s.startX && e.z == s.startZ) || (e.x == s.goalX && e.z == s.goalZ);
        // Ledge columns are not expanded, which keeps routes away from drops. Start and goal are
        // exempt, so a walker already standing at an edge can still leave it.
        if (ledge && !endColumn) continue;
        for (int i = 0; i < 4; ++i) {
            const int code = order[i];
            const int32_t nx = e.x + STEP_X[code], nz = e.z + STEP_Z[code];
            if (!insideMap(nx, nz) || s.grid[nz][nx]) continue;
            if (std::llabs(int64_t(floors[i]) - e.height) >= gPathClimb) continue;
            queuePush(nx, floors[i], nz, code);
        }
    }
}

float CPathMap::getDirection(int first, int second, int third, const CVector& position) {
    // Turns the heading slightly against the direct bearing, by one hundredth of it: a target due
    // east, at about 1.571, gives -0.0157.
    const float bias = HEADING_BIAS * std::atan2(target.x - position.x, target.z - position.z);
    auto valid = [](int code) { return code >= 0 && code <= 8; };
    auto cardinal = [](int code) { return code >= eNorth && code <= eWest; };
    int32_t sumX = 0, sumZ = 0, count = 0;
    if (valid(first)) {
        sumX += STEP_X[first];
        sumZ += STEP_Z[first];
    }
    ++count;
    if (cardinal(second)) {
        sumX += STEP_X[second];
        sumZ += STEP_Z[second];
        ++count;
    }
    // The third step counts only if it repeats one of the first two. North, east, north sums to
    // (1, 2), a heading of about 0.46 radians; north, north, east leaves out the east and stays at
    // 0. This smooths staircases without turning early.
    if (cardinal(third) && (third == first || third == second)) {
        sumX += STEP_X[third];
        sumZ += STEP_Z[third];
        ++count;
    }
    // Opposite steps cancel, as north then south do, and leave no angle to take, so the first
    // step's own heading is used.
    if (sumX == 0 && sumZ == 0) {
        if (first < 1 || first > 8) GTFO("CPathMap::getDirection - Should never get here either");
        return bias + CODE_HEADING[first];
    }
    return bias + std::atan2(float(sumX) / float(count), float(sumZ) / float(count));
}

// Floods outwards from the target's column to fill the floor cache, which draw() can then show.
// With a goal that cannot be queued, the search runs until the queue is empty; its result is not
// needed. It leaves gPathClimb at 2.
void CPathMap::computeWide() {
    gPathSearch.startX = PATH_MAP_CENTRE;
    gPathSearch.startZ = PATH_MAP_CENTRE;
    gPathSearch.goalX = PATH_MAP_SIZE - 1;
    gPathSearch.goalZ = PATH_MAP_SIZE; // the spare row: never reached
    gPathClimb = 2;
    search(targetCell[1]);
}

// Each cached column becomes a quad one voxel wide lying on the top of its floor voxel, its four
// corners in the colour with the alpha, drawn in batches that fit the vertex pool. A column whose
// search found no floor (-999) has no height to draw at and is left out.
void CPathMap::draw(int red, int green, int blue, int alpha) {
    if (gRenderer->getShadowMode()) return;
    constexpr int BATCH = GLOBAL_VERTEX_COUNT / 4;
    static int32_t corners[BATCH * 4][3];
    const CVector& size = gRaytrace.voxelSize;
    const CVector& low = gRaytrace.minimum;
    // Draws the collected quads from pool slots 0 upwards, overwriting what those slots held. Each
    // quad becomes two triangles sharing the diagonal from a to c.
    auto flush = [&](int quads) {
        if (quads == 0) return;
        gSet.rotateVerticies(quads * 4, &corners[0][0]);
        for (int n = 0; n < quads * 4; ++n) {
            SVertex48& v = gVertexPool[n];
            v.shade = red * 256;
            v.lightGreen = green * 256;
            v.lightBlue = blue * 256;
            v.fog = alpha * 256;
        }
        for (int q = 0; q < quads; ++q) {
            const uint16_t a = uint16_t(4 * q), b = uint16_t(a + 1), c = uint16_t(a + 2),
                           d = uint16_t(a + 3);
            const SPackedTriangle first = {{a, c, b}, {0, 0, 0}, {0, 0, 0}};
            const SPackedTriangle second = {{a, d, c}, {0, 0, 0}, {0, 0, 0}};
            gRenderer->drawTriangle(&first, MODE_VERTEX_ALPHA_ZTEST);
            gRenderer->drawTriangle(&second, MODE_VERTEX_ALPHA_ZTEST);
        }
    };
    // The corners are world positions: draw in the world's own frame.
    gRenderer->translate(CVector(0.0f, 0.0f, 0.0f));
    gRenderer->pushTransform(CVector(0.0f, 0.0f, 0.0f), nullptr);
    int quads = 0;
    for (int z = 0; z < PATH_MAP_SIZE; ++z)
        for (int x = 0; x < PATH_MAP_SIZE; ++x) {
            if (floorKey[z][x] < -999 || floorKey[z][x] > 999 || floor[z][x] < 0) continue;
            const float x0 = low.x + float(int64_t(origin[0]) + x) * size.x;
            const float z0 = low.z + float(int64_t(origin[2]) + z) * size.z;
            // The floor value names the solid voxel, so one is added to reach its top face: floor
            // 3 with voxels 0.5 high lies 2.0 above the world's minimum.
            const float y = low.y + float(floor[z][x] + 1) * size.y;
            const float xs[4] = {x0, x0 + size.x, x0 + size.x, x0};
            const float zs[4] = {z0, z0, z0 + size.z, z0 + size.z};
            for (int k = 0; k < 4; ++k) {
                int32_t* corner = corners[4 * quads + k];
                corner[0] = int32_t(xs[k] * 256.0f);
                corner[1] = int32_t(y * 256.0f);
                corner[2] = int32_t(zs[k] * 256.0f);
            }
            if (++quads == BATCH) {
                flush(quads);
                quads = 0;
            }
        }
    // Draws the last, partly filled batch; with nothing left over it does nothing. It must come
    // before the transform pushed above is popped.
    flush(quads);
    gRenderer->popTransform();
}
