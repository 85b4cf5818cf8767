// pathmap.h - CPathMap, a walker's way to a moving target over the set's floors: a 100 x 100
// map of voxel columns of the world geometry centred on the target, with a floor cache keyed by
// search height, answering a heading from the open line, a right-angled route or a breadth-first
// search that keeps to small steps and away from ledges; the registry of every map (200) and the
// shared cache of 12 maps for targets without one of their own.
//
// Units: voxel cells of gRaytrace (scene/world/raytrace.h); headings in radians; retargetTimer in
// 16.16 seconds. Fatal reports name the fault. Main thread only: the search grid and queue are
// shared by every map and valid during one query.
#pragma once

#include <cstdint>

#include "foundation/vecmath.h"

constexpr int PATH_MAP_SIZE = 100;        // columns on x and on z
constexpr int PATH_MAP_CENTRE = 50;       // the target's column
constexpr int MAX_PATH_MAPS = 200;        // registered maps
constexpr int PATH_CACHE_MAPS = 12;       // the shared cache of getPathMapFor
constexpr int PATH_QUEUE_SIZE = 5000;     // the search queue's ring
constexpr int32_t PATH_NO_COLUMN = -9999; // floor of a column outside the map

class CPathMap {
public:
    // Registers the map ("Too many pathmaps!" when 200 are registered) and clears it.
    CPathMap();
    // Unregisters it.
    ~CPathMap();
    CPathMap(const CPathMap&) = delete;
    CPathMap& operator=(const CPathMap&) = delete;

    // Removes the map from the registry, keeping the others' order.
    void unregister();
    // Every cached floor invalid, no last answer, lastPosition x = 1e30, a new random timer.
    void clear();
    // Moves the target: without force only when the timer ran out or the position moved 4 units
    // or more from the last query on some axis; a new voxel cell clears the map.
    void setTarget(const CVector& position, int force);
    // The orientation (pitch, heading, bank) an actor at position should turn to: 1 a route or
    // the open line, 2 the straight heading as a fallback, 0 nothing. spread (the caller's own
    // number) spreads walkers on the open line around the target.
    int getDirectionTo(const CVector& position, CVector& out, int spread);
    // Heading of up to three moves (direction codes 1..8; 0 for none), biased by the heading
    // from position to the target.
    float getDirection(int first, int second, int third, const CVector& position);
    // Floods the map from its centre with climb 2 so that every reachable floor is cached.
    void computeWide();
    // Debug: every cached column as a translucent quad at its floor (not in shadow mode).
    void draw(int red, int green, int blue, int alpha);
    // Breadth-first search from gPathSearch's start column (at startHeight) to its goal column
    // with gPathClimb: 1 when the goal was reached. Steps differ by less than the climb; a
    // column with a neighbour the climb or more below it is not expanded (except start and goal).
    int search(int32_t startHeight);
    // The cached floor (voxel y) of a column searched from height h; -9999 outside the map.
    int32_t getFloor(int32_t z, int32_t x, int32_t h);

    // Fields, in this order.
    CVector target;
    int32_t targetCell[3];
    int32_t queryCell[3];
    int32_t origin[3]; // column (0, 0): (targetCell.x - 50, targetCell.y, targetCell.z - 50)
    int32_t floor[PATH_MAP_SIZE][PATH_MAP_SIZE];    // [z][x]
    int32_t floorKey[PATH_MAP_SIZE][PATH_MAP_SIZE]; // search height of each cached floor
    int32_t lastTargetCell[3];
    int32_t lastResult;
    CVector lastPosition;
    CVector lastDirection;
    int32_t retargetTimer;

private:
    int computeDirection(const CVector& position, CVector& out, int spread);
    int isLineWalkable(int32_t x0, int32_t z0, int32_t h0, int32_t x1, int32_t z1, int32_t h1);
    int findLShapedRoute(int32_t goalX, int32_t goalZ, int32_t startX, int32_t startZ);
    bool walkRoute(int32_t x, int32_t z, int32_t h, int32_t goalX, int32_t goalZ, bool xFirst);
};

// The registry of every map, in registration order.
struct SPathMapRegistry {
    int32_t count = 0;
    CPathMap* maps[MAX_PATH_MAPS] = {};
};
extern SPathMapRegistry gPathMaps;
// The step limit of the current search (voxels): 1, 2 or 3.
extern int32_t gPathClimb;

// A cache map aimed at the target (the one already on its cell, else the oldest).
CPathMap* getPathMapFor(const CVector& target, int force);
// clear on every registered map ("Global pathmap list corruption" on a null entry).
void invalidateAllPathMaps();

// The shared search state: the grid of direction codes (with its spare row), the queue ring, and
// the start and goal columns.
struct SPathQueueEntry {
    int32_t x, height, z;
};
struct SPathSearch {
    uint8_t grid[PATH_MAP_SIZE + 1][PATH_MAP_SIZE]; // [z][x]; the spare row lets z = 100 exist
    SPathQueueEntry queue[PATH_QUEUE_SIZE];
    int32_t readIndex, writeIndex;
    int32_t startX, startZ, goalX, goalZ;
};
extern SPathSearch gPathSearch;
void queueClear();
bool queueIsEmpty();
// Queues the column and writes the code into the grid.
void queuePush(int32_t x, int32_t height, int32_t z, int32_t code);
// "queuePop - empty queue?!" when empty.
SPathQueueEntry queuePop();
