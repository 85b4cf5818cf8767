// scripttemplates_test.cpp - the script command templates: the table reads, lines match with
// the right result and pieces, the parameter under an index, the best match over a table with its
// choice list, usage texts, splitting a line (and a condition inside it) at a parameter, and the
// fatal limits.
#include <gtest/gtest.h>

#include <string>

#include "editors/missions/scripttemplates.h"
#include "tests/support/fatalchild.h"
#include "tests/actors/scriptfixture.h"
#include "tests/support/dialogs.h"
#include "ui/strlist.h"

namespace {

// Checks the template code from its smallest piece upwards: one parameter's text, one line against
// one template, one line against a table, and then the split of a line at a cursor position. The
// cases share the result scale of parse: 0 for no match, 1 for a half-typed command name, 2 for a
// matched name whose rest is incomplete or unexpected, 3 for a whole line. Positions count from 0
// in the line's text, and -1 stands for no parameter there. Error boxes are answered by a scripted
// driver and fatal errors come back as text to search.
class ScriptTemplates : public scripttest::CScriptFixture {};

// The forms of walkTo with three and four parameters, taken by position. The best-match test
// compares templateText with these pointers by address, so they must be the table's own entries
// and not copies of the text.
const char* const WALK3 = gCommandTemplates[115];
const char* const WALK4 = gCommandTemplates[116];

} // namespace

TEST_F(ScriptTemplates, EveryTemplateReadsAndTheTableKeepsItsOrder) {
    // These rows pin positions as well as texts: other tests take rows 77, 115 and 116 by number,
    // and a row inserted above them would quietly give those tests another command.
    EXPECT_STREQ(gCommandTemplates[0], ":<label>");
    EXPECT_STREQ(gCommandTemplates[119],
                 "warpTo(<actor'actorToWarp'>, <float'x'>, <float'y'>, <float'z'>, <float'p'>, "
                 "<float'b'>, <float'h'>)");
    EXPECT_STREQ(gConditionTemplates[0], "cmp(<counterUsed> <relOp> <counterUsed>)");
    EXPECT_STREQ(gConditionTemplates[20], "reachedDest(<actor>)");
    EXPECT_STREQ(gCommandTemplates[4], "addLightFilter(<spotLight>, <filename:art\\*.raw>, "
                                       "<float'filterTime'>)");
    dialogs::CDialogDriver driver; // an error box would be noted as unexpected
    // A row that can't be read may show up as the fixed text below or as an error box, so the loop
    // looks for the first and the driver for the second.
    for (const char* templ : gScriptTemplates) {
        std::string usage;
        formatTemplateUsage(usage, templ);
        EXPECT_NE(usage, "Template bug, can't show usage") << templ;
    }
    EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
    std::string usage;
    // The usage keeps the name of a parameter and drops its kind, restriction and quotes.
    formatTemplateUsage(usage, WALK3);
    EXPECT_EQ(usage, "walkTo(<actorToWalk>, <destActor>, <walkDist>)");
}

TEST_F(ScriptTemplates, ParametersReadKindRestrictionAndName) {
    struct SCase {
        const char* text;
        int kind;
        const char* restriction;
        const char* name;
    } cases[] = {
        {"<float'destination parameter (0..1)'>", kParmFloat, "", "destination parameter (0..1)"},
        {"<int>", kParmInt, "", "Int"},
        {"<actor:CCharacter'actorToWalk'>", kParmActor, "CCharacter", "actorToWalk"},
        {"<actorVariable>", kParmActorVariable, "", "ActorVariable"},
        {"<actorClass:CWeapon>", kParmActorClass, "CWeapon", "ActorClass"},
        {"<filename:art\\*.raw'bitmap filename'>", kParmFilename, "art\\*.raw", "bitmap filename"},
        {"<motionName:0>", kParmMotionName, "0", "MotionName"},
        {"<COUNTERUSED>", kParmCounterUsed, "", "CounterUsed"},
    };
    // Without a quoted name the parameter takes the name of its kind, in the kind's own spelling:
    // <COUNTERUSED> gives "CounterUsed", which also shows that kinds match without regard to case.
    for (const SCase& c : cases) {
        SCmdParm parm;
        int at = 0;
        ASSERT_EQ(parm.setTemplateText(c.text, at), 1) << c.text;
        // The index is read and written: it goes in at the opening '<' and comes back just past
        // the closing '>', where the reading of a longer template can go on.
        EXPECT_EQ(at, static_cast<int>(std::strlen(c.text)));
        EXPECT_EQ(parm.kind, c.kind) << c.text;
        EXPECT_STREQ(parm.restriction, c.restriction);
        EXPECT_STREQ(parm.name, c.name);
    }
}

