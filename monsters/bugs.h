// bugs.h - CBugs, a swarm of up to 400 small keyframed roaches that one actor owns and moves as a
// whole. On the ground the roaches scurry between random points around the actor's origin,
// following the floor; with chasing allowed the origin creeps after the victim along the path
// map. With swarming allowed and the victim within 2 on every axis, the swarm climbs onto the
// victim's skinned model: a graph of one detail level's triangles (the first of at most 700
// vertices), over which the roaches crawl vertex to vertex while the victim takes 0.05 a roach
// every 0.2 s. The swarm cannot be hurt, nothing collides with it, and only the roaches draw.
//
// Storage is fixed: the roaches, the graph and the floor grid live in the actor. The host is a
// pointer into the mission's actor list, dropped when that actor is deleted (the swarm is then
// back on the ground). Main thread only.
//
// Stored form (after the monster base's keys): "count" (0 to 400), "modelCount" (0 to 4; reading
// clears the four names first), "modelName" for each of the first modelCount models,
// "allowChase", "allowSwarm", "allowChaseEvent", "allowSwarmEvent", "animateEvent". A count or a
// model count outside its range, or a condition longer than 100 characters, is a malformed value.
// The state and the roaches are not stored: a loaded swarm starts on the ground.
//
// Fatal: "CBugs::addSwarmGraphEdge - Too many verts in swarm graph." for a host level whose
// triangles name a vertex at 700 or beyond.
#pragma once

#include <cstdint>

#include "monsters/enemy.h"
#include "scene/models/keyframedinstance.h"

constexpr int BUGS_MAX = 400;
constexpr int BUGS_MAX_MODELS = 4;
constexpr int BUGS_GRID = 12;
constexpr int BUGS_MAX_GRAPH = 700;
constexpr int BUGS_MAX_NEIGHBOURS = 8;
constexpr int BUGS_CONDITION_SIZE = 101; // at most 100 characters
constexpr float BUGS_SWARM_REACH = 2.0f;  // the victim within this on every axis is climbed
constexpr float BUGS_MODEL_UNIT = 0.00390625f; // deformed vertex units (1/256) to world units
constexpr int32_t BUGS_DRAW_FLAGS = 743;

// One roach: pos, dest local to the actor's position; angles (pitch, yaw, roll) in radians;
// vertex the graph vertex it is leaving (-1 while not on the host), nextVertex the one it heads
// for, edgeFraction 0..1 along that edge of edgeLength world units; climbSteps moves that must
// keep going upward.
struct SBug {
    int32_t halted;
    int32_t model;
    CVector pos;
    CVector angles;
    CVector dest;
    int32_t vertex;
    int32_t nextVertex;
    float edgeFraction;
    float edgeLength;
    int32_t climbSteps;
};

// One host vertex of the graph: its neighbours (at most 8) and the first triangle that gave it an
// edge.
struct SSwarmVertex {
    int32_t count;
    int32_t triangle;
    int32_t neighbours[BUGS_MAX_NEIGHBOURS];
};

class CBugs : public CEnemy {
public:
    enum { eGround = 0, eSwarming = 1, eStill = 2, eDead = 3 };

    // "guul.dfm" (never drawn), 50 roaches, the models "roach.kfm", "hroach.kfm", "mroach.kfm",
    // chasing and swarming on "true", animating on "false".
    CBugs();
    // Angles 0, CEnemy::setup, the model list compacted, fresh roaches within 3 of the origin,
    // the bounds, the floor grid to be sampled anew, dormant for the set's actor queries.
    void setup() override;
    void process() override;
    // Outside the shadow pass and unless drawn into the background: each roach at frame 0 in the
    // set's fixed light at its place, when the bounds are on screen. The visibility.
    int render() override;
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override; // bounds
    int getCollisionType(SCollisionInfo& shape) override;         // 0
    SActorType* getActorType() override;
    // The character's slew with the angles kept 0; the roaches keep their world places and take
    // one ground walk.
    void slew() override;
    // A deleted host is dropped: the swarm is back on the ground. Then CEnemy's.
    void actorDeleted(CMorvexActor* actor) override;
    // CEnemy's sheet, "bugCount" (0..400, set-up again), "Bug model %d" up to modelCount + 1
    // (at most 4), "allowChaseEvent", "allowSwarmvent", "animateEvent".
    void buildPropertyList(CActorPropertyList* list) override;
    ~CBugs() override;
    void archive() override;
    // The amount becomes 0, then CEnemy's handling.
    void takeDamage(SDamageInfo& damage) override;
    // 2 when destroyed or dead (state 3), else 0.
    int getDeathState() override;

    // --- Steps -------------------------------------------------------------------------------
    void groundStep(float dt);
    void swarmingStep(float dt);
    // The origin steps 2 dt toward the actor along its path map; with boundsTest only when the
    // step stays within the roaches' bounds in x and z. The roaches keep their places.
    void chaseStep(CMorvexActor* target, float dt, bool boundsTest);
    // The floor samples around the swarm's centre (only those a change of cell uncovers).
    void updateFloorGrid();
    // The floor height (local) under the local point: the highest of the four nearest samples.
    float floorAt(float x, float z) const;
    // One roach's walk on the ground toward target (null: a random point); 1 when it reached
    // the target (or stands where its direction is zero).
    int groundWalk(SBug& bug, float dt, const CVector* target);
    // Climbing on the victim: 1 when the swarm is now on it.
    int climbOn(CMorvexActor* victimActor);
    void buildSwarmGraph(int32_t level);
    void addSwarmGraphEdge(int32_t from, int32_t to, int32_t triangle);
    void crawl(SBug& bug, float dt);
    void chooseNextVertex(SBug& bug);
    // The host's deformed vertex in world units (host model space).
    CVector hostVertex(int32_t vertex) const;
    // The roaches' pos and dest, bounds and floor grid shifted so that they keep their world
    // places while the actor moves to p.
    void moveOrigin(const CVector& p);
    void recomputeBounds();

    // --- Fields, in this order, after the monster base ------------------------------------------
    int32_t state = eGround;
    int32_t count = 50;
    SBug bugs[BUGS_MAX] = {};
    int32_t modelCount = 3;
    CKeyFramedModelInstance bugModels[BUGS_MAX_MODELS];
    float floorGrid[BUGS_GRID][BUGS_GRID] = {};
    CMorvexActor* host = nullptr;
    CDeformableModelInstance* hostModel = nullptr; // the host's, not owned
    CXform hostToLocal = {};
    int32_t hostLevel = 0;
    int32_t graphVertexCount = 0;
    SSwarmVertex swarmGraph[BUGS_MAX_GRAPH] = {};
    int32_t allowChase = 0;
    int32_t allowSwarm = 0;
    char allowChaseEvent[BUGS_CONDITION_SIZE] = "true";
    char allowSwarmEvent[BUGS_CONDITION_SIZE] = "true";
    char animateEvent[BUGS_CONDITION_SIZE] = "false";
    CBoundingBox3D bounds = {};
    int32_t gridCellX = -9999, gridCellZ = -9999;
    float gridOriginX = 0.0f, gridOriginZ = 0.0f;
    float biteTimer = 0.0f;
};
