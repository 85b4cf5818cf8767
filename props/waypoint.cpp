// waypoint.cpp - the way point: its links and their upkeep, the reachability tests, the graph
// search toward a target way point, relinking, the editor drawing and help, and its stored
// properties.
#include "props/waypoint.h"

#include <cmath>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actortype.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "raster/pipeline3d.h"
#include "raster/rastersettings.h"
#include "raster/screen.h"
#include "sets/pathmap.h"
#include "sets/set.h"
#include "ui/edtools.h"

// Keeps a graph of points joined by straight links and finds which one to head for on the way to a
// target. relink, addAdj and removeAdj work on whichever way point they are given, and relink adds
// links in pairs so that both ends hold one. Reading leaves link lengths at 0 and setup measures
// them, so setup has to run before nextWayPointToward. That search keeps its scratch values in the
// way points themselves.
int32_t gWayPointPathMapView = WAYPOINT_VIEW_OFF;

namespace {

constexpr int32_t LINK_COLOUR = 2;
constexpr int32_t SELECTED_LINK_COLOUR = 250;
constexpr int32_t DIRECT_WAY = 1; // the path map's answer for an open way
constexpr float FIXED_SCALE = 256.0f;

constexpr char NO_CREATION_EVENT[] = "Can't have creation event for waypoint.";

// Shared by setup and the property sheet, so an event the sheet accepts also passes setup's fatal
// test. The pointer must not be null.
bool isAllowedCreationEvent(const char* event) {
    return event[0] == 0 || equalFolded(event, "none") || equalFolded(event, "true");
}

// The sheet's check of a typed creation event: another one is refused with the error box, so
// that the editor keeps its work where a mission file that carries one stops.
int validateCreationEvent(CMorvexActor*, const void* value) {
    if (isAllowedCreationEvent(static_cast<const char*>(value))) return 1;
    gEdTools->error("%s", NO_CREATION_EVENT);
    return 0;
}

CWayPoint* asWayPoint(CMorvexActor* actor) {
    return static_cast<CWayPoint*>(actorCast(actor, gTypeCWayPoint.hash));
}

CWayPoint* wayPointAt(int index) { return static_cast<CWayPoint*>(gSet.wayPoints.actors[index]); }

float distance(const CVector& a, const CVector& b) {
    return CVector(a.x - b.x, a.y - b.y, a.z - b.z).length();
}

// Within the box of reach, then a direct way on the path map toward b.
bool reaches(const CVector& a, const CVector& b, float height, float reach) {
    // The box comes first, so the path map is fetched only for near pairs. The limits are
    // inclusive and per axis: with the link limits 8 and 25, an offset of (24, 5, 24) passes
    // although it is about 34 long.
    if (std::fabs(a.y - b.y) > height || std::fabs(a.x - b.x) > reach ||
        std::fabs(a.z - b.z) > reach)
        return false;
    // The map belongs to b and is asked about a, so swapping the points can change the answer;
    // relink therefore tests both ways. The heading itself is not used.
    CVector heading;
    return getPathMapFor(b, 0)->getDirectionTo(a, heading, 0) == DIRECT_WAY;
}

// The world centre of the actor's box.
CVector boxCentre(CMorvexActor* actor) {
    CBoundingBox3D box;
    actor->getBoundingBox(box);
    CVector centre;
    return actor->localToWorld(centre, box.centre());
}

void drawWorldLine(const CVector& a, const CVector& b, int colour) {
    // The ends are passed as integers in 1/256 units, rounded to nearest: 1.5 becomes 384 and 0.01
    // becomes 3 (from 2.56).
    const int32_t from[3] = {int32_t(std::nearbyint(a.x * FIXED_SCALE)),
                             int32_t(std::nearbyint(a.y * FIXED_SCALE)),
                             int32_t(std::nearbyint(a.z * FIXED_SCALE))};
    const int32_t to[3] = {int32_t(std::nearbyint(b.x * FIXED_SCALE)),
                           int32_t(std::nearbyint(b.y * FIXED_SCALE)),
                           int32_t(std::nearbyint(b.z * FIXED_SCALE))};
    transformByMatrix(0, from);
    transformByMatrix(1, to);
    const CColorScope line(colour);
    draw3DLineIdx(0, 1);
}

// The way point's index in the set's list, -1 when it is not there.
int setIndexOf(const CWayPoint* wayPoint) {
    for (int i = 0; i < gSet.wayPoints.count; ++i)
        if (gSet.wayPoints.actors[i] == wayPoint) return i;
    return -1;
}

bool linksTo(const CWayPoint* from, const CWayPoint* to) {
    for (int i = 0; i < from->adjCount; ++i)
        if (from->links[i].wayPoint == to) return true;
    return false;
}

} // namespace