TEST_F(ScriptTemplates, TemplateErrorsShowTheirBoxAndFailTheMatch) {
    struct SCase {
        const char* text;
        const char* box;
    } cases[] = {
        {"x", "expected opening '<' in x"},
        {"<int", "expected closing '>' in <int"},
        {"<bogus>", "bogus unknown template type!"},
        {"<int!>", "Invalid template string: <int!>"},
    };
    for (const SCase& c : cases) {
        dialogs::CDialogDriver driver;
        driver.on(c.box, "esc");
        SCmdParm parm;
        int at = 0;
        // A malformed parameter gives 0 after its box, where a good one gives 1.
        EXPECT_EQ(parm.setTemplateText(c.text, at), 0) << c.text;
        EXPECT_TRUE(driver.finished()) << driver.pending();
    }
    dialogs::CDialogDriver driver;
    driver.on("unknown template type", "esc");
    SCmdParse parse;
    // The command name "foo" has matched by the time the bad parameter is read, so the result is
    // 2, as for a half-typed line, and not 0.
    EXPECT_EQ(parse.parse("foo(1)", "foo(<nope>)"), 2);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    // An unclosed quote is fatal, unlike the faults above that only show a box, so the call runs
    // inside fatalTextOf, which returns the message.
    EXPECT_NE(testhome::fatalTextOf([] {
                  SCmdParm parm;
                  int at = 0;
                  parm.setTemplateText("<int'open>", at);
              }).find("Missing closing ' in template string: <int'open>"),
              std::string::npos);
}

TEST_F(ScriptTemplates, LinesMatchTemplatesWithTheirResults) {
    struct SCase {
        const char* line;
        const char* templ;
        int result;
        int parmCount;
        const char* lastValue;
    } cases[] = {
        {"walkTo(bob, door1", WALK3, 2, 2, "door1"},
        {"walkTo(bob, door1", WALK4, 2, 2, "door1"},
        {"walk", WALK3, 1, 0, ""},
        {"walk", "wait(<float>)", 0, 0, ""},
        {"  WALKTO( bob ,door1 , 2.5 )", WALK3, 3, 3, "2.5"},
        {"say(bob, hi.wav, Hello, there, friend)", gCommandTemplates[77], 3, 3,
         "Hello, there, friend"},
        {"if(isDead(bob))", "if(<condition>)", 3, 1, "isDead(bob)"},
        {"if(isDead(bob) && (a || b))", "if(<condition>)", 3, 1, "isDead(bob) && (a || b)"},
        {"goto start", "goto <label>", 3, 1, "start"},
        {"gotostart", "goto <label>", 3, 1, "start"},
        {"{", "{", 3, 0, ""},
        {"end // the end", "end", 3, 0, ""},
        {"endless", "end", 2, 0, ""},
        {"wait(1) x", "wait(<float>)", 2, 1, "1"},
    };
    // The last parameter of say takes the rest of the text with its commas, so "Hello, there,
    // friend" is one value. Blanks around a value are not part of it: "( bob ,door1 , 2.5 )" ends
    // in "2.5". Extra text after a finished template lowers the result to 2, as in "endless"
    // against "end".
    for (const SCase& c : cases) {
        SCmdParse parse;
        EXPECT_EQ(parse.parse(c.line, c.templ), c.result) << c.line << " / " << c.templ;
        if (c.result == 0) continue;
        EXPECT_EQ(parse.parmCount, c.parmCount) << c.line;
        // Templates without parameters have no last value, and the index below would be -1.
        if (c.parmCount > 0) {
            EXPECT_STREQ(parse.parms[c.parmCount - 1].value, c.lastValue) << c.line;
        }
        std::string rebuilt;
        // Partial matches must rebuild exactly too, so blanks, letter case and stray text all have
        // to be kept in one of the record's pieces.
        parse.buildLine(rebuilt);
        EXPECT_EQ(rebuilt, c.line);
    }
}

