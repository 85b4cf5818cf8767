// missionlist_test.cpp - the mission's actor list (adding with default names, unique names,
// lookups, unlinking and removing) and the rule list's insertion and removal.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <functional>
#include <string>

#include "actors/mission.h"
#include "actors/rulelist.h"
#include "foundation/strutil.h"
#include "tests/actors/widget.h"
#include "tests/support/fatalchild.h"
#include "tests/support/testhome.h"

// Puts small widget actors into the global mission and reads the list back as one string through
// names(), which also checks the links in both directions. The mission destroys what is still in
// its list when TearDown releases it, so a widget taken out without being destroyed belongs to the
// test. The rule list tests need no mission and work on local lists, with bad calls run inside
// fatalTextOf.
GRIM_TEST_PROGRAM_FOLDER();

using testing::HasSubstr;
using widgettest::CWidget;

namespace {

// A widget made the way the mission's actors are (the debug allocator), named.
CWidget* newWidget(const char* name) {
    CWidget* widget = new (__FILE__, __LINE__) CWidget();
    copyString(widget->name, sizeof widget->name, name);
    return widget;
}

class MissionList : public testing::Test {
protected:
    void SetUp() override { gSit->init(); }
    void TearDown() override { gSit->release(); }
    // The names in list order, checked against the back links.
    static std::string names() {
        std::string text;
        const CMorvexActor* previous = nullptr;
        for (const CMorvexActor* a = gSit->firstActor; a; a = a->next) {
            // The first actor must have a null back link, and each later one must point to the
            // actor just visited.
            EXPECT_EQ(a->prev, previous);
            previous = a;
            text += std::string(a->name) + " ";
        }
        // For an empty list both sides are null.
        EXPECT_EQ(gSit->lastActor, previous);
        return text;
    }
};

} // namespace

// The number is one above the largest that follows the stem as digits to the end of the name, case
// ignored. Zombie3 and zombie7 count; Zombie9x has a letter after its number and Zombies12 has one
// before it, so the result is 8.
TEST_F(MissionList, UniqueNamesFollowTheLargestNumber) {
    gSit->addActor(newWidget("Zombie3"));
    gSit->addActor(newWidget("zombie7"));
    gSit->addActor(newWidget("Zombie9x"));
    gSit->addActor(newWidget("Zombies12"));
    char out[ACTOR_NAME_SIZE];
    gSit->makeUniqueName(out, sizeof out, "Zombie");
    EXPECT_STREQ(out, "Zombie8");
    // No actor has this stem, so numbering starts at 0.
    gSit->makeUniqueName(out, sizeof out, "Ghoul");
    EXPECT_STREQ(out, "Ghoul0");
    gSit->addActor(newWidget("Ghoul0"));
    gSit->addActor(newWidget("Ghoul1x"));
    // Ghoul0 counts and Ghoul1x does not, so 1 is free.
    gSit->makeUniqueName(out, sizeof out, "Ghoul");
    EXPECT_STREQ(out, "Ghoul1");
}

TEST_F(MissionList, AddingNamesNamelessActorsByClass) {
    CWidget* first = newWidget("");
    CWidget* second = newWidget("");
    EXPECT_EQ(gSit->countActors(), 0);
    gSit->addActor(first);
    gSit->addActor(second);
    // A null actor is passed over and changes neither the names nor the count.
    gSit->addActor(nullptr);
    // The name is given on adding and not on construction, so the first one added gets 0 and the
    // second, finding it in the list, gets 1.
    EXPECT_STREQ(first->name, "Widget0");
    EXPECT_STREQ(second->name, "Widget1");
    EXPECT_EQ(names(), "Widget0 Widget1 ");
    EXPECT_EQ(gSit->countActors(), 2);
    EXPECT_EQ(gSit->findActor("wIdGeT1"), second);
    EXPECT_EQ(gSit->findActor("Widget2"), nullptr);
}