CMorvexActor* createCWayPoint() { return new (__FILE__, __LINE__) CWayPoint(); }

CWayPoint::CWayPoint() { triggerSize = CVector(0.5f, 1.0f, 0.5f); }

CWayPoint::~CWayPoint() = default;

SActorType* CWayPoint::getActorType() { return &gTypeCWayPoint; }

bool CWayPoint::canLink(const CVector& a, const CVector& b) {
    return reaches(a, b, WAYPOINT_LINK_HEIGHT, WAYPOINT_LINK_REACH);
}

bool CWayPoint::canWalk(const CVector& a, const CVector& b) {
    return reaches(a, b, WAYPOINT_WALK_HEIGHT, WAYPOINT_WALK_REACH);
}

void CWayPoint::setup() {
    CTrigger::setup();
    // A link whose way point was missing from its file stays null until cleaned.
    for (int i = 0; i < adjCount; ++i)
        if (links[i].wayPoint)
            links[i].length = distance(position(), links[i].wayPoint->position());
    if (!isAllowedCreationEvent(createEvent)) GTFO(NO_CREATION_EVENT);
}

// Works outward from the target: a way point's cost becomes the length of the shortest chain of
// links leading to it from there. The answer is the cheapest one that can be walked to from point,
// or the target itself when that is directly walkable.
CWayPoint* CWayPoint::nextWayPointToward(const CVector& point, CWayPoint* target) {
    if (target == nullptr) return nullptr;
    if (canWalk(point, target->position())) return target;
    if (target->adjCount == 0) return nullptr;
    const int count = gSet.wayPoints.count;
    // Costs survive from the previous search; a low one left over would stop new routes from
    // spreading.
    for (int i = 0; i < count; ++i) {
        wayPointAt(i)->cost = WAYPOINT_NO_COST;
        wayPointAt(i)->mQueued = false;
    }
    target->cost = 0.0f;
    std::vector<CWayPoint*> queue{target};
    target->mQueued = true;
    for (size_t head = 0; head < queue.size(); ++head) {
        CWayPoint* from = queue[head];
        // Cleared so that the way point can be queued again when a shorter route turns up. If a
        // link of 20 reaches it first and a route of 8 + 7 later, its cost drops to 15 and its
        // neighbours must be worked out anew.
        from->mQueued = false;
        for (int i = 0; i < from->adjCount; ++i) {
            CWayPoint* neighbour = from->links[i].wayPoint;
            if (neighbour == nullptr) continue;
            const float reached = from->cost + from->links[i].length;
            // Only a strictly lower cost goes on, so going round a loop of links gains nothing and
            // the queue runs dry.
            if (reached >= neighbour->cost) continue;
            neighbour->cost = reached;
            if (!neighbour->mQueued) {
                neighbour->mQueued = true;
                queue.push_back(neighbour);
            }
        }
    }
    CWayPoint* best = nullptr;
    // Starting below WAYPOINT_NO_COST keeps unreached way points out. The walk from point to the
    // candidate is not counted: of two walkable ones with costs 12 and 20, the first wins even if
    // the other stands closer.
    float bestCost = WAYPOINT_REACHED_COST;
    for (int i = 0; i < count; ++i) {
        CWayPoint* candidate = wayPointAt(i);
        if (candidate->cost < bestCost && canWalk(point, candidate->position())) {
            best = candidate;
            bestCost = candidate->cost;
        }
    }
    return best;
}

