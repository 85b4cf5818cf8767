// eventlist_test.cpp - the event list: raising and stepping events, the stored facts, actor
// variables, the fatal limits, conditions and rule lists.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/rulelist.h"
#include "actors/simrandom.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/herotable.h"
#include "game/netgame.h"
#include "sets/set.h"
#include "tests/support/fatalchild.h"
#include "tests/actors/widget.h"
#include "tests/raster/screen_testutil.h"
#include "tests/support/golden.h"
#include "raster/screen.h"

using widgettest::CWidget;

namespace {

// Blanks the text and moves the cursor back to the start, so that whatever consoleText() returns
// afterwards was printed since this call.
void clearConsole() {
    std::memset(gConsole->text, 0, sizeof gConsole->text);
    gConsole->line = gConsole->column = 0;
}

// The console's lines joined without their breaks (messages wrap at the console's width).
std::string consoleText() {
    std::string all;
    for (int i = 0; i < gConsole->height; ++i) all += gConsole->text[i];
    return all;
}

// Fixture over the global event list, mission, set and console. Since these outlive a test, SetUp
// brings them to a known state before each one; the simulating flag is not among them, so a test
// that raises it must lower it again.
class EventList : public testing::Test {
protected:
    void SetUp() override {
        gEventList.init();
        // Game flags are cleared by their own call. One left from an earlier test would upset the
        // flag counts and the saved text compared below.
        gEventList.clearGameFlags();
        gSit->init();
        gSet.actors.count = 0;
        gNetGame.role = 0;
        clearConsole();
        // The frame time is fixed at half a second, so each process() takes exactly 0.5 off a
        // running timer and the expected values can be worked out by hand.
        gFrameSeconds = 0.5f;
    }
    void TearDown() override {
        gSit->init();
        gSet.actors.count = 0;
        gNetGame.role = 0;
        gEventList.init();
    }
    // A widget named name in the mission and, when inSet, in the current set.
    CWidget* place(CWidget& widget, const char* name, bool inSet = true) {
        // With inSet false the actor is known to the mission but absent from the current set, the
        // case in which a specifier gives ACTOR_NOT_PRESENT and not an error.
        widgettest::widgetType();
        copyString(widget.name, sizeof widget.name, name);
        gSit->addActor(&widget);
        if (inSet) gSet.actors.add(&widget);
        return &widget;
    }
    std::string error(const char* item) {
        // A null result means no error and is turned into the empty string, which the tables use
        // for a correct item.
        const char* text = gEventList.checkEventList(item);
        return text ? text : "";
    }
    std::string conditionError(const char* text) {
        const char* error = gEventList.checkCondition(text);
        return error ? error : "";
    }
};

} // namespace

// A raised event first waits in the pending list, where conditions do not see it. process() makes
// it current for one step and the following process() drops it. Raising it again in another case
// adds no second entry.
TEST_F(EventList, RaisedEventsAreSeenForExactlyTheNextStep) {
    gEventList.raiseEventList("open");
    gEventList.raiseEventList("Open");
    EXPECT_EQ(gEventList.eventCount, 1);
    EXPECT_FALSE(gEventList.testCondition("OPEN"));
    gEventList.process();
    EXPECT_TRUE(gEventList.testCondition("open"));
    EXPECT_EQ(gEventList.eventCount, 0);
    gEventList.process();
    EXPECT_FALSE(gEventList.testCondition("open"));
}