TEST_F(MissionList, UnlinkAndRemoveKeepTheLinks) {
    CWidget* a = newWidget("a");
    CWidget* b = newWidget("b");
    CWidget* c = newWidget("c");
    for (CWidget* w : {a, b, c}) gSit->addActor(w);
    // Shares its name with a listed actor but is not in the list. Unlinking goes by pointer, so b
    // must stay.
    CWidget outside;
    copyString(outside.name, sizeof outside.name, "b");
    gSit->unlinkActor(&outside);
    gSit->unlinkActor(nullptr);
    EXPECT_EQ(names(), "a b c ");
    gSit->unlinkActor(b);
    EXPECT_EQ(names(), "a c ");
    EXPECT_EQ(gSit->countActors(), 2);
    // Cleared links let the actor be added again or destroyed without touching its old neighbours.
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(b->prev, nullptr);
    // With 0 the actor only leaves the list; with 1, as for a below, it is destroyed too.
    gSit->removeActor(c, 0);
    EXPECT_EQ(names(), "a ");
    gSit->removeActor(a, 1);
    EXPECT_EQ(names(), "");
    EXPECT_EQ(gSit->firstActor, nullptr);
    // The removed actor was destroyed: its pointer no longer passes the check.
    EXPECT_THAT(testhome::fatalTextOf([&] { CHECK_ACTOR(a); }),
                HasSubstr("Dangling/corrupt actor pointer"));
    // Both were taken out alive, so the release in TearDown no longer reaches them.
    destroyActor(b);
    destroyActor(c);
}

TEST_F(MissionList, NameCheckRefusesBlanksQuotesBracesAndTakenNames) {
    CWidget* owner = newWidget("door1");
    gSit->addActor(owner);
    gSit->addActor(newWidget("door2"));
    // An actor may keep its own name, so door1 passes for its owner while Door2 is taken by the
    // other door, whatever the case. The last two rows are the length limit: 29 characters pass
    // and 30 do not.
    const struct {
        const char* name;
        int accepted;
    } cases[] = {{"door1", 1},
                 {"DOOR3", 1},
                 {"Door2", 0},
                 {"a b", 0},
                 {"a\"b", 0},
                 {"a{b", 0},
                 {"a}", 0},
                 {"", 0},
                 {"abcdefghijabcdefghijabcdefghi", 1},
                 {"abcdefghijabcdefghijabcdefghij", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CMorvexMission::checkActorName(owner, c.name), c.accepted) << c.name;
}

TEST(RuleList, InsertAndRemoveMoveTheRules) {
    CRuleList list;
    EXPECT_EQ(list.count, 0);
    list.insert(0, "a", "raiseA");
    // An index equal to the count appends.
    list.insert(1, "b", "raiseB");
    // Inserting at 0 moves both older rules up, giving first, a, b. A condition and its event move
    // together.
    list.insert(0, "first", "raiseFirst");
    ASSERT_EQ(list.count, 3);
    EXPECT_STREQ(list.conditions[0], "first");
    EXPECT_STREQ(list.conditions[1], "a");
    EXPECT_STREQ(list.events[2], "raiseB");
    // Takes out a, and b closes the gap at index 1.
    list.remove(1);
    EXPECT_EQ(list.count, 2);
    EXPECT_STREQ(list.conditions[1], "b");
    EXPECT_STREQ(list.events[1], "raiseB");
}

TEST(RuleList, BadIndexesAFullListAndLongTextsStop) {
    const auto twoRules = [] {
        CRuleList list;
        list.insert(0, "a", "x");
        list.insert(1, "b", "y");
        return list;
    };
    // With two rules, insert takes 0 to 2, the last meaning append; 3 would leave a gap.
    EXPECT_THAT(testhome::fatalTextOf([&] { twoRules().insert(3, "c", "z"); }),
                HasSubstr("CRuleList::insert - invalid index"));
    EXPECT_THAT(testhome::fatalTextOf([&] { twoRules().insert(-1, "c", "z"); }),
                HasSubstr("CRuleList::insert - invalid index"));
    EXPECT_THAT(testhome::fatalTextOf([&] {
                    CRuleList list = twoRules();
                    // The index is the current count and so valid each time, which leaves the full
                    // list as the only reason to stop. Two rules and four more would make six.
                    for (int i = 0; i < 4; ++i) list.insert(list.count, "c", "z");
                }),
                HasSubstr("CRuleList::insert - list full"));
    // Remove needs an existing rule, so here the count itself is already out of range.
    EXPECT_THAT(testhome::fatalTextOf([&] { twoRules().remove(2); }),
                HasSubstr("CRuleList::remove - invalid index"));
    EXPECT_THAT(
        testhome::fatalTextOf([&] { twoRules().insert(0, std::string(100, 'c').c_str(), "z"); }),
        HasSubstr("CRuleList::insert - rule text too long"));
    CRuleList list;
    // 99 characters is the longest text that fits, one less than the text refused above.
    list.insert(0, std::string(99, 'c').c_str(), std::string(99, 'e').c_str());
    EXPECT_EQ(std::string(list.events[0]), std::string(99, 'e'));
}