// Compacts in place and keeps the order; kept never passes i, so no unread link is overwritten.
// {A, null, this, A, B} becomes {A, B}.
void CWayPoint::cleanLinks() {
    int kept = 0;
    for (int i = 0; i < adjCount; ++i) {
        CWayPoint* other = links[i].wayPoint;
        if (other == nullptr || other == this) continue;
        bool repeat = false;
        for (int j = 0; j < kept && !repeat; ++j) repeat = links[j].wayPoint == other;
        if (!repeat) links[kept++] = links[i];
    }
    for (int i = kept; i < adjCount; ++i) links[i] = SWayPointLink{};
    adjCount = kept;
}

// Later links slide down one slot, so callers that remove while scanning run from the last index
// to the first; an upward scan would skip a link.
void CWayPoint::removeAdj(CWayPoint* wayPoint, int index) {
    if (index < 0 || index >= wayPoint->adjCount) GTFO("CWayPoint::removeAdj - invalid index");
    for (int i = index; i + 1 < wayPoint->adjCount; ++i)
        wayPoint->links[i] = wayPoint->links[i + 1];
    wayPoint->links[--wayPoint->adjCount] = SWayPointLink{};
}

// Adds one direction only. An old link to other goes before the count is tested, so renewing a
// neighbour in a full list runs 60, 59, 60 and does not reach the fatal limit.
void CWayPoint::addAdj(CWayPoint* wayPoint, CWayPoint* other) {
    wayPoint->cleanLinks();
    for (int i = wayPoint->adjCount - 1; i >= 0; --i)
        if (wayPoint->links[i].wayPoint == other) removeAdj(wayPoint, i);
    if (wayPoint->adjCount >= MAX_WAYPOINT_LINKS)
        GTFO("CWayPoint::addAdj - too many adjacent waypoints!");
    wayPoint->links[wayPoint->adjCount++] =
        SWayPointLink{other, distance(wayPoint->position(), other->position())};
}

void CWayPoint::relink(CWayPoint* wayPoint) {
    // Cleaning must come first: the loop dereferences each neighbour, and a link to itself would
    // shorten the list being walked.
    wayPoint->cleanLinks();
    for (int i = 0; i < wayPoint->adjCount; ++i) {
        CWayPoint* other = wayPoint->links[i].wayPoint;
        for (int j = other->adjCount - 1; j >= 0; --j)
            if (other->links[j].wayPoint == wayPoint) removeAdj(other, j);
    }
    gSit->buildSetActorList();
    for (int i = 0; i < wayPoint->adjCount; ++i) wayPoint->links[i] = SWayPointLink{};
    wayPoint->adjCount = 0;
    const CVector here = wayPoint->position();
    for (int i = 0; i < gSet.wayPoints.count; ++i) {
        if (wayPoint->adjCount >= MAX_WAYPOINT_LINKS) break;
        CWayPoint* other = wayPointAt(i);
        // Skipping full way points keeps both addAdj calls below the fatal limit. Candidates come
        // in list order, not by distance, so the earliest win when too many are in reach.
        if (other == wayPoint || other->adjCount >= MAX_WAYPOINT_LINKS) continue;
        const CVector there = other->position();
        if (canLink(here, there) && canLink(there, here)) {
            addAdj(wayPoint, other);
            addAdj(other, wayPoint);
        }
    }
}

void CWayPoint::actorDeleted(CMorvexActor* actor) {
    CTrigger::actorDeleted(actor);
    if (asWayPoint(actor) == nullptr) return;
    for (int i = adjCount - 1; i >= 0; --i)
        if (links[i].wayPoint == actor) removeAdj(this, i);
}