TEST_F(EventList, ItemsAreCheckedAndListsSplit) {
    struct SCase {
        const char* item;
        const char* error;
    };
    const std::string name31(31, 'x'), name32(32, 'x');
    const SCase cases[] = {
        {"a b", "Event name a b is not valid"},
        {name31.c_str(), ""},
        {name32.c_str(), nullptr}, // checked below
        {"none", ""},
        {"", ""},
        {"do(x)", "Unknown meta-function starting at do(x)"},
    };
    for (const SCase& c : cases) {
        // The table holds plain pointers, so the message that includes the 32-character name is
        // not put there; that row carries a null error and is recognised by its item instead.
        if (std::string(c.item) == name32) {
            EXPECT_EQ(error(c.item), "Event name " + name32 + " is too long");
        } else {
            EXPECT_EQ(error(c.item), c.error) << c.item;
        }
    }
    EXPECT_EQ(gEventList.eventCount, 0) << "checking raises nothing";

    // Blanks around items are trimmed, empty items are skipped and names are stored in upper case,
    // so this text yields exactly A, B and C.
    gEventList.raiseEventList(" a ; b ; ; c ");
    ASSERT_EQ(gEventList.eventCount, 3);
    EXPECT_STREQ(gEventList.events[0], "A");
    EXPECT_STREQ(gEventList.events[1], "B");
    EXPECT_STREQ(gEventList.events[2], "C");
    gEventList.init();
    gEventList.raiseEventList("NONE");
    EXPECT_EQ(gEventList.eventCount, 0);

    // A failing middle item is reported and the rest still run; an overlong item fails alone.
    const std::string longItem(120, 'q');
    gEventList.raiseEventList(("first ; bad name ; " + longItem + " ; last").c_str());
    // Only first and last are counted; the name with a blank in it and the 120-character item were
    // refused without stopping the list.
    EXPECT_EQ(gEventList.eventCount, 2);
    EXPECT_TRUE(gEventList.isPendingEvent("LAST"));
    EXPECT_NE(consoleText().find("Event name bad name is not valid"), std::string::npos)
        << consoleText();
    EXPECT_NE(consoleText().find("Event list item too long"), std::string::npos);
}

TEST_F(EventList, CountersTimersFlagsAndPersistentEvents) {
    EXPECT_EQ(gEventList.getCounter("missing"), 0);
    // Zero and absent mean the same for a counter: setting a missing one to 0 creates no entry,
    // and setting an existing one to 0 below removes it.
    gEventList.setCounter("missing", 0);
    EXPECT_EQ(gEventList.counterCount, 0);
    gEventList.setCounter("Keys", 3);
    EXPECT_EQ(gEventList.getCounter("KEYS"), 3);
    gEventList.setCounter("keys", 0);
    EXPECT_EQ(gEventList.counterCount, 0);

    // A timer counts as true while time remains. From 2.0 the first three steps leave 1.5, 1.0 and
    // 0.5; the fourth reaches 0 and removes it.
    gEventList.setTimerEvent("alarm", 2.0f);
    for (int step = 1; step <= 3; ++step) {
        gEventList.process();
        EXPECT_TRUE(gEventList.testCondition("ALARM")) << step;
    }
    gEventList.process();
    EXPECT_EQ(gEventList.findTimer("alarm"), -1);
    EXPECT_FALSE(gEventList.testCondition("alarm"));

    gEventList.setPersistentEvent("doorOpen", 1);
    gEventList.setGameFlag("metBob", 1);
    // The second call differs only in case and must find the first entry, so the count stays at
    // one.
    gEventList.setGameFlag("metbob", 1);
    EXPECT_EQ(gEventList.gameFlagCount, 1);
    EXPECT_STREQ(gEventList.gameFlags[0], "METBOB");
    // One condition can mix a persistent event and a game flag, since names are looked up in both.
    EXPECT_TRUE(gEventList.testCondition("DOOROPEN & metbob"));
    gEventList.setPersistentEvent("DOOROPEN", 0);
    EXPECT_EQ(gEventList.persistentEventCount, 0);
    gEventList.clearAllButGameFlags();
    EXPECT_EQ(gEventList.gameFlagCount, 1);
}

