// bugs.cpp - CBugs: the roaches on the ground (the floor grid, the walk, the chase), climbing on
// a host (the swarm graph, the crawl over the deforming body, the bites), drawing, the editor
// move, and the stored properties.
#include "monsters/bugs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actorutil.h"
#include "actors/eventlist.h"
#include "actors/propertylist.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "raster/renderer.h"
#include "scene/world/raytrace.h"
#include "sets/pathmap.h"
#include "sets/set.h"
#include "skeletal/deformable.h"

namespace {

// Angles here are in radians. Distances are in world units, except LOW_BAND, which is compared
// with the host's raw integer vertex heights.
constexpr float PI = 3.14159265f;
constexpr float HALF_PI = 1.5707963f;
constexpr float GROUND_RANGE = 3.0f; // roaches scurry within this of the origin
constexpr float WALK_SPEED = 3.0f;
constexpr float ARRIVED = 0.5f;
// A rise in the floor is walked over if it is at most this fraction of the distance still to go.
// With 2 units left, that is 0.8 units.
constexpr float CLIMB_FACTOR = 0.4f;
constexpr float BITE_PERIOD = 0.2f;
// Taken off per bite for each roach on the host, so 40 roaches take 2 points a bite, or about 10
// points a second at BITE_PERIOD.
constexpr float BITE_PER_BUG = 0.05f;
constexpr float LOW_BAND = 42.0f; // model units above the lowest vertex where roaches start
constexpr float GRID_SPACING = 0.5f;
constexpr float GRID_HALF_SPAN = 2.75f;

float lengthOf(const CVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

CVector minus(const CVector& a, const CVector& b) { return CVector(a.x - b.x, a.y - b.y, a.z - b.z); }

CVector crossOf(const CVector& a, const CVector& b) {
    return CVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// A zero vector comes back unchanged instead of being divided by zero, so crawl can pass it the
// cross products of a flat triangle or an edge without length.
CVector normalised(const CVector& v) {
    const float length = lengthOf(v);
    return length > 0.0f ? CVector(v.x / length, v.y / length, v.z / length) : v;
}

// The direction's angles: heading turns +z toward +x, a positive pitch turns +z toward -y.
CVector anglesOf(const CVector& d) {
    // Straight up, (0, 1, 0), gives a pitch of -HALF_PI, the same value groundWalk sets for a
    // vertical climb.
    return CVector(std::atan2(-d.y, std::hypot(d.x, d.z)), std::atan2(d.x, d.z), 0.0f);
}

// The angle moved toward the wanted one by at most limit, both wrapped.
float turnedToward(float current, float wanted, float limit) {
    // The difference is wrapped before it is clamped, so the turn takes the short way round. From
    // 3.0 to -3.0 the raw change is -6.0, but wrapped it is about +0.28.
    const float change = std::clamp(wrapAngle(wanted - current), -limit, limit);
    return wrapAngle(current + change);
}

} // namespace

CMorvexActor* createCBugs() { return new (__FILE__, __LINE__) CBugs(); }

CBugs::CBugs() {
    modelInstance.setModelName("guul.dfm");
    floorRadius = 2.49f;
    collisionRadius = 2.5f;
    stepHeight = 1.3f;
    bodyHeight = 1.5f;
    bugModels[0].setModelName("roach.kfm");
    bugModels[1].setModelName("hroach.kfm");
    bugModels[2].setModelName("mroach.kfm");
    // An identity until swarmingStep builds the real transform, which it does before each crawl.
    hostToLocal.setIdentity();
}

CBugs::~CBugs() = default;

SActorType* CBugs::getActorType() { return &gTypeCBugs; }

int CBugs::getCollisionType(SCollisionInfo&) { return 0; }

CBoundingBox3D& CBugs::getBoundingBox(CBoundingBox3D& box) {
    box = bounds;
    return box;
}

// A swarm whose wasCreated is 2 reports the same state as a dead one.
int CBugs::getDeathState() { return wasCreated == 2 || state == eDead ? 2 : 0; }

// The amount is cleared before the base class sees it, so a hit still goes through CEnemy's
// handling but carries no points. The structure is passed by reference, so the caller sees the
// zero too.
void CBugs::takeDamage(SDamageInfo& damage) {
    damage.amount = 0.0f;
    CEnemy::takeDamage(damage);
}

// The host and its model pointer are dropped together, because hostModel points into the host
// actor. The roaches keep their positions and carry on from there with the ground walk; their old
// vertex numbers are reset by the next climbOn.
void CBugs::actorDeleted(CMorvexActor* actor) {
    if (actor && actor == host) {
        host = nullptr;
        hostModel = nullptr;
        state = eGround;
    }
    CEnemy::actorDeleted(actor);
}

// --- Set-up -----------------------------------------------------------------------------------------

void CBugs::setup() {
    // The swarm is never turned: roach positions are offsets from location along the world axes,
    // and moveOrigin, the floor grid and the lighting in render convert between the two by adding
    // or subtracting alone.
    orient = CVector(0.0f, 0.0f, 0.0f);
    updateOrientation();
    CEnemy::setup();
    count = std::clamp(count, 0, BUGS_MAX);
    // Closes gaps in the model list. An empty slot pulls the later names down and i stays put, so
    // the name that moved in is tested next. With "a", empty, "c" in three slots, "c" moves to
    // slot 1 and modelCount ends at 2.
    modelCount = BUGS_MAX_MODELS;
    for (int32_t i = 0; i < modelCount;) {
        if (bugModels[i].modelName[0]) {
            bugModels[i].preCache();
            ++i;
            continue;
        }
        --modelCount;
        for (int32_t j = i; j < BUGS_MAX_MODELS - 1; ++j)
            bugModels[j].setModelName(bugModels[j + 1].modelName);
        bugModels[BUGS_MAX_MODELS - 1].setModelName("");
    }
    for (int32_t k = 0; k < count; ++k) {
        SBug& bug = bugs[k];
        bug.halted = 0;
        // With no models the index is 0, and render then skips the drawing because modelCount is
        // 0.
        bug.model = modelCount > 0 ? enemyRandomInt(0, modelCount - 1) : 0;
        bug.pos = CVector(enemyRandomFloat(-GROUND_RANGE, GROUND_RANGE), 0.0f,
                          enemyRandomFloat(-GROUND_RANGE, GROUND_RANGE));
        bug.angles = CVector(0.0f, enemyRandomFloat(-PI, PI), 0.0f);
        // Starting at its own destination, a roach counts as arrived on its first groundWalk,
        // which sets it on the floor and draws a real destination.
        bug.dest = bug.pos;
        bug.vertex = -1;
    }
    recomputeBounds();
    // A cell far from the swarm's makes the first updateFloorGrid find no overlap with old samples
    // and trace the whole grid.
    gridCellX = gridCellZ = -9999;
    collisionExempt = 1;
    biteTimer = 0.0f;
}

// --- Bounds and the origin ------------------------------------------------------------------------

void CBugs::recomputeBounds() {
    if (count > 0) {
        bounds.minimum = bounds.maximum = bugs[0].pos;
        for (int32_t k = 1; k < count; ++k) bounds.addPoint(bugs[k].pos);
    } else {
        bounds.minimum = bounds.maximum = CVector(0.0f, 0.0f, 0.0f);
    }
    const float grow = 1.0f / 3.0f;
    bounds.minimum = CVector(bounds.minimum.x - grow, bounds.minimum.y - grow, bounds.minimum.z - grow);
    bounds.maximum = CVector(bounds.maximum.x + grow, bounds.maximum.y + grow, bounds.maximum.z + grow);
}

// Moves the swarm's origin without moving the roaches in the world: what is stored relative to
// location is shifted the opposite way. If location.y goes from 10 to 12, a floor sample of 1
// becomes -1, and both mean height 11. gridOriginX and gridOriginZ are not shifted, so
// updateFloorGrid must run before floorAt is used again.
void CBugs::moveOrigin(const CVector& p) {
    const CVector d = minus(p, position());
    for (int32_t k = 0; k < count; ++k) {
        bugs[k].pos = minus(bugs[k].pos, d);
        bugs[k].dest = minus(bugs[k].dest, d);
    }
    bounds.minimum = minus(bounds.minimum, d);
    bounds.maximum = minus(bounds.maximum, d);
    for (auto& row : floorGrid)
        for (float& sample : row) sample -= d.y;
    location.x = p.x;
    location.y = p.y;
    location.z = p.z;
}

// --- The floor ----------------------------------------------------------------------------------------

void CBugs::updateFloorGrid() {
    const CVector c = bounds.centre();
    // The factor 2 is one over GRID_SPACING. A world centre of x = 3.3 gives cell 6, and the first
    // sample then lies at 3.0 - 2.75 = 0.25 in the world.
    const int32_t ix = int32_t(std::floor(2.0f * (c.x + location.x)));
    const int32_t iz = int32_t(std::floor(2.0f * (c.z + location.z)));
    // Set before the early return, because location may have moved while the centre stayed in the
    // same cell.
    gridOriginX = GRID_SPACING * float(ix) - GRID_HALF_SPAN - location.x;
    gridOriginZ = GRID_SPACING * float(iz) - GRID_HALF_SPAN - location.z;
    if (ix == gridCellX && iz == gridCellZ) return;
    // Old cell minus new cell, in 64 bits so that the subtraction cannot overflow. One cell toward
    // +x gives dx = -1: row i takes old row i + 1, and only the last row is traced.
    const int64_t dx = int64_t(gridCellX) - ix, dz = int64_t(gridCellZ) - iz;
    float old[BUGS_GRID][BUGS_GRID];
    // The copy is needed because the grid is refilled in place and a shift would otherwise read
    // samples already overwritten.
    std::copy(&floorGrid[0][0], &floorGrid[0][0] + BUGS_GRID * BUGS_GRID, &old[0][0]);
    for (int32_t i = 0; i < BUGS_GRID; ++i) {
        for (int32_t j = 0; j < BUGS_GRID; ++j) {
            if (i >= dx && i <= dx + BUGS_GRID - 1 && j >= dz && j <= dz + BUGS_GRID - 1) {
                floorGrid[i][j] = old[i - dx][j - dz];
                continue;
            }
            const CVector at(location.x + gridOriginX + GRID_SPACING * float(i), location.y,
                             location.z + gridOriginZ + GRID_SPACING * float(j));
            floorGrid[i][j] = gRaytrace.getFloorHeight(at, nullptr, nullptr) - location.y;
        }
    }
    gridCellX = ix;
    gridCellZ = iz;
}

// Returns the highest of the four samples round the point, not a blend, so a roach near a step
// stands at the upper level instead of sinking into it. A point off the grid uses the nearest edge
// samples.
float CBugs::floorAt(float x, float z) const {
    const auto columns = [](float f, int32_t& a, int32_t& b) {
        const float t = std::trunc(f);
        // Written as a negated test so that a NaN also lands on column 0 instead of reaching the
        // integer conversion.
        if (!(t >= 0.0f)) {
            a = b = 0;
        } else if (t >= float(BUGS_GRID - 1)) {
            a = b = BUGS_GRID - 1;
        } else {
            a = int32_t(t);
            b = a + 1;
        }
    };
    int32_t i0, i1, j0, j1;
    columns((x - gridOriginX) * 2.0f, i0, i1);
    columns((z - gridOriginZ) * 2.0f, j0, j1);
    return std::max(std::max(floorGrid[i0][j0], floorGrid[i0][j1]),
                    std::max(floorGrid[i1][j0], floorGrid[i1][j1]));
}

// Walks a roach one step toward its destination. With a target it returns 1 once the roach is
// within ARRIVED of it; without one it draws a new random destination on arrival. A target is
// taken up only when the previous destination has been reached, so a roach first finishes the walk
// it was on.
int CBugs::groundWalk(SBug& bug, float dt, const CVector* target) {
    if (bug.halted) return 0;
    CVector d = minus(bug.dest, bug.pos);
    if (lengthOf(d) < ARRIVED) {
        // Walking lifts a roach to the floor but does not lower it, so this is where one left
        // above the ground is set down.
        bug.pos.y = floorAt(bug.pos.x, bug.pos.z);
        if (target) {
            bug.dest = *target;
            d = minus(bug.dest, bug.pos);
            if (lengthOf(d) < ARRIVED) return 1;
        } else {
            const float x = enemyRandomFloat(-GROUND_RANGE, GROUND_RANGE);
            const float z = enemyRandomFloat(-GROUND_RANGE, GROUND_RANGE);
            bug.dest = CVector(x, floorAt(x, z), z);
            d = minus(bug.dest, bug.pos);
        }
    }
    const float length = lengthOf(d);
    // Guards the divisions by length below.
    if (length == 0.0f) return 1;
    CVector wanted = anglesOf(d);
    // Capped at the distance left, so a long frame cannot carry the roach past its destination.
    const float stepLength = std::min(WALK_SPEED * dt, length);
    const CVector stepped(d.x * stepLength / length, d.y * stepLength / length,
                          d.z * stepLength / length);
    const CVector next(bug.pos.x + stepped.x, bug.pos.y + stepped.y, bug.pos.z + stepped.z);
    const float h = floorAt(next.x, next.z);
    // A gentle rise is walked over. With 2 units to go, a floor 0.5 higher passes (limit 0.8),
    // while one 1.5 higher sends the roach to the branches below, which change only its height.
    if (CLIMB_FACTOR * length >= h - bug.pos.y) {
        bug.pos = next;
        if (bug.pos.y < h) bug.pos.y = h;
    } else if (stepped.y > 0.0f) {
        bug.pos.y += stepLength;
        wanted.x = -HALF_PI;
    } else {
        bug.pos.y -= stepLength;
        wanted.x = HALF_PI;
    }
    // Two full turns a second; a frame of 0.05 s allows about 0.63 radians on each axis.
    const float limit = 4.0f * PI * dt;
    bug.angles.x = turnedToward(bug.angles.x, wanted.x, limit);
    bug.angles.y = turnedToward(bug.angles.y, wanted.y, limit);
    bug.angles.z = 0.0f;
    return 0;
}

// --- The ground step and the chase ----------------------------------------------------------------

void CBugs::chaseStep(CMorvexActor* target, float dt, bool boundsTest) {
    CPathMap* path = target->getPath();
    if (!path) path = getPathMapFor(target->position(), 0);
    CVector direction(0.0f, 0.0f, 0.0f);
    if (!path || path->getDirectionTo(position(), direction, setListIndex) == 0) return;
    CXform turn;
    turn.set(CVector(0.0f, 0.0f, 0.0f), direction);
    CVector stepped;
    turn.rotateVector(stepped, CVector(0.0f, 0.0f, 2.0f * dt));
    // move() is used to find where the step ends, then location is put back so that moveOrigin can
    // measure the shift from the old place. Otherwise the shift would be zero and the roaches
    // would be dragged along with the origin.
    const SLocation4D before = location;
    move(stepped);
    const CVector reached = position();
    location = before;
    const CVector d(reached.x - before.x, reached.y - before.y, reached.z - before.z);
    // The offset is the new origin in the swarm's own space, so this keeps the origin from running
    // ahead of its roaches: it waits until their box covers the new place in x and z. swarmingStep
    // turns the test off.
    if (boundsTest && !(d.x >= bounds.minimum.x && d.x <= bounds.maximum.x &&
                        d.z >= bounds.minimum.z && d.z <= bounds.maximum.z))
        return;
    moveOrigin(reached);
}

// One step on the ground: climb on a victim within reach on all three axes, else chase it, then
// let the roaches scurry. A climb that fails also skips the chase for this step, since the swarm
// is already at the victim.
void CBugs::groundStep(float dt) {
    chooseVictim(dt);
    bool chase = true;
    if (allowSwarm && victim && std::fabs(location.x - victim->location.x) < BUGS_SWARM_REACH &&
        std::fabs(location.y - victim->location.y) < BUGS_SWARM_REACH &&
        std::fabs(location.z - victim->location.z) < BUGS_SWARM_REACH) {
        updateFloorGrid();
        if (climbOn(victim)) {
            swarmingStep(dt);
            return;
        }
        chase = false;
    }
    if (chase && allowChase && victim) {
        chaseStep(victim, dt, true);
        updateFloorGrid();
    }
    for (int32_t k = 0; k < count; ++k) groundWalk(bugs[k], dt, nullptr);
    recomputeBounds();
}

void CBugs::process() {
    const float dt = gFrameSeconds;
    if (!updateTimers(dt)) return;
    // Both permissions latch: once the event condition has held, the flag stays set even if the
    // condition later fails.
    if (!allowChase && gEventList.testCondition(allowChaseEvent)) allowChase = 1;
    if (!allowSwarm && gEventList.testCondition(allowSwarmEvent)) allowSwarm = 1;
    switch (state) {
    case eGround:
        groundStep(dt);
        break;
    case eSwarming:
        swarmingStep(dt);
        break;
    case eStill:
        recomputeBounds();
        break;
    default:
        break;
    }
}

// --- The swarm graph and climbing ----------------------------------------------------------------------

void CBugs::addSwarmGraphEdge(int32_t from, int32_t to, int32_t triangle) {
    if (from >= graphVertexCount) graphVertexCount = from + 1;
    // Checked before the array is indexed, since from comes straight from the model's triangle
    // list.
    if (graphVertexCount > BUGS_MAX_GRAPH)
        GTFO("CBugs::addSwarmGraphEdge - Too many verts in swarm graph.");
    SSwarmVertex& vertex = swarmGraph[from];
    if (vertex.count == 0) vertex.triangle = triangle;
    // Further neighbours of a full vertex are dropped, so a crowded vertex may be reachable from
    // one it does not lead back to.
    if (vertex.count >= BUGS_MAX_NEIGHBOURS) return;
    for (int32_t i = 0; i < vertex.count; ++i)
        if (vertex.neighbours[i] == to) return;
    vertex.neighbours[vertex.count++] = to;
}

// Links the vertices of one detail level along its triangle edges. It reads hostModel, which
// climbOn must set first.
void CBugs::buildSwarmGraph(int32_t level) {
    graphVertexCount = 0;
    for (SSwarmVertex& vertex : swarmGraph) vertex = SSwarmVertex{};
    const CDeformableModel* model = hostModel->modelPtr;
    for (int32_t t = 0; t < model->triCount[level]; ++t) {
        const SPackedTriangle& tri = model->triList[level][t];
        const int32_t a = tri.index[0], b = tri.index[1], c = tri.index[2];
        addSwarmGraphEdge(a, b, t);
        addSwarmGraphEdge(b, c, t);
        addSwarmGraphEdge(c, a, t);
        addSwarmGraphEdge(b, a, t);
        addSwarmGraphEdge(c, b, t);
        addSwarmGraphEdge(a, c, t);
    }
}

// The vertex in the host's own space, scaled from the integer point list. It follows the body's
// pose as last deformed, so hostVertex needs the list to hold hostLevel's points.
CVector CBugs::hostVertex(int32_t vertex) const {
    const int32_t* p = hostModel->pointList[vertex];
    return CVector(float(p[0]) * BUGS_MODEL_UNIT, float(p[1]) * BUGS_MODEL_UNIT,
                   float(p[2]) * BUGS_MODEL_UNIT);
}

// Tries to make the actor the swarm's host and returns 1 on success. It needs a hero, or an enemy
// with a model, whose point list exists. On failure the state and host are untouched.
int CBugs::climbOn(CMorvexActor* victimActor) {
    CDeformableModelInstance* instance = nullptr;
    if (CMorvexActor* hero = actorCast(victimActor, gTypeCHero.hash)) {
        instance = &static_cast<CCharacter*>(hero)->modelInstance;
    } else if (CMorvexActor* enemy = actorCast(victimActor, gTypeCEnemy.hash)) {
        CCharacter* monster = static_cast<CCharacter*>(enemy);
        if (monster->hasModel()) instance = &monster->modelInstance;
    }
    if (!instance || !instance->modelPtr || !instance->pointList) return 0;
    const CDeformableModel* model = instance->modelPtr;
    int32_t level = -1;
    // Takes the first detail level whose vertices fit in the graph.
    for (int32_t lod = 0; lod < model->lodCount && level < 0; ++lod)
        if (model->vertexCount[lod] <= BUGS_MAX_GRAPH) level = lod;
    if (level < 0) return 0;
    hostModel = instance;
    buildSwarmGraph(level);
    // A graph without vertices, or naming vertices the level lacks, gives nothing to climb.
    if (graphVertexCount == 0 || graphVertexCount > model->vertexCount[level] ||
        graphVertexCount > model->vertexCount[0]) {
        hostModel = nullptr;
        graphVertexCount = 0;
        return 0;
    }
    state = eSwarming;
    host = victimActor;
    hostLevel = level;
    processPriority = host->processPriority + 1;
    consolePrintf(gConsole, "%s swarming on %s at LOD %d\n", name, host->name, int(level));
    // The heights read by the sort and the threshold below come from this pose.
    hostModel->deformVerticies(level);
    int32_t order[BUGS_MAX_GRAPH];
    for (int32_t i = 0; i < graphVertexCount; ++i) order[i] = i;
    std::stable_sort(order, order + graphVertexCount, [this](int32_t a, int32_t b) {
        return hostModel->pointList[a][1] < hostModel->pointList[b][1];
    });
    // Roaches start in a band above the lowest vertex: if that is at -300, vertices up to -258
    // qualify.
    const float threshold = float(hostModel->pointList[order[0]][1]) + LOW_BAND;
    int32_t j = 0;
    for (int32_t k = 0; k < count; ++k) {
        SBug& bug = bugs[k];
        // A vertex of -1 marks a roach still on the ground, walking to nextVertex.
        bug.vertex = -1;
        bug.nextVertex = order[j];
        // The number of vertex choices during which the roach avoids going down; a graph of 300
        // vertices gives 0 to 20. The spread leaves roaches at different heights on the body.
        bug.climbSteps = enemyRandomInt(0, graphVertexCount / 15);
        ++j;
        // Start vertices are dealt out in turn and reused. With 4 vertices in the band, 10 roaches
        // are shared out as 3, 3, 2 and 2.
        if (j >= graphVertexCount || float(hostModel->pointList[order[j]][1]) > threshold) j = 0;
    }
    return 1;
}

// --- Swarming -------------------------------------------------------------------------------------------

void CBugs::chooseNextVertex(SBug& bug) {
    bug.edgeFraction = 0.0f;
    const int32_t previous = bug.vertex;
    bug.vertex = bug.nextVertex;
    const SSwarmVertex& node = swarmGraph[bug.vertex];
    const float height = float(hostModel->pointList[bug.vertex][1]);
    int32_t candidates[BUGS_MAX_NEIGHBOURS];
    int32_t n = 0;
    for (int32_t i = 0; i < node.count; ++i) {
        const int32_t w = node.neighbours[i];
        if (w == previous) continue;
        if (bug.climbSteps > 0 && float(hostModel->pointList[w][1]) < height) continue;
        candidates[n++] = w;
    }
    // When the filters leave nothing, as at a dead end or a local peak, each neighbour is allowed
    // again, including the one it came from.
    if (n == 0)
        for (int32_t i = 0; i < node.count; ++i) candidates[n++] = node.neighbours[i];
    if (bug.climbSteps > 0) --bug.climbSteps;
    if (n > 0)
        bug.nextVertex = candidates[enemyRandomInt(0, n - 1)];
    else
        bug.nextVertex = previous >= 0 ? previous : bug.vertex;
    // Measured once, in the pose at this moment; crawl uses it for timing only and takes the
    // edge's ends afresh each step.
    bug.edgeLength = lengthOf(minus(hostVertex(bug.vertex), hostVertex(bug.nextVertex)));
}

// Moves one roach: across the ground to its start vertex, then along graph edges. Its place is
// worked out again from the deformed vertices each step, so it rides the body as the host moves.
void CBugs::crawl(SBug& bug, float dt) {
    if (bug.vertex < 0) {
        // The vertex's place in the swarm's space, translation included: turned alone it
        // would lie off the host by the distance between the two origins.
        CVector target;
        hostToLocal.transformPoint(target, hostVertex(bug.nextVertex));
        if (!groundWalk(bug, dt, &target)) return;
        chooseNextVertex(bug);
    } else if (bug.edgeLength <= 0.0f) {
        chooseNextVertex(bug);
    } else {
        // Crawling covers about one unit a second: an edge of 0.25 units takes 0.25 s. Choosing a
        // new edge resets the fraction, so time left over is dropped and a roach passes at most
        // one vertex a step.
        bug.edgeFraction += dt / bug.edgeLength;
        if (bug.edgeFraction >= 1.0f) chooseNextVertex(bug);
        bug.edgeFraction = std::clamp(bug.edgeFraction, 0.0f, 1.0f);
    }
    const CVector from = hostVertex(bug.vertex), to = hostVertex(bug.nextVertex);
    const float f = bug.edgeFraction;
    const CVector along(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f,
                        from.z + (to.z - from.z) * f);
    hostToLocal.transformPoint(bug.pos, along);
    // The roach's axes: forward along the edge, up off the triangle it came by.
    const SPackedTriangle& tri = hostModel->modelPtr->triList[hostLevel][swarmGraph[bug.vertex].triangle];
    const CVector p0 = hostVertex(tri.index[0]), p1 = hostVertex(tri.index[1]),
                  p2 = hostVertex(tri.index[2]);
    const CVector normal = crossOf(minus(p1, p0), minus(p2, p1));
    const CVector d = minus(to, from);
    // The side is square to the normal and the edge, and the up vector is then square to the side
    // and the edge. The axes stay at right angles even where the edge leaves the triangle's plane.
    const CVector s = crossOf(normal, d);
    const CVector u = crossOf(d, s);
    const CVector sn = normalised(s), un = normalised(u), dn = normalised(d);
    CXform axes;
    axes.setIdentity();
    const CVector* columns[3] = {&sn, &un, &dn};
    for (int c = 0; c < 3; ++c) {
        axes.m[0][c] = columns[c]->x;
        axes.m[1][c] = columns[c]->y;
        axes.m[2][c] = columns[c]->z;
    }
    axes.getAngles(bug.angles);
}

// One step with a host: roaches on the ground keep up with it, those aboard bite, and then each
// moves. The order matters, because hostToLocal depends on where chaseStep leaves the origin.
void CBugs::swarmingStep(float dt) {
    if (!host || !hostModel) {
        state = eGround;
        return;
    }
    int32_t onHost = 0;
    for (int32_t k = 0; k < count; ++k)
        if (bugs[k].vertex >= 0) ++onHost;
    // The chase and the floor grid are needed only while a roach is still on the ground.
    if (onHost < count) {
        if (std::fabs(location.x - host->location.x) > BUGS_SWARM_REACH ||
            std::fabs(location.y - host->location.y) > BUGS_SWARM_REACH ||
            std::fabs(location.z - host->location.z) > BUGS_SWARM_REACH)
            chaseStep(host, dt, false);
        updateFloorGrid();
    }
    if (onHost > 0) {
        biteTimer -= dt;
        if (biteTimer <= 0.0f) {
            // The timer restarts at a full period instead of carrying the remainder, so a long
            // frame still gives a single bite.
            biteTimer = BITE_PERIOD;
            if (CMorvexActor* bitten = actorCast(host, gTypeCCharacter.hash)) {
                SDamageInfo damage;
                damage.amount = BITE_PER_BUG * float(onHost);
                damage.source = this;
                damage.sourceCarrier = this;
                static_cast<CCharacter*>(bitten)->takeDamage(damage);
                // takeDamage can lead back to actorDeleted, which clears host and hostModel; both
                // are used below.
                if (!host) return; // the bite's consequences dropped the host
            }
        }
    }
    CXform placement, view;
    // Host space to world, then world to the swarm's space. It must be rebuilt each step because
    // both origins may have moved.
    placement.set(host->position(), host->orient);
    view.setView(position(), orient);
    hostToLocal = CXform::multiply(placement, view);
    // The shared point list may hold another detail level, whose vertex numbers would not match
    // the graph.
    if (hostModel->pointsLOD != hostLevel) hostModel->deformVerticies(hostLevel);
    for (int32_t k = 0; k < count; ++k) crawl(bugs[k], dt);
    recomputeBounds();
    const CVector centre = bounds.centre();
    // The bounds are relative to location, so their centre is added to it. The origin thus follows
    // the roaches while they stay where they are in the world.
    moveOrigin(CVector(location.x + centre.x, location.y + centre.y, location.z + centre.z));
}

// --- Drawing and the editor -------------------------------------------------------------------------------

int CBugs::render() {
    CHECK_ACTOR(this);
    // These returns come before setRenderTransform, so there is no transform to restore.
    if (inBackground || gRenderer->getShadowMode()) return 0;
    setRenderTransform();
    const int visible = bounds.isVisible() ? 1 : 0;
    if (visible && modelCount > 0) {
        for (int32_t k = 0; k < count; ++k) {
            const SBug& bug = bugs[k];
            // The model was drawn at set-up and modelCount may have changed since, so the index is
            // clamped; the test above keeps the upper limit from being negative.
            CKeyFramedModelInstance& model = bugModels[std::clamp(bug.model, 0, modelCount - 1)];
            if (!model.model) continue;
            gRenderer->pushTransform(bug.angles, &bug.pos);
            // Each roach is lit at its own world position, in 1/256 units: 1.5 becomes 384. The
            // fixed point must be cleared after the loop or it would stay in force for later
            // drawing.
            const int32_t at[3] = {int32_t(std::lround((location.x + bug.pos.x) * 256.0f)),
                                   int32_t(std::lround((location.y + bug.pos.y) * 256.0f)),
                                   int32_t(std::lround((location.z + bug.pos.z) * 256.0f))};
            gSet.setFixedLighting(at);
            gRenderer->setShade(65535);
            model.draw(0.0f, BUGS_DRAW_FLAGS);
            gRenderer->popTransform();
        }
        gSet.setFixedLighting(nullptr);
    }
    restoreRenderTransform();
    return visible;
}

// The base class moves location; the old place is then restored and the move repeated through
// moveOrigin. The roaches keep their world places and walk after the origin.
void CBugs::slew() {
    const CVector before = position();
    CEnemy::slew();
    orient = CVector(0.0f, 0.0f, 0.0f);
    updateOrientation();
    const CVector after = position();
    location.x = before.x;
    location.y = before.y;
    location.z = before.z;
    moveOrigin(after);
    updateFloorGrid();
    for (int32_t k = 0; k < count; ++k) groundWalk(bugs[k], gFrameSeconds, nullptr);
    recomputeBounds();
}

// --- Stored properties and the sheet -------------------------------------------------------------------

void CBugs::archive() {
    CEnemy::archive();
    ioInt(&count, "count");
    // A count out of range would index past bugs, so it is reported and the swarm is left empty.
    if (count < 0 || count > BUGS_MAX) {
        count = 0;
        propertyIoError("Int", "count");
    }
    ioInt(&modelCount, "modelCount");
    if (modelCount < 0 || modelCount > BUGS_MAX_MODELS) {
        modelCount = 0;
        propertyIoError("Int", "modelCount");
    }
    // The constructor's default names are cleared on reading. setup looks at every slot, not just
    // the first modelCount, so a default left in a later slot would come back as an extra model.
    if (gActorIo.mode == ACTOR_IO_READ)
        for (CKeyFramedModelInstance& model : bugModels) model.setModelName("");
    for (int32_t i = 0; i < modelCount; ++i) ioModelInstanceName(&bugModels[i], "modelName");
    ioInt(&allowChase, "allowChase");
    ioInt(&allowSwarm, "allowSwarm");
    ioString(allowChaseEvent, "allowChaseEvent");
    ioString(allowSwarmEvent, "allowSwarmEvent");
    ioString(animateEvent, "animateEvent");
}

void CBugs::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    list->addIntRange("bugCount", &count, 0, BUGS_MAX, nullptr)->resetOwner = 1;
    // Offers the slots in use and one more for adding a model: with one model, slots 0 and 1 are
    // listed.
    const int32_t offered = std::min(modelCount + 1, BUGS_MAX_MODELS);
    for (int32_t i = 0; i < offered; ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "Bug model %d", int(i));
        list->addKeyframedModel(label, &bugModels[i], 1);
    }
    list->addCondition("allowChaseEvent", allowChaseEvent);
    list->addCondition("allowSwarmvent", allowSwarmEvent);
    list->addCondition("animateEvent", animateEvent);
}