void CWayPoint::slew() {
    relink(this);
    CTrigger::slew();
    setup();
}

int CWayPoint::render() {
    if (!gSit->editing || gRaster.shadowModeFlag) return 0;
    CWayPoint* selected = asWayPoint(gSit->selectedActor);
    if (selected == nullptr) return 0;
    const bool isSelected = selected == this;
    drawBoundingBox(isSelected ? SELECTED_LINK_COLOUR : LINK_COLOUR);
    const int index = setIndexOf(this);
    const CVector from = boxCentre(this);
    // If way points at list places 2 and 5 link to each other, the one at 2 draws the line. A link
    // held by one end only is drawn by that end, whatever its place.
    for (int i = 0; i < adjCount; ++i) {
        CWayPoint* other = links[i].wayPoint;
        if (other == nullptr) continue;
        // Each link once: the end earlier in the set's list draws a link both ends hold.
        if (linksTo(other, this) && setIndexOf(other) < index) continue;
        const bool touchesSelected = isSelected || other == selected;
        drawWorldLine(from, boxCentre(other), touchesSelected ? SELECTED_LINK_COLOUR : LINK_COLOUR);
    }
    const bool view = (gWayPointPathMapView == WAYPOINT_VIEW_SELECTED && isSelected) ||
                      gWayPointPathMapView == WAYPOINT_VIEW_ALL;
    if (view) {
        CPathMap* map = getPathMapFor(position(), 0);
        map->computeWide();
        if (isSelected)
            map->draw(0, 255, 0, 128);
        else
            map->draw(255, 255, 255, 64);
    }
    return 1;
}

void CWayPoint::buildPropertyList(CActorPropertyList* list) {
    CTrigger::buildPropertyList(list);
    for (int32_t i = 0; i < list->count; ++i)
        if (list->entries[i].data == createEvent) list->entries[i].validate = validateCreationEvent;
}

int CWayPoint::showEditorHelp(int row) {
    row = CTrigger::showEditorHelp(row);
    row = drawHelpText(row, "");
    row = drawHelpLine(row, "</>", "Prev/next waypoint on trail.");
    row = drawHelpLine(row, "CTRL+B", "Add WayPoint BEFORE this waypoint.");
    row = drawHelpLine(row, "CTRL+A", "Add WayPoint AFTER this waypoint.");
    return drawHelpLine(row, "CTRL+I", "Insert WayPoint into trail.");
}

void CWayPoint::archive() {
    CTrigger::archive();
    const int32_t version = gVersionCWayPoint;
    if (version < 2) {
        // The old reference must still be read to keep the reader in step with the data.
        CMorvexActor* dropped = nullptr;
        ioActorPointer(&dropped, "nextWayPoint");
        return;
    }
    const bool reading = gActorIo.mode == ACTOR_IO_READ;
    ioInt(&adjCount, "adjCount");
    if (adjCount < 0 || adjCount > MAX_WAYPOINT_LINKS) {
        // Reset before the error is reported, so that a bad count cannot drive the loop past the
        // array.
        adjCount = 0;
        propertyIoError("Integer value", "adjCount");
    }
    for (int i = 0; i < adjCount; ++i) {
        CMorvexActor* reference = links[i].wayPoint;
        ioActorPointer(&reference, nullptr);
        if (!reading) continue;
        const uintptr_t value = reinterpret_cast<uintptr_t>(reference);
        const bool marker = value >= ACTOR_MARKER_FIRST && value <= ACTOR_MARKER_LAST;
        // The marker test stands before the cast because a marker is a reserved value, not an
        // actor's address. Null is accepted: setup, the search and render skip it, and cleanLinks
        // drops it.
        if (reference != nullptr && (marker || asWayPoint(reference) == nullptr))
            propertyIoError("Actor pointer", "adjacent waypoint");
        links[i] = SWayPointLink{static_cast<CWayPoint*>(reference), 0.0f};
    }
}