TEST_F(EventList, ActorSpecifiers) {
    CWidget here, elsewhere;
    place(here, "guard");
    // The ghost exists in the mission but is not in the current set.
    place(elsewhere, "ghost", false);
    gEventList.setActorVariable("@g", &here);
    gEventList.setActorVariable("@far", &elsewhere);
    EXPECT_EQ(gEventList.findActorVariable("@G"), &here);
    // A variable bound to an actor outside the set and one never bound give the same answer, and
    // neither leaves an error text.
    EXPECT_EQ(resolveActorArgument("@far", nullptr, "CMorvexActor"), ACTOR_NOT_PRESENT);
    EXPECT_EQ(resolveActorArgument("@unbound", nullptr, "CMorvexActor"), ACTOR_NOT_PRESENT);
    EXPECT_STREQ(gEventList.errorText(), "");
    // A plain name, unlike a variable, finds the actor even outside the current set; only a name
    // unknown to the mission gives null with an error.
    EXPECT_EQ(resolveActorArgument("ghost", nullptr, "CMorvexActor"), &elsewhere);
    EXPECT_EQ(resolveActorArgument("nobody", nullptr, "CMorvexActor"), nullptr);
    EXPECT_STREQ(gEventList.errorText(), "Actor \"nobody\" does not exist.");
    // The answer for $ depends on the network role: with role 0 and no hero placed it is merely
    // not present, while with role 1 the specifier itself is refused with an error.
    EXPECT_EQ(resolveActorArgument("$", nullptr, "CHero"), ACTOR_NOT_PRESENT);
    gNetGame.role = 1;
    EXPECT_EQ(resolveActorArgument("$", nullptr, "CHero"), nullptr);
    EXPECT_STREQ(gEventList.errorText(), "Can't use '$' actor specifier in multi-player");
    // Assigning null removes the variable, leaving only @far of the two.
    gEventList.setActorVariable("@g", nullptr);
    EXPECT_EQ(gEventList.actorVariableCount, 1);
}

// Each body goes past one limit or passes one bad value, and the resulting fatal text must contain
// the expected message. The numbered loops run to the limit inclusive, so they fill every slot and
// then ask for one more.
TEST_F(EventList, LimitsStopTheProgram) {
    struct SCase {
        std::function<void()> body;
        std::string text;
    };
    // This widget is left without a name on purpose, for the row on actor variables.
    CWidget unnamed;
    widgettest::widgetType();
    const SCase cases[] = {
        {[] {
             for (int i = 0; i <= MAX_EVENTS; ++i)
                 gEventList.raiseEventList(("e" + std::to_string(i)).c_str());
         },
         "Too many events"},
        {[] {
             for (int i = 0; i <= MAX_PERSISTENT_EVENTS; ++i)
                 gEventList.setPersistentEvent(("p" + std::to_string(i)).c_str(), 1);
         },
         "Too many persistent events!"},
        {[] {
             for (int i = 0; i <= MAX_GAME_FLAGS; ++i)
                 gEventList.setGameFlag(("f" + std::to_string(i)).c_str(), 1);
         },
         "Too many game flags!"},
        {[] { gEventList.setGameFlag(std::string(32, 'f').c_str(), 1); },
         "Event name " + std::string(32, 'f') + " too long!"},
        {[] { gEventList.setTimerEvent("t", -1.0f); },
         "CEventList::setTimerEvent - invalid duration for t: -1.000000"},
        {[] { gEventList.setTimerEvent("t", std::numeric_limits<float>::quiet_NaN()); },
         "CEventList::setTimerEvent - invalid duration for t: nan"},
        {[] { gEventList.setTimerEvent("t", std::numeric_limits<float>::infinity()); },
         "CEventList::setTimerEvent - invalid duration for t: inf"},
        {[] {
             for (int i = 0; i <= MAX_TIMERS; ++i)
                 gEventList.setTimerEvent(("t" + std::to_string(i)).c_str(), 1.0f);
         },
         "CEventList::setTimerEvent - too many timers!"},
        {[] {
             for (int i = 0; i <= MAX_COUNTERS; ++i)
                 gEventList.setCounter(("c" + std::to_string(i)).c_str(), 1);
         },
         "CEventList::setCounter - too many counters!"},
        {[] { gEventList.setCounter(std::string(32, 'c').c_str(), 1); },
         "counter name " + std::string(32, 'c') + " is too long"},
        {[&] { gEventList.setActorVariable("@v", &unnamed); },
         "Tried to assign actor var @v an actor of type CWidget with no name"},
        {[] {
             static CWidget named;
             // The widget needs a name here, or the check for unnamed actors would stop the
             // program before the variable limit is reached.
             copyString(named.name, sizeof named.name, "n");
             for (int i = 0; i <= MAX_ACTOR_VARIABLES; ++i)
                 gEventList.setActorVariable(("@v" + std::to_string(i)).c_str(), &named);
         },
         "CEventList::setActorVariable - already too many actor variables.  Max is 25."},
        {[] { gEventList.setSfxHandle(std::string(20, 's').c_str(), 0); },
         "CEventList::setSfxHandle - sfx handle name " + std::string(20, 's') +
             " is too long - max 19 characters"},
    };
    for (const SCase& c : cases)
        EXPECT_NE(testhome::fatalTextOf(c.body).find(c.text), std::string::npos) << c.text;
}

