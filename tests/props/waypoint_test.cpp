// waypoint_test.cpp - the way points: the reach of a link and of a walk, the graph search toward
// a target, relinking within the link limit, losing links to a deleted way point, the creation
// event refused, the link list's limits, and the stored block.
#include "tests/scene/scenerig.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/strutil.h"
#include "props/waypoint.h"
#include "sets/set.h"
#include "tests/support/dialogs.h"
#include "tests/support/fatalchild.h"
#include "tests/support/golden.h"
#include "tests/sets/querytest.h"
#include "tests/support/propworld.h"

using propworld::CPropWorld;

namespace {

// The floor at y = 0 west of x = 0, a ramp up to y = 8 at x = 25, a plateau beyond, and a wall
// at x = 50 that gives the path maps their height.
void rampWorld() {
    // The callback refills the emptied world with the ground. quad() splits its corners along the
    // a-c diagonal, so they have to be given in order around the edge; another order would leave a
    // hole or an overlap.
    querytest::resetWorld([] {
        const CVector down(0, -1, 0);
        const auto quad = [&](CVector a, CVector b, CVector c, CVector d) {
            querytest::addFacing(a, b, c, down, 2);
            querytest::addFacing(a, c, d, down, 2);
        };
        quad(CVector(-50, 0, -50), CVector(0, 0, -50), CVector(0, 0, 50), CVector(-50, 0, 50));
        quad(CVector(0, 0, -50), CVector(25, 8, -50), CVector(25, 8, 50), CVector(0, 0, 50));
        quad(CVector(25, 8, -50), CVector(50, 8, -50), CVector(50, 8, 50), CVector(25, 8, 50));
        gRaytrace.addTriangle(CVector(50, 0, -50), CVector(50, 0, 50), CVector(50, 30, 50), 1);
        gRaytrace.addTriangle(CVector(50, 0, -50), CVector(50, 30, 50), CVector(50, 30, -50), 1);
    });
}

// SetUp builds the ground after the base world exists, and TearDown clears the selection and the
// path map view, which are globals, before the base takes the actors away. wayPoint() places a way
// point without links. Tests join them through relink(), slew() or addAdj(), as relinking depends
// on where everything stands at that moment.
class WayPoints : public CPropWorld {
protected:
    void SetUp() override {
        CPropWorld::SetUp();
        rampWorld();
        gSit->currentSet = 0; // the placed actors' set, so that relinking lists them
    }
    void TearDown() override {
        gSit->editing = 0;
        gSit->selectedActor = nullptr;
        gWayPointPathMapView = WAYPOINT_VIEW_OFF;
        CPropWorld::TearDown();
    }
    CWayPoint* wayPoint(const char* name, const CVector& at) {
        return placeAs<CWayPoint>("CWayPoint", name, at);
    }
    // Copies the linked way points in their stored order, so comparing the result checks the order
    // as well as the members.
    static std::vector<CWayPoint*> linksOf(const CWayPoint* w) {
        std::vector<CWayPoint*> out;
        for (int i = 0; i < w->adjCount; ++i) out.push_back(w->links[i].wayPoint);
        return out;
    }
};

TEST_F(WayPoints, ReachOfALinkAndOfAWalk) {
    // The reach is measured along each axis, not as a distance: (-25, 0, 25) is about 35 away and
    // still links. The link limit is 25, so 25.1 fails, and the walk limit is 30, so 30.1 fails. A
    // climb of 8 is accepted, while 10.5 straight up is refused by both.
    struct SCase {
        CVector b;
        bool link, walk;
    } cases[] = {{CVector(25.0f, 8.0f, 0), true, true},     {CVector(25.1f, 8.0f, 0), false, true},
                 {CVector(0, 0, -25.0f), true, true},       {CVector(-25.0f, 0, 25.0f), true, true},
                 {CVector(-30.0f, 0, -30.0f), false, true}, {CVector(-30.1f, 0, 0), false, false},
                 {CVector(0, 10.5f, 0), false, false}};
    for (const SCase& c : cases) {
        const CVector a(0, 0, 0);
        EXPECT_EQ(CWayPoint::canLink(a, c.b), c.link) << c.b.x << "," << c.b.y << "," << c.b.z;
        EXPECT_EQ(CWayPoint::canWalk(a, c.b), c.walk) << c.b.x << "," << c.b.y << "," << c.b.z;
    }
}

TEST_F(WayPoints, RelinkingLinksTheWayPointsInReachBothWays) {
    CWayPoint* a = wayPoint("A", CVector(0, 0, 0));
    CWayPoint* b = wayPoint("B", CVector(25.0f, 8.0f, 0));
    CWayPoint* c = wayPoint("C", CVector(-25.1f, 0, 0));
    // Called on A alone, yet B gets its link back. C stands 25.1 away, just out of reach, and
    // stays without links.
    CWayPoint::relink(a);
    EXPECT_EQ(linksOf(a), std::vector<CWayPoint*>{b});
    EXPECT_EQ(linksOf(b), std::vector<CWayPoint*>{a});
    EXPECT_EQ(c->adjCount, 0);
    // The length is the true distance, height included: the root of 625 + 64, about 26.2. That is
    // over 25, though each axis is within the limit.
    EXPECT_FLOAT_EQ(a->links[0].length, std::sqrt(25.0f * 25.0f + 8.0f * 8.0f));
    // The length is stored in the link and goes stale when a way point moves. setup() measures it
    // again without relinking: from 0 to 20 is 20.
    b->location = SLocation4D{20.0f, 0, 0, 0};
    a->setup();
    EXPECT_FLOAT_EQ(a->links[0].length, 20.0f) << "setup measures the links again";
}

TEST_F(WayPoints, SlewingRelinksAndMeasuresAgain) {
    CWayPoint* a = wayPoint("A", CVector(-20, 0, 0));
    CWayPoint* b = wayPoint("B", CVector(-10, 0, 0));
    a->slew();
    EXPECT_EQ(linksOf(a), std::vector<CWayPoint*>{b});
    EXPECT_EQ(linksOf(b), std::vector<CWayPoint*>{a});
    EXPECT_FLOAT_EQ(a->links[0].length, 10.0f);
    // B is now 30 from A, past the link limit of 25. A's relinking must also clear the link held
    // by B, or B would still lead to a way point that doesn't lead back.
    b->location.x = 10.0f; // out of link reach
    a->slew();
    EXPECT_EQ(a->adjCount, 0);
    EXPECT_EQ(b->adjCount, 0) << "the links back go too";
}

TEST_F(WayPoints, APointInWalkingReachGetsTheTargetEvenWithoutLinks) {
    CWayPoint* target = wayPoint("T", CVector(-20, 0, 10));
    // The start is 25 from the target, inside the walking reach of 30, so the target itself is the
    // answer and no links are needed.
    EXPECT_EQ(CWayPoint::nextWayPointToward(CVector(-45, 0, 10), target), target);
    // Here the distance along z is 35. The target is out of walking reach and has no links to be
    // approached by, so the result is null.
    EXPECT_EQ(CWayPoint::nextWayPointToward(CVector(-20, 0, -25), target), nullptr);
    // A null target is accepted and gives null.
    EXPECT_EQ(CWayPoint::nextWayPointToward(CVector(0, 0, 0), nullptr), nullptr);
}

TEST_F(WayPoints, AChainGivesEachNextStepInTurn) {
    std::vector<CWayPoint*> chain;
    const char* names[] = {"W0", "W1", "W2", "W3", "W4"};
    // The way points stand at z -40, -20, 0, 20 and 40. Neighbours are 20 apart and link, while
    // the next but one is 40 away and doesn't, which leaves a plain chain.
    for (int i = 0; i < 5; ++i)
        chain.push_back(wayPoint(names[i], CVector(-25, 0, -40.0f + 20 * i)));
    for (CWayPoint* w : chain) CWayPoint::relink(w);
    ASSERT_EQ(chain[2]->adjCount, 2);
    CWayPoint* target = chain[4];
    // Stops at W2: its target is 40 away and out of walking reach, so the way still has to go
    // through W3. Standing on a way point gives the next one, not the one underfoot.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CWayPoint::nextWayPointToward(chain[i]->position(), target), chain[i + 1])
            << "from " << i;
    // W0 and W1 are both within walking reach here, at 5 and 25. W1 is chosen, as it is nearer the
    // target along the links.
    EXPECT_EQ(CWayPoint::nextWayPointToward(CVector(-25, 0, -45), target), chain[1]);
    // The search leaves its costs on the way points, counted along the links from the target: four
    // links of 20 make 80.
    EXPECT_FLOAT_EQ(chain[0]->cost, 80.0f);
    // A target no link reaches: nothing walkable has a cost.
    CWayPoint* alone = wayPoint("Alone", CVector(-45, 0, 45));
    // These two aren't relinked, so nothing joins them to the chain. Both are also beyond walking
    // reach of the start.
    CWayPoint::addAdj(alone, wayPoint("Far", CVector(-45, 0, 25)));
    EXPECT_EQ(CWayPoint::nextWayPointToward(chain[0]->position(), alone), nullptr);
}

TEST_F(WayPoints, RelinkingKeepsTheLimitAndSkipsFullNeighbours) {
    CWayPoint* w = wayPoint("W", CVector(-25, 0, 0));
    CWayPoint* full = wayPoint("Full", CVector(-24, 0, 0));
    char name[16];
    // Fills both lists to the limit with way points at z -40 and 40, out of link reach of W.
    // Relinking W must drop its own, while Full keeps its list and has no room for a link back.
    for (int i = 0; i < MAX_WAYPOINT_LINKS; ++i) {
        std::snprintf(name, sizeof name, "Far%d", i);
        CWayPoint* far =
            wayPoint(name, CVector(-48.0f + (i % 30) * 1.5f, 0, i < 30 ? -40.0f : 40.0f));
        CWayPoint::addAdj(w, far);
        CWayPoint::addAdj(full, far);
    }
    // One more than a list can hold, set in rows of ten near W, so that the limit is what stops
    // the relinking and not a lack of neighbours.
    for (int i = 0; i < MAX_WAYPOINT_LINKS + 1; ++i) {
        std::snprintf(name, sizeof name, "Near%d", i);
        wayPoint(name, CVector(-30.0f + (i % 10), 0, -3.0f + i / 10));
    }
    CWayPoint::relink(w);
    EXPECT_EQ(w->adjCount, MAX_WAYPOINT_LINKS);
    EXPECT_EQ(full->adjCount, MAX_WAYPOINT_LINKS);
    for (CWayPoint* linked : linksOf(w)) {
        // Full is the closest neighbour of W, yet it is skipped: a link that can't be returned
        // isn't made.
        EXPECT_NE(linked, full);
        // rfind() from position 0 finds the text only at the very start, so this asks whether the
        // name begins with "Near". A leftover "Far" link would fail.
        EXPECT_EQ(std::string(linked->name).rfind("Near", 0), 0u) << linked->name;
    }
}

TEST_F(WayPoints, DeletingAWayPointRemovesEveryLinkToIt) {
    CWayPoint* a = wayPoint("A", CVector(-20, 0, 0));
    CWayPoint* b = wayPoint("B", CVector(-10, 0, 0));
    CWayPoint* c = wayPoint("C", CVector(-20, 0, 10));
    for (CWayPoint* w : {a, b, c}) CWayPoint::relink(w);
    // The three are within 10 of each other on each axis, so each links to both others. This has
    // to hold for the removal below to mean anything.
    ASSERT_EQ(a->adjCount, 2);
    // The notice is given by hand to the two that stay. Each drops its link to B and keeps the
    // other.
    for (CWayPoint* w : {a, c}) w->actorDeleted(b);
    EXPECT_EQ(linksOf(a), std::vector<CWayPoint*>{c});
    EXPECT_EQ(linksOf(c), std::vector<CWayPoint*>{a});
    a->actorDeleted(placeCharacter("Walker", CVector(-15, 0, 5)));
    EXPECT_EQ(a->adjCount, 1) << "only a way point's going touches the links";
}

TEST_F(WayPoints, CleaningDropsNullSelfAndRepeats) {
    CWayPoint* a = wayPoint("A", CVector(0, 0, 0));
    CWayPoint* b = wayPoint("B", CVector(10, 0, 0));
    CWayPoint* c = wayPoint("C", CVector(0, 0, 10));
    CWayPoint* raw[] = {b, nullptr, a, b, c, c};
    // Written straight into the array, since addAdj() wouldn't let repeats through.
    for (CWayPoint* w : raw) a->links[a->adjCount++] = SWayPointLink{w, 1.0f};
    a->cleanLinks();
    // The first of each repeated link is kept, so the order of first appearance, B then C,
    // survives.
    EXPECT_EQ(linksOf(a), (std::vector<CWayPoint*>{b, c}));
    // Adding a way point that is already linked doesn't add a second link: the old one goes and
    // the new one is put at the end.
    CWayPoint::addAdj(a, b);
    EXPECT_EQ(linksOf(a), (std::vector<CWayPoint*>{c, b}));
    // Removal is by position, not by way point. Index 0 is C by now, and B moves down into its
    // place.
    CWayPoint::removeAdj(a, 0);
    EXPECT_EQ(linksOf(a), std::vector<CWayPoint*>{b});
}

TEST_F(WayPoints, TheListsLimitsAreFatal) {
    CWayPoint* a = wayPoint("A", CVector(0, 0, 0));
    EXPECT_NE(testhome::fatalTextOf([&] {
                  // The list is empty, so even index 0 is out of range.
                  CWayPoint::removeAdj(a, 0);
              }).find("CWayPoint::removeAdj - invalid index"),
              std::string::npos);
    EXPECT_NE(testhome::fatalTextOf([&] {
                  // The loop makes one addition too many, and that last one must be fatal. Each
                  // way point is a new one, because adding the same one again would just move its
                  // link and the list would not fill up.
                  for (int i = 0; i <= MAX_WAYPOINT_LINKS; ++i) {
                      CWayPoint* other = static_cast<CWayPoint*>(createCWayPoint());
                      CWayPoint::addAdj(a, other);
                  }
              }).find("CWayPoint::addAdj - too many adjacent waypoints!"),
              std::string::npos);
}

TEST_F(WayPoints, ACreationEventStopsALoadedMissionAndIsRefusedInTheSheet) {
    CWayPoint* a = wayPoint("A", CVector(0, 0, 0));
    // These texts stand for no event: setup() accepts them and leaves them as typed.
    for (const char* allowed : {"", "NONE", "True"}) {
        copyString(a->createEvent, sizeof a->createEvent, allowed);
        a->setup();
        EXPECT_STREQ(a->createEvent, allowed);
    }
    copyString(a->createEvent, sizeof a->createEvent, "gate");
    EXPECT_NE(
        testhome::fatalTextOf([&] { a->setup(); }).find("Can't have creation event for waypoint."),
        std::string::npos);
    // Emptied before the sheet is used, so that the last check can show that the refused text was
    // not stored.
    a->createEvent[0] = 0;
    CActorPropertyList sheet;
    sheet.owner = a;
    a->buildPropertyList(&sheet);
    const CActorProperty* row = nullptr;
    // The row is found by the address of the field it edits, which doesn't depend on its label or
    // its place in the sheet.
    for (int32_t i = 0; i < sheet.count; ++i)
        if (sheet.entries[i].data == a->createEvent) row = &sheet.entries[i];
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->validate, nullptr);
    EXPECT_EQ(row->validate(a, "none"), 1);
    dialogs::CDialogDriver driver;
    // In the sheet the same message comes up as a dialog instead of a fatal stop. The driver
    // closes it, and finished() confirms that it did appear.
    driver.on("Can't have creation event for waypoint.", "enter");
    EXPECT_EQ(row->validate(a, "gate"), 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_STREQ(a->createEvent, "");
}

TEST_F(WayPoints, TheBlockKeepsTheLinksInOrder) {
    CWayPoint* a = wayPoint("A", CVector(0, 0, 0));
    CWayPoint* b = wayPoint("B", CVector(10, 0, 0));
    CWayPoint* c = wayPoint("C", CVector(0, 0, 10));
    // C is linked before B, against the order of placing, so a block that sorted its links or
    // listed them by creation would be caught.
    CWayPoint::addAdj(a, c);
    CWayPoint::addAdj(a, b);
    const std::string text = savedText(a);
    EXPECT_NE(text.find("2    // adjCount\n\t\"C\"\n\t\"B\"\n"), std::string::npos) << text;
    auto* back = static_cast<CWayPoint*>(loadBlock("CWayPoint", text));
    // Links are stored by name and come back as pointers to the way points already in the world.
    EXPECT_EQ(linksOf(back), (std::vector<CWayPoint*>{c, b}));
    EXPECT_FLOAT_EQ(back->triggerSize.x, 0.5f);
    EXPECT_FLOAT_EQ(back->triggerSize.y, 1.0f);
}

TEST_F(WayPoints, ABadLinkCountOrLinkIsRefused) {
    CWayPoint* a = wayPoint("A", CVector(0, 0, 0));
    // A real actor with this name has to exist, so that the third case is refused for being of the
    // wrong class and not for being unknown.
    place("CBoxActor", "Walker", CVector(-15, 0, 5));
    CWayPoint::addAdj(a, wayPoint("B", CVector(10, 0, 0)));
    const std::string text = savedText(a);
    // The four kinds of damage are a count above the limit, a negative count, a link to an actor
    // that is no way point, and a link that isn't a quoted name.
    struct SCase {
        const char* from;
        const char* to;
    } cases[] = {{"1    // adjCount", "61    // adjCount"},
                 {"1    // adjCount", "-1    // adjCount"},
                 {"\t\"B\"\n", "\t\"Walker\"\n"},
                 {"\t\"B\"\n", "\tFF000001\n"}};
    for (const SCase& c : cases) {
        std::string damaged = text;
        const size_t at = damaged.find(c.from);
        // A pattern that wasn't found would leave the text undamaged, and the test would then fail
        // for a misleading reason.
        ASSERT_NE(at, std::string::npos) << text;
        damaged.replace(at, std::strlen(c.from), c.to);
        EXPECT_NE(testhome::fatalTextOf([&] {
                      loadBlock("CWayPoint", damaged);
                  }).find("Error loading actor property."),
                  std::string::npos)
            << c.to;
    }
}

TEST_F(WayPoints, AVersionOneBlockDropsItsNextWayPoint) {
    CWayPoint* a = wayPoint("A", CVector(0, 0, 0));
    wayPoint("B", CVector(10, 0, 0));
    const std::string text = savedText(a);
    const size_t from = text.find("0    // adjCount");
    ASSERT_NE(from, std::string::npos) << text;
    // The old layout is pieced together from the current text: the part before the count, the
    // single next way point, then the block's closing line.
    const std::string one =
        text.substr(0, from) + "\"B\"\t\t// nextWayPoint\n" + text.substr(text.find("} CWay"));
    gVersionCWayPoint = 1;
    auto* back = static_cast<CWayPoint*>(loadBlock("CWayPoint", one));
    // B exists, so the name could be resolved. The old link is still read past and dropped, and
    // such a way point starts without links.
    EXPECT_EQ(back->adjCount, 0);
}

// A camera that answers every box test with "visible".
class COpenCamera : public CMorvexCamera {
public:
    int isBoxVisible(const int32_t (*)[3]) override { return 1; }
};

TEST_F(WayPoints, TheEditorViewOfLinksAndPathMapMatchesItsGoldenImage) {
    CWayPoint* a = wayPoint("A", CVector(-20, 0, 0));
    CWayPoint* b = wayPoint("B", CVector(-10, 0, 5));
    CWayPoint* c = wayPoint("C", CVector(-20, 0, 12));
    for (CWayPoint* w : {a, b, c}) CWayPoint::relink(w);
    scenerig::CScreen screen(160, 120, 32);
    scenerig::useWhiteTexture(); // the path map's translucent floors
    COpenCamera camera;
    camera.init(120);
    scenerig::place(camera, CVector(-15, 18, -14), CVector(0.9f, 0, 0));
    camera.beginScene(0);
    // The conditions are lifted one at a time: without the editor nothing is drawn, and in the
    // editor still nothing until a way point is selected.
    EXPECT_EQ(a->render(), 0) << "only in the mission editor";
    gSit->editing = 1;
    EXPECT_EQ(a->render(), 0) << "only while a way point is selected";
    gSit->selectedActor = a;
    gWayPointPathMapView = WAYPOINT_VIEW_SELECTED;
    // With A selected, the other two are drawn as well.
    for (CWayPoint* w : {a, b, c}) EXPECT_EQ(w->render(), 1);
    camera.endScene();
    golden::expectImage("props/waypoint_editor", 160, 120, screen.rgb());
}

} // namespace
