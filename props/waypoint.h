// waypoint.h - CWayPoint, a small trigger that is also a node of a set's navigation graph: links
// to up to 60 neighbouring way points reachable in a straight line both ways (tested on the set's
// path maps), each with its length; the graph search that tells a character the next way point
// to head for; relinking when the mission editor places or moves one; the editor's drawing of
// the links and of the path maps. The set keeps the list of its way points (gSet.wayPoints).
//
// Stored properties: the trigger's, then from version 2 the link count and one keyless actor
// reference per link; version 1's nextWayPoint is read and dropped. Version 2 written. A stored
// link count outside 0..60, and a link that is a reserved marker or not a way point, are the
// actor format's property errors. Main thread only.
#pragma once

#include <cstdint>

#include "actors/trigger.h"

constexpr int MAX_WAYPOINT_LINKS = 60;
constexpr float WAYPOINT_LINK_HEIGHT = 8.0f;  // the link test's reach, |dy|
constexpr float WAYPOINT_LINK_REACH = 25.0f;  // |dx| and |dz|
constexpr float WAYPOINT_WALK_HEIGHT = 10.0f; // the walking test's reach, |dy|
constexpr float WAYPOINT_WALK_REACH = 30.0f;  // |dx| and |dz|
constexpr float WAYPOINT_NO_COST = 1e30f;     // cost of a way point the search has not reached
constexpr float WAYPOINT_REACHED_COST = 1e29f;

// The mission editor's way point path-map view: 0 off, 1 the selected way point, 2 every way
// point.
constexpr int32_t WAYPOINT_VIEW_OFF = 0;
constexpr int32_t WAYPOINT_VIEW_SELECTED = 1;
constexpr int32_t WAYPOINT_VIEW_ALL = 2;
// STAND-IN: the mission editor's own path-map view setting replaces this (it stays off until
// the editor sets it).
extern int32_t gWayPointPathMapView;

class CWayPoint;

// One link: the neighbour and the straight distance to it.
struct SWayPointLink {
    CWayPoint* wayPoint = nullptr;
    float length = 0.0f;
};

class CWayPoint : public CTrigger {
public:
    // The trigger's defaults with the box (0.5, 1.0, 0.5); no links; cost 1e30.
    CWayPoint();

    // The trigger's setup, then every link's length from the current positions. A creation
    // event other than empty, "none" or "true" (any case) is fatal, "Can't have creation event
    // for waypoint.".
    void setup() override;
    // Mission editor only, outside shadow passes, and only while a way point is selected: the
    // box brackets, each link once as a line between the box centres (colour 2, 250 when an end
    // is the selected way point), and with the path-map view on the wide path map toward this
    // way point (the selected one tinted green at alpha 128, others white at 64). 1 when drawn.
    int render() override;
    SActorType* getActorType() override;
    // The trigger's handling; a deleted way point loses every link to it.
    void actorDeleted(CMorvexActor* actor) override;
    // relink, the trigger's slew, setup.
    void slew() override;
    // The trigger's sheet; a creation event typed into it other than empty, "none" or "true" is
    // refused with the error box "Can't have creation event for waypoint.".
    void buildPropertyList(CActorPropertyList* list) override;
    // The trigger's help, a blank row, then the mission editor's way point keys.
    int showEditorHelp(int row) override;
    ~CWayPoint() override;
    void archive() override;

    // The way point to walk to next from point toward target (see the search in the source);
    // null when there is none or no target. Uses the set's way point list and path maps.
    static CWayPoint* nextWayPointToward(const CVector& point, CWayPoint* target);
    // Rebuilds the links of one way point against the set's way points (link test both ways),
    // after dropping its old links both ways and rebuilding the mission's set actor list.
    static void relink(CWayPoint* wayPoint);
    // Cleans the list, drops links to other, then appends (other, distance). Fatal "CWayPoint::
    // addAdj - too many adjacent waypoints!" with 60 links already.
    static void addAdj(CWayPoint* wayPoint, CWayPoint* other);
    // Removes link index (fatal "CWayPoint::removeAdj - invalid index" outside 0..count - 1).
    static void removeAdj(CWayPoint* wayPoint, int index);
    // Removes null links, links to the way point itself and repeats of an earlier link.
    void cleanLinks();

    // The link test (|dy| <= 8, |dx|, |dz| <= 25) and walking test (10, 30) of b from a, each
    // then asking the path map toward b for a direct way from a.
    static bool canLink(const CVector& a, const CVector& b);
    static bool canWalk(const CVector& a, const CVector& b);

    // Fields added to the trigger, in this order.
    int32_t adjCount = 0;
    SWayPointLink links[MAX_WAYPOINT_LINKS];
    float cost = WAYPOINT_NO_COST; // scratch of the last search

private:
    bool mQueued = false; // in the search queue
};

// The class's factory: a new way point, or null when out of memory.
CMorvexActor* createCWayPoint();