TEST_F(EventList, Conditions) {
    struct SCase {
        const char* text;
        bool value;
        const char* error;
    };
    gEventList.raiseEventList("a");
    // The step makes a a current event; while merely pending it would read as false in the table.
    gEventList.process();
    gEventList.setCounter("x", 2);
    CWidget a, b;
    place(a, "a");
    place(b, "b");
    // b stands at z = 10 with zero angles. The table depends on it: a faces b but b does not face
    // a, and a range of 10 from a reaches b.
    b.setPosition(CVector(0, 0, 10), CVector(0, 0, 0));
    // The rows fix that & and | have equal rank and are taken from left to right. With a true and
    // b and c false, a | b & c is (a | b) & c, hence false, where a tighter & would give true. The
    // error column is what the check returns; such rows also test as false.
    const SCase cases[] = {
        {"none", false, ""},
        {"", false, ""},
        {"TRUE & !nothing", true, ""},
        {"a | b & c", false, ""},
        {"a & b | TRUE", true, ""},
        {".a && .(a || b)", true, ""},
        {"isDead (bob)", false, "Syntax error"},
        {"cmp(x<3)", false, "Error parsing cmp parameters."},
        {"cmp(x < 3)", true, ""},
        {"cmp(X >= 3)", false, ""},
        {"cmp(3 == 3)", true, ""},
        {"cmp(x << 3)", false, "Invalid relational operator in cmp statement"},
        {"hasKeyMask(6)", false,
         "mask value must be a power of 2.\n(To test for multiple keys, use multiple hasKeyMask() "
         "tests)"},
        {"hasKeyMask(0)", false, "hasKeyMask(0) always returns false!"},
        {"isFacing(a, b, 181)", false, "isFacing() angle must be in range 0..180."},
        {"isFacing(a, b)", true, ""},
        {"isFacing(b, a)", false, ""},
        {"isFacing(a, b", false, "Error parsing isFacing parameters."},
        {"(a", false, "Matching ')' is missing"},
        {"a &", false, "Unexpected end of string"},
        {"foo(1)", false, "Invalid meta-function"},
        {"exists(nobody)", false, ""},
        {"exists( a )", true, ""},
        {"isDead(@guard)", false, ""},
        {"isLightOn(x)", false, "Spotlight x doesn't exist."},
        {"isCurrentCamera()", false, "Error parsing icCurrentCamera parameters."},
        {"isInRange(a, {0, 0, 9}, 1.5)", false, ""},
        {"isInRange(a, b, 10)", true, ""},
        {"isFadeFinished( )", true, ""},
        {"a )", false, "Syntax error"},
    };
    for (const SCase& c : cases) {
        // Clearing for each row ensures that a message found below was printed by this row and not
        // by an earlier one.
        clearConsole();
        EXPECT_EQ(gEventList.testCondition(c.text), c.value) << c.text;
        EXPECT_EQ(conditionError(c.text), c.error) << c.text;
        if (*c.error) {
            // Only the first 20 characters are searched for, which keeps the comparison clear of
            // the line break inside the key mask message.
            EXPECT_NE(consoleText().find(std::string(c.error).substr(0, 20)), std::string::npos)
                << c.text;
        }
    }
}