TEST_F(ScriptTemplates, ACommentStaysInTheTrailingTextAndTheLineRebuilds) {
    const char* line = "\twalkTo(bob,  door1, 3)   // to the door, quickly";
    SCmdParse parse;
    ASSERT_EQ(parse.parse(line, WALK3), 3);
    EXPECT_STREQ(parse.indent, "\t");
    EXPECT_STREQ(parse.commandName, "walkTo");
    EXPECT_STREQ(parse.parms[1].separator, ",  ");
    // Once the last parameter is read, everything from the closing bracket on is trailing text, so
    // the comma inside the comment does not separate anything.
    EXPECT_STREQ(parse.trailing, ")   // to the door, quickly");
    std::string rebuilt;
    parse.buildLine(rebuilt);
    EXPECT_EQ(rebuilt, line);
    // A parameter starts at its separator and not at its value: the comma after "bob" is at 11,
    // while "door1" fills 14 to 18. The end, 19, is one past the value.
    EXPECT_EQ(parse.parmStart(1), 11);
    EXPECT_EQ(parse.parmEnd(1), 19);
}

TEST_F(ScriptTemplates, PiecesBeyondTheRecordsCapacitiesMatchNothing) {
    SCmdParse parse;
    // An over-long value makes the match fail instead of being cut, since a cut piece could not
    // rebuild the line. 500 characters still fit and 501 do not; an indent of 101 blanks and a
    // trailing text of 201 are refused in the same way.
    EXPECT_EQ(parse.parse(("debug(" + std::string(501, 'x') + ")").c_str(), "debug(<text>)"), 0);
    EXPECT_EQ(parse.parse(("debug(" + std::string(500, 'x') + ")").c_str(), "debug(<text>)"), 3);
    EXPECT_EQ(parse.parse((std::string(101, ' ') + "end").c_str(), "end"), 0);
    EXPECT_EQ(parse.parse(("end" + std::string(201, ' ')).c_str(), "end"), 0);
}

TEST_F(ScriptTemplates, TheParameterUnderAnIndexCountsBothEnds) {
    SCmdParse parse;
    ASSERT_EQ(parse.parse("walkTo(bob, door1", WALK3), 2);
    struct SCase {
        int index;
        int parm;
    } cases[] = {{3, -1}, {6, -1}, {7, 0}, {10, 0}, {11, -1}, {12, 1}, {17, 1}, {18, 1}, {19, -1}};
    // "bob" fills 7 to 9 and also owns 10, the place just after it, while the blank at 11 belongs
    // to no parameter. "door1" fills 12 to 16 and the line ends at 17; as the last value of an
    // unfinished line it still owns 18, but not 19.
    for (const SCase& c : cases) EXPECT_EQ(parse.parmAtIndex(c.index), c.parm) << c.index;
}

TEST_F(ScriptTemplates, TheBestMatchTakesTheFirstAgreeingCandidate) {
    SCmdParse parse;
    // Both forms of walkTo give 2 for this line and both put index 14 in parameter 1. They agree,
    // so no choice is asked for and the earlier row wins.
    EXPECT_EQ(parse.bestParse("walkTo(bob, door1", 14, gCommandTemplates, SCRIPT_COMMAND_TEMPLATES),
              1);
    EXPECT_EQ(parse.templateText, WALK3);
    // Index 2 is inside the command name and index 11 is the blank before "door1"; neither lies in
    // a parameter.
    EXPECT_EQ(parse.bestParse("walkTo(bob, door1", 2, gCommandTemplates, SCRIPT_COMMAND_TEMPLATES),
              -1);
    EXPECT_EQ(parse.bestParse("walkTo(bob, door1", 11, gCommandTemplates, SCRIPT_COMMAND_TEMPLATES),
              -1);
    // A complete match beats the half-typed ones.
    EXPECT_EQ(parse.bestParse("walkTo(bob, door1, 2, 3)", 22, gCommandTemplates,
                              SCRIPT_COMMAND_TEMPLATES),
              3);
    EXPECT_EQ(parse.templateText, WALK4);
}

TEST_F(ScriptTemplates, DisagreeingCandidatesOfferAChoice) {
    // Index 7 is the "2" of "foo(1, 2". The first template reads it as parameter 1, but the single
    // <text> of the second takes "1, 2" whole as parameter 0, so the user has to decide.
    const char* const table[] = {"foo(<int>, <float>)", "foo(<text>)"};
    {
        dialogs::CDialogDriver driver;
        driver.on("Choose command form", "esc");
        SCmdParse parse;
        // Escape at the choice gives the same -1 as an index outside the parameters.
        EXPECT_EQ(parse.bestParse("foo(1, 2", 7, table, 2), -1);
        EXPECT_TRUE(driver.finished()) << driver.pending();
    }
    dialogs::CDialogDriver driver;
    driver.on("Choose command form", "down|enter");
    SCmdParse parse;
    // The second row of the list is picked, so the result is that template's own parameter number,
    // 0.
    EXPECT_EQ(parse.bestParse("foo(1, 2", 7, table, 2), 0);
    EXPECT_EQ(parse.templateText, table[1]);
    EXPECT_TRUE(driver.finished()) << driver.pending();
}