TEST_F(EventList, EveryTermDrawsAndRulesStopAtTheFirstTrue) {
    // The simulating flag is raised for the random draws below, and simSeed then serves as a
    // witness: if it is still 7, nothing was drawn.
    gGame->simulatingFlag = 1;
    setSimRandomSeed(7);
    EXPECT_FALSE(gEventList.testCondition("randBool(0.5) & FALSE"));
    EXPECT_NE(simSeed, 7u);
    setSimRandomSeed(7);
    // Checking a condition draws as well, so a check uses up random numbers just as a test does.
    EXPECT_EQ(gEventList.checkCondition("randBool(0.5)"), nullptr);
    EXPECT_NE(simSeed, 7u);

    CRuleList rules;
    rules.insert(0, "nothing", "first");
    rules.insert(1, "TRUE", "second ; more");
    rules.insert(2, "randBool(1)", "third");
    // Seeding again just before the rules are tried makes the seed comparison below speak for them
    // alone.
    setSimRandomSeed(7);
    EXPECT_EQ(rules.findFirstTrue(), 1);
    EXPECT_EQ(rules.fire(), 1);
    // Rule 1 is true, so rule 2 with its randBool must not be evaluated; had it been, the seed
    // would have moved.
    EXPECT_EQ(simSeed, 7u) << "the third condition ran";
    // The action of the second rule is itself a list, so firing it raises two events.
    EXPECT_EQ(gEventList.eventCount, 2);
    EXPECT_TRUE(gEventList.isPendingEvent("SECOND"));
    gGame->simulatingFlag = 0;

    CRuleList empty, never;
    // Neither the word none nor an empty condition is ever true, so this list fires nothing, like
    // one without rules.
    never.insert(0, "none", "x");
    never.insert(1, "", "y");
    EXPECT_EQ(empty.fire(), 0);
    EXPECT_EQ(never.fire(), 0);
}

// A condition is read once and run from that form: every later test of the same text follows
// the state of that moment, draws as many random numbers and repeats its run-time error.
TEST_F(EventList, ARepeatedConditionFollowsTheStateEachTime) {
    const char* text = "cmp(keys >= 3) & !doorOpen | cmp(2 > keys)";
    // The values change the answer or its cause from one pass to the next: 4 and 3 satisfy the
    // first comparison, 1 the second and 2 neither. A result remembered from an earlier pass would
    // fail.
    for (int keys : {4, 1, 3, 2}) {
        gEventList.setCounter("keys", keys);
        EXPECT_EQ(gEventList.testCondition(text), keys >= 3 || keys < 2) << keys;
    }
    // The counter is still 2 here, so the condition is false. Lowering it to 1 then makes it true
    // despite the open door, because the last term stands outside the & before it.
    gEventList.setPersistentEvent("doorOpen", 1);
    EXPECT_FALSE(gEventList.testCondition(text));
    gEventList.setCounter("keys", 1);
    EXPECT_TRUE(gEventList.testCondition(text));

    gGame->simulatingFlag = 1;
    setSimRandomSeed(7);
    // Two direct draws from seed 7 give the seed that a condition with two randBool terms must
    // leave behind. A match in each round means that the second term draws even when the first has
    // already decided the result.
    randomChance(0.5f);
    randomChance(0.5f);
    const uint32_t afterTwo = simSeed;
    for (int round = 0; round < 3; ++round) {
        setSimRandomSeed(7);
        gEventList.testCondition("randBool(0.5) | randBool(0.5)");
        EXPECT_EQ(simSeed, afterTwo) << round;
    }
    gGame->simulatingFlag = 0;

    for (int round = 0; round < 2; ++round) {
        clearConsole();
        // An error at run time makes the whole condition false, although the final | TRUE would
        // otherwise make it true. The second round shows that the error is raised and printed
        // again when the same text is reused.
        EXPECT_FALSE(gEventList.testCondition("TRUE & isLightOn(x) | TRUE")) << round;
        EXPECT_STREQ(gEventList.errorText(), "Spotlight x doesn't exist.");
        EXPECT_NE(consoleText().find("Spotlight x"), std::string::npos) << round;
        EXPECT_TRUE(gEventList.testCondition("TRUE"));
        EXPECT_STREQ(gEventList.errorText(), "") << "an evaluation starts without an error";
    }
}

namespace {

// Saves into a temporary file and returns its contents, so that two states of the list can be
// compared as plain text.
std::string savedText() {
    std::FILE* stream = std::tmpfile();
    gEventList.saveState(stream);
    std::rewind(stream);
    std::string text;
    // An int is needed to tell EOF from a byte of value 255.
    int c;
    while ((c = std::fgetc(stream)) != EOF) text += static_cast<char>(c);
    std::fclose(stream);
    return text;
}

// The counterpart of savedText(). The temporary file is opened in binary mode, so the carriage
// returns in the version 3 block reach the loader unchanged.
void loadText(const std::string& text) {
    std::FILE* stream = std::tmpfile();
    std::fputs(text.c_str(), stream);
    std::rewind(stream);
    gEventList.loadState(stream);
    std::fclose(stream);
}

// The saved form of an empty list: the version, then a comment line and a count for each of the
// seven lists. The order matters for older blocks, which stop earlier: version 3 ends after the
// counters and version 4 after the actor variables.
const char* const EMPTY_BLOCK = "// CEventList version\n5\n// eventCount, list\n0\n"
                                "// currentEventCount, list\n0\n// persistentEventCount, list\n0\n"
                                "// timerCount, list(duration, name)\n0\n"
                                "// counterCount, list(value, name)\n0\n"
                                "// actorVarCount, list(varName, actorName)\n0\n"
                                "// gameFlagCount, list\n0\n";

} // namespace