TEST_F(ScriptTemplates, FatalLimitsOfTheTable) {
    EXPECT_NE(testhome::fatalTextOf([] {
                  SCmdParse parse;
                  parse.parse(
                      "f(1,2,3,4,5,6,7,8,9,10,11)",
                      "f(<int>,<int>,<int>,<int>,<int>,<int>,<int>,<int>,<int>,<int>,<int>)");
              }).find("SCmdParse::parse - too many parms!"),
              std::string::npos);
    EXPECT_NE(testhome::fatalTextOf([] {
                  // All 21 rows match the line and agree on the parameter, so it is the number of
                  // matches alone that is fatal.
                  const char* table[21];
                  for (const char*& t : table) t = "f(<int>)";
                  SCmdParse parse;
                  parse.bestParse("f(1)", 2, table, 21);
              }).find("SCmdParse::bestParse - too many matches!"),
              std::string::npos);
}

TEST_F(ScriptTemplates, SplittingALineAtItsParameter) {
    struct SCase {
        const char* line;
        int index;
        int kind;
        const char* before;
        const char* value;
        const char* after;
    } cases[] = {
        {"walkTo(bob, door1, 2)", 13, kParmActor, "walkTo(bob, ", "door1", ", 2)"},
        {"removeKeys(4)", 11, kParmInt, "removeKeys(", "4", ")"},
        {"raise(a;b)", 7, PARM_EVENT_NAME, "raise(", "a;b", ")"},
        {"if(!isDead(bob) && alarm)", 12, kParmActor, "if(!isDead(", "bob", ") && alarm)"},
        {"if(!isDead(bob) && alarm)", 21, PARM_EVENT_NAME, "if(!isDead(bob) && ", "alarm", ")"},
        {"if(!isDead(bob) && alarm)", 17, PARM_EVENT_NAME, "if(!isDead(bob) &", "", "& alarm)"},
        {"if(bogus(x) || a)", 10, PARM_EVENT_NAME, "if(", "bogus(x)", " || a)"},
    };
    // Before, value and after always join up to the line again in these cases. An index on an
    // operator gives an empty value: at 17, the second '&', the line is cut right there. A call
    // that no condition template knows, such as bogus(x), is taken whole as an event name, and an
    // event list such as "a;b" is not divided.
    for (const SCase& c : cases) {
        std::string before, value, after;
        SCmdParm parm{};
        SCmdParse parse{};
        EXPECT_EQ(splitCommandAtParm(c.line, before, value, after, c.index, &parm, &parse), c.kind)
            << c.line << " @" << c.index;
        EXPECT_EQ(before, c.before) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
        EXPECT_EQ(after, c.after) << c.line;
    }
    std::string before, value, after;
    SCmdParse parse{};
    ASSERT_EQ(splitCommandAtParm("if(isDead(bob))", before, value, after, 11, nullptr, &parse),
              kParmActor);
    // For a parameter inside a condition the record describes the inner condition, not the "if"
    // around it.
    EXPECT_STREQ(parse.templateText, "isDead(<actor:CCharacter>)");
    // The parameter and the record are optional results; either pointer may be null.
    EXPECT_EQ(splitCommandAtParm("walkTo(bob", before, value, after, 2, nullptr, nullptr), -1);
    EXPECT_EQ(
        splitConditionAtParm("isInRange(a, b, 3)", before, value, after, 13, nullptr, nullptr),
        kParmActor);
    EXPECT_EQ(value, "b");
}

TEST_F(ScriptTemplates, AConditionSplitsIntoNamesAndCalls) {
    CStrList pieces;
    int index = 12;
    // Index 12 is just past the ')' of "isDead(bob)" and still counts as piece 0. The index comes
    // back as 1, where that piece begins after its '!'.
    EXPECT_EQ(splitCondition("!isDead(bob) && .alarm || f(g(x), y", pieces, &index), 0);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(pieces.getCount(), 3);
    // A leading '!' or '.' is not part of a piece. Operators and commas inside brackets do not
    // divide, and a call left open runs to the end of the text.
    EXPECT_STREQ(pieces.get(0), "isDead(bob)");
    EXPECT_STREQ(pieces.get(1), "alarm");
    EXPECT_STREQ(pieces.get(2), "f(g(x), y");
    CStrList none;
    index = 0;
    // Blank text has no pieces, so there is no piece number to return.
    EXPECT_EQ(splitCondition("  ", none, &index), -1);
}