TEST_F(EventList, SavedStateRoundTripsAndReadsOldVersions) {
    EXPECT_EQ(savedText(), EMPTY_BLOCK);
    loadText(EMPTY_BLOCK);
    EXPECT_EQ(savedText(), EMPTY_BLOCK);

    CWidget guard;
    place(guard, "guard");
    gEventList.raiseEventList("open");
    gEventList.setTimerEvent("alarm", 1.5f);
    gEventList.setCounter("keys", -3);
    gEventList.setActorVariable("@g", &guard);
    gEventList.setGameFlag("metBob", 1);
    // Taken before any step, so open is still pending and the timer still holds its full 1.5.
    const std::string full = savedText();
    EXPECT_NE(full.find("1.500000, alarm\n"), std::string::npos);
    EXPECT_NE(full.find("\"@g\", \"guard\"\n"), std::string::npos);
    gEventList.init();
    loadText(full);
    // Comparing the saved texts covers each list at once; a field lost or altered by the load
    // would show up here.
    EXPECT_EQ(savedText(), full);
    EXPECT_FLOAT_EQ(gEventList.timerTimes[0], 1.5f);
    // This step takes 0.5 off the restored timer and makes the restored open event current, which
    // the condition below needs.
    gEventList.process();
    EXPECT_FLOAT_EQ(gEventList.timerTimes[0], 1.0f);
    EXPECT_TRUE(gEventList.testCondition("open & alarm & metbob"));
    // The block stores the actor's name, not its address, so the variable is bound again through
    // the guard that is still in the mission.
    EXPECT_EQ(gEventList.findActorVariable("@g"), &guard);

    // Version 3 (CRLF ends): events, timers and counters; actor variables emptied; game flags
    // kept from before.
    gEventList.setGameFlag("kept", 1);
    loadText("// v\r\n3\r\n// e\r\n1\r\nA\r\n// c\r\n0\r\n// p\r\n1\r\nP\r\n// t\r\n1\r\n2.0, t\r\n"
             "// n\r\n1\r\n4, n\r\n");
    EXPECT_TRUE(gEventList.isPendingEvent("a"));
    EXPECT_EQ(gEventList.findPersistentEvent("p"), 0);
    EXPECT_FLOAT_EQ(gEventList.timerTimes[0], 2.0f);
    EXPECT_EQ(gEventList.getCounter("n"), 4);
    EXPECT_EQ(gEventList.actorVariableCount, 0);
    // Index 1 means that the flag stands after METBOB: both were there before the load and the
    // older block removed neither.
    EXPECT_EQ(gEventList.findGameFlag("KEPT"), 1);
    // Version 4: game flags survive.
    loadText("// v\n4\n// e\n0\n// c\n0\n// p\n0\n// t\n0\n// n\n0\n// a\n1\n\"@x\" , \"y\"\n");
    EXPECT_EQ(gEventList.gameFlagCount, 2);
    // The variable is counted although no actor called y was placed in this test.
    EXPECT_EQ(gEventList.actorVariableCount, 1);
    // A name without a sound handle reads as 0.
    EXPECT_EQ(gEventList.getSfxHandle("anything"), 0u);
}

TEST_F(EventList, DamagedSavedStateStops) {
    struct SCase {
        const char* block;
        const char* text;
    };
    // Each block is cut off at the damage, since the load stops there. The rows cover a version
    // that is too new, a count of 101 where 100 is the most, a promised event that is missing, a
    // name longer than 31 characters and a duration that is not a finite number.
    const SCase cases[] = {
        {"// v\n6\n", "CEventList::loadState - file version 6 is newer than .EXE, which can only "
                      "handle up to version 5"},
        {"// v\n5\n// e\n101\n", "event count \"101\" is not a number from 0 to 100"},
        {"// v\n5\n// e\n1\n", "the saved block ends early"},
        {"// v\n2\n// e\n1\nAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n",
         "event name \"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\" is empty or longer than 31"},
        {"// v\n2\n// e\n0\n// c\n0\n// p\n0\n// t\n1\nnan, x\n", "damaged timer line \"nan, x\""},
    };
    for (const SCase& c : cases)
        EXPECT_NE(testhome::fatalTextOf([&] { loadText(c.block); }).find(c.text), std::string::npos)
            << c.text;
}

TEST_F(EventList, DebugOverlayMatchesGoldenImage) {
    screentest::CMappedScreen screen(160, 120, 32);
    // The screen is filled first so that the image compared below depends only on what the overlay
    // draws.
    fillRect(0, 0, 159, 119, 0);
    CWidget guard;
    place(guard, "guard");
    gEventList.setGameFlag("metBob", 1);
    gEventList.setPersistentEvent("doorOpen", 1);
    gEventList.setTimerEvent("alarm", 2.5f);
    gEventList.raiseEventList("shut");
    // The step changes what is drawn: shut moves from pending to current and the timer drops from
    // 2.5 to 2.0. The golden image holds the state after exactly one step.
    gEventList.process();
    gEventList.setCounter("keys", 3);
    gEventList.setActorVariable("@g", &guard);
    gEventList.drawDebug();
    golden::expectImage("actors/eventlist_debug", 160, 120, screen.rgb());
}
