// scriptload_test.cpp - loading the mission script: lines and statements, labels, the skip over
// statements that the conditional statements use, subroutines, the zero-byte refusal, the debug
// listing, the dialogue database, the syntax-error choices and the editor started without a
// shell.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "actors/script.h"
#include "tests/support/fatalchild.h"
#include "tests/actors/scriptfixture.h"
#include "tests/actors/scripttest.h"
#include "tests/support/dialogs.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_testutil.h"

namespace {

using scripttest::CScriptWorld;

// Runs short mission scripts through the global gScript and checks what the loader, the syntax
// check and the runner make of them. The fixture builds a fresh CScriptWorld around each test, and
// its load() writes the text under world/ and loads it with the check turned off, so that faulty
// scripts get in and can be examined. Tests of the syntax-error box call gScript.load with 0
// instead. What ran is seen through incCounter: the script raises named counters, and the test
// reads them back once runFrames or step has moved the script on. Boxes need a CDialogDriver set
// up before the load that opens them.
class ScriptLoad : public scripttest::CScriptFixture {
protected:
    // Runs frames until the script stops (end, halt) or 20 frames passed.
    static void runFrames() {
        // The bound keeps a script that never ends from hanging the test. Reaching it is not
        // reported, so a test that depends on the script finishing has to check gScript.ended
        // itself.
        for (int i = 0; i < 20 && !gScript.ended && gScript.runState == SCRIPT_RUNNING; ++i)
            gScript.process();
    }
};

} // namespace

TEST_F(ScriptLoad, LinesBecomeStatements) {
    ASSERT_EQ(CScriptWorld::load("  wait(1.0)   // pause\n\n// only a comment\nend\n"), 1);
    EXPECT_EQ(gScript.text.getCount(), 5); // the final line feed adds an empty line
    ASSERT_EQ(gScript.statementCount(), 2);
    EXPECT_EQ(gScript.statements[0].text, "wait(1.0)");
    EXPECT_EQ(gScript.statements[0].line, 1);
    EXPECT_EQ(gScript.statements[1].line, 4);
    // Without a final line feed there is no extra line, so the count is 2. The listing below also
    // shows that the carriage return does not stay in the statement's text.
    ASSERT_EQ(CScriptWorld::load("wait(1.0)\r\nend"), 1);
    EXPECT_EQ(gScript.text.getCount(), 2);
    EXPECT_EQ(gScript.statements[1].text, "end");
    // The listing of the statements in the program folder.
    EXPECT_EQ(testhome::readFile(SCRIPT_LISTING_FILE), "   1 | wait(1.0)\n   2 | end\n");
}

TEST_F(ScriptLoad, SyntaxCheckFindsTheFirstFault) {
    struct SCase {
        const char* script;
        const char* error; // null: passes
        int line;          // from 0
    };
    const SCase cases[] = {
        {"display(a//b)\nend",
         "Error parsing message text on display statament: Can't find "
         "closing parenthesis",
         0},
        {":a\nend\n:A", "Duplicate label A on lines 3 and 1", 2},
        {":bad-label\nend", "Invalid label \"bad-label\" on line 1", 0},
        {"end\nfrobnicate(1)", "Unknown command on line 2: frobnicate(1)", 1},
        {"wait(1) x", "Extra characters \"x\" on line 1", 0},
        {"goto nowhere", "Undefined label nowhere used in goto statement on line 1", 0},
        {"syntaxCheckOff\nfrobnicate(1)\nsyntaxCheckOn\nend", nullptr, 0},
        {"syntaxCheckOff\n:x y\nsyntaxCheckOn", "Invalid label \"x y\" on line 2", 1},
        {"incCounter(a)", nullptr, 0}, // no overrun in check mode
    };
    for (const SCase& c : cases) {
        CScriptWorld::load(c.script);
        int line = -1;
        const char* error = gScript.syntaxCheck(&line);
        // A script that passes is judged by the null result alone; the line in its row is not
        // compared.
        if (!c.error) {
            EXPECT_EQ(error, nullptr) << c.script << ": " << error;
            continue;
        }
        ASSERT_NE(error, nullptr) << c.script;
        EXPECT_STREQ(error, c.error) << c.script;
        EXPECT_EQ(line, c.line) << c.script;
    }
}

TEST_F(ScriptLoad, ALineOverItsLimitIsAnErrorNotCut) {
    CScriptWorld::load("display(" + std::string(600, 'a') + ")\nend");
    int line = -1;
    const char* error = gScript.syntaxCheck(&line);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, "Line 1 is longer than 511 characters");
    // The statement keeps its full length, 8 for "display(" plus 600 plus 1 for the closing
    // parenthesis, so the check can see the excess.
    EXPECT_EQ(gScript.statements[0].text.size(), 609u);
}

TEST_F(ScriptLoad, LabelsMeetWithoutRegardToCase) {
    CScriptWorld::load(":Start\n: Other\nend");
    // The result is the index of the label's own statement, or -1 if there is none. A blank after
    // the colon is not part of the name.
    EXPECT_EQ(gScript.findLabel("start"), 0);
    EXPECT_EQ(gScript.findLabel("OTHER"), 1);
    EXPECT_EQ(gScript.findLabel("none"), -1);
    CScriptWorld::load("goto start\nincCounter(skipped)\n:Start\nincCounter(ran)\nend");
    runFrames();
    EXPECT_EQ(counter("ran"), 1);
    EXPECT_EQ(counter("skipped"), 0);
}

TEST_F(ScriptLoad, ConditionalStatementsEndWhereTheirSkipEnds) {
    struct SCase {
        const char* script;
        const char* trueFlag; // the one-letter flags set (null: none)
        const char* ran;      // counters that must be 1, in order a..z; the rest 0
    };
    const char* block = "if(C)\n{\nincCounter(a)\nincCounter(b)\n}\nelse\nincCounter(e)\n"
                        "incCounter(z)\nend";
    const char* nested = "if(A)\nif(B)\nincCounter(s)\nelse\nincCounter(e)\nincCounter(z)\nend";
    const char* twoBlocks = "if(C)\n{\nincCounter(a)\n}\n{\nincCounter(b)\n}\nincCounter(z)\nend";
    // In nested, a false A skips if(B) with its one line and stops at the else, which then runs:
    // "ez", the same as when only B is false. In twoBlocks, a false C skips both blocks, since the
    // skip continues through a block that follows directly.
    const SCase cases[] = {
        {block, nullptr, "ez"},  {block, "C", "abz"},   {nested, nullptr, "ez"},
        {nested, "A", "ez"},     {nested, "A B", "sz"}, {twoBlocks, nullptr, "z"},
        {twoBlocks, "C", "abz"},
    };
    for (const SCase& c : cases) {
        // Flags and counters must not carry over: C is set for the second case, and a later case
        // relies on it being unset.
        gEventList.init();
        if (c.trueFlag) {
            for (const char* f = c.trueFlag; *f; ++f) {
                const char name[2] = {*f, 0};
                if (*f != ' ') gEventList.setPersistentEvent(name, 1);
            }
        }
        CScriptWorld::load(c.script);
        runFrames();
        std::string ran;
        // The letters are collected in alphabetical order, so the string tells which counters were
        // raised, not the order in which the statements ran.
        for (char letter = 'a'; letter <= 'z'; ++letter) {
            const char name[2] = {letter, 0};
            if (counter(name)) ran += letter;
        }
        EXPECT_EQ(ran, c.ran) << c.script << " with " << (c.trueFlag ? c.trueFlag : "none");
        // A script that stopped on an error fails here even if its counters happen to match.
        EXPECT_EQ(gScript.runState, SCRIPT_RUNNING) << gScriptShared.errorText;
    }
}

TEST_F(ScriptLoad, EightNestedGosubsWorkAndTheNinthOverflows) {
    auto nesting = [](int levels) {
        std::string text = "gosub s1\nincCounter(back)\nend\n";
        for (int k = 1; k <= levels; ++k) {
            text += ":s" + std::to_string(k) + "\n";
            if (k < levels)
                text += "gosub s" + std::to_string(k + 1) + "\n";
            else
                text += "incCounter(deep)\n";
            text += "return\n";
        }
        return text;
    };
    CScriptWorld::load(nesting(8));
    runFrames();
    EXPECT_EQ(counter("deep"), 1);
    EXPECT_EQ(counter("back"), 1);
    EXPECT_TRUE(gScript.ended);

    CScriptWorld::load(nesting(9));
    float budget = 1.0f;
    int result = 1;
    // The ninth gosub is the 17th statement reached, labels included, so twenty steps are enough
    // even if each handles just one.
    for (int i = 0; i < 20 && result == 1; ++i) result = gScript.step(budget);
    EXPECT_EQ(result, -1);
    EXPECT_STREQ(gScriptShared.errorText, "Call stack overflow detected on script line 26.");
    // The overflow above left calls open; the load has to drop them, or this return would find one
    // to go back to.
    CScriptWorld::load("return\nend");
    EXPECT_EQ(gScript.step(budget), -1);
    EXPECT_STREQ(gScriptShared.errorText, "Return without gosub detected on script line 1.");
}

TEST_F(ScriptLoad, SkipStatementWalksLinesBlocksAndIfs) {
    // The statements have indexes 0 to 10, and skipStatement returns the index of the first one
    // after what it skipped. The inner block closes at 6 and the outer at 7, hence 8 for the block
    // that starts at 2. Starting past the end, or in a block that never closes, gives -1.
    CScriptWorld::load("if(a)\nx\n{\ny\n{\nz\n}\n}\nelse\nw\n}");
    EXPECT_EQ(gScript.skipStatement(1, 0), 2); // one line
    EXPECT_EQ(gScript.skipStatement(2, 0), 8); // a block with a block inside
    // An if with its line; the walk then goes on through the block after it.
    EXPECT_EQ(gScript.skipStatement(0, 0), 8);
    EXPECT_EQ(gScript.skipStatement(8, 1), 10);  // else with its line
    EXPECT_EQ(gScript.skipStatement(10, 0), 11); // a closing brace first
    EXPECT_EQ(gScript.skipStatement(11, 0), -1);
    CScriptWorld::load("{\nx");
    EXPECT_EQ(gScript.skipStatement(0, 0), -1);
    // Deep nesting does not exhaust the stack.
    std::string deep;
    // The ifs take indexes 0 to 19999 and x takes 20000, so the walk has to end on 20001.
    for (int i = 0; i < 20000; ++i) deep += "if(a)\n";
    CScriptWorld::load(deep + "x\nend\n");
    EXPECT_EQ(gScript.skipStatement(0, 0), 20001);
}

TEST_F(ScriptLoad, AZeroByteRefusesTheFile) {
    dialogs::CDialogDriver driver;
    driver.on("Probable non-text file z.scr detected near line 2.  Cannot use script.", "enter");
    // The length is passed because a string built from the literal alone would stop at the zero
    // byte.
    testhome::writeFile("world/z.scr", std::string("end\nwa\0it", 9));
    EXPECT_EQ(gScript.load("z.scr", 1), 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(gScript.statementCount(), 0);
    EXPECT_EQ(gScript.text.getCount(), 0);
    EXPECT_EQ(gScript.load("missing.scr", 0), 1); // no script: the mission runs without one
    EXPECT_EQ(gScript.statementCount(), 0);
}

TEST_F(ScriptLoad, TheDatabaseGivesSpeakerSoundAndText) {
    testhome::writeFile("sound/hello1.wav", "RIFF");
    testhome::writeFile("sound/hello2.mp3", "ID3");
    // The record's text is what follows the second comma, so "Yes, sir" keeps its own. The speaker
    // "stranger" is stored as "$". A tag loses its folder and extension, and the sound gains the
    // extension of the file found in the sound folder; hello3 has no such file and stays bare.
    testhome::writeFile("world/t.txt", "hello1, stranger, Hi there\n\n  hello2 ,bob, Yes, sir\n"
                                       "x\\hello3.wav, joe, Third\n");
    CScriptWorld::load("end");
    ASSERT_EQ(gScript.database.size(), 3u);
    EXPECT_STREQ(gScript.database[0].speaker, "$");
    EXPECT_STREQ(gScript.database[0].sound, "hello1.wav");
    EXPECT_STREQ(gScript.database[0].text, "Hi there");
    EXPECT_STREQ(gScript.database[1].sound, "hello2.mp3");
    EXPECT_STREQ(gScript.database[1].text, "Yes, sir");
    EXPECT_STREQ(gScript.database[2].tag, "hello3");
    EXPECT_STREQ(gScript.database[2].sound, "hello3");
    EXPECT_EQ(gScript.dbFind("HELLO2.wav"), 1);
    EXPECT_EQ(gScript.dbFind("nope"), -1);

    dialogs::CDialogDriver driver;
    driver.on("Warning! Duplicate wav string hello1 detected in t.txt", "enter");
    testhome::writeFile("world/t.txt", "hello1, a, first\nhello1, b, second\n");
    CScriptWorld::load("end");
    EXPECT_TRUE(driver.finished()) << driver.pending();
    // Both records stay after the warning, and the lookup returns the earlier one.
    ASSERT_EQ(gScript.database.size(), 2u);
    EXPECT_STREQ(gScript.database[static_cast<size_t>(gScript.dbFind("hello1"))].text, "first");
}

TEST_F(ScriptLoad, ABrokenDatabaseRecordIsFatal) {
    // Records are counted from 0, so the broken second line is record 1.
    testhome::writeFile("world/t.txt", "hello1, stranger, Hi\nbroken line\n");
    EXPECT_NE(testhome::fatalTextOf([] {
                  CScriptWorld::load("end");
              }).find("SCScipt::dbLoad - error parsing t.txt record 1"),
              std::string::npos);
    // A first field of 61 characters is refused, not cut to fit.
    testhome::writeFile("world/t.txt", std::string(61, 't') + ", a, b\n");
    EXPECT_NE(testhome::fatalTextOf([] {
                  CScriptWorld::load("end");
              }).find("SCScipt::dbLoad - field too long in t.txt record 0"),
              std::string::npos);
}

TEST_F(ScriptLoad, SyntaxErrorChoices) {
    const char* heading = "Syntax error on t.scr line 2: Unknown command on line 2: bogus";
    testhome::writeFile("world/t.scr", "end\nbogus\n");
    {
        dialogs::CDialogDriver driver;
        // The second choice carries on without a script: the load succeeds but leaves no
        // statements.
        driver.on(heading, "down|enter");
        EXPECT_EQ(gScript.load("t.scr", 0), 1);
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_EQ(gScript.statementCount(), 0); // released: no script
    }
    {
        dialogs::CDialogDriver driver;
        // The fourth choice gives up, and the load returns 0.
        driver.on(heading, "down|down|down|enter");
        EXPECT_EQ(gScript.load("t.scr", 0), 0);
        EXPECT_TRUE(driver.finished()) << driver.pending();
    }
    {
        dialogs::CDialogDriver driver;
        // The first choice reads the file again. The callback rewrites it beforehand, so the
        // second pass finds two good statements and no further box opens.
        driver.on(heading, "enter", [] { testhome::writeFile("world/t.scr", "wait(1)\nend\n"); });
        EXPECT_EQ(gScript.load("t.scr", 0), 1);
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_EQ(gScript.statementCount(), 2);
    }
}

TEST_F(ScriptLoad, TheEditorStartsWithTwoArgumentsAndNoShell) {
    const std::string recorder = testhome::hostFile("recorder.sh");
    const std::string record = testhome::hostFile("recorded.txt");
    // The recorder writes its argument count and arguments to a .part file and renames it when
    // done, so the wait below cannot see a half-written record.
    testhome::writeFile("recorder.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + record +
                                           ".part\"\n"
                                           "mv \"" +
                                           record + ".part\" \"" + record + "\"\n");
    ASSERT_EQ(chmod(recorder.c_str(), 0755), 0);
    // With VISUAL out of the way, the choice of editor rests on EDITOR alone.
    unsetenv("VISUAL");
    setenv("EDITOR", recorder.c_str(), 1);
    // A shell would split this name at the semicolon and run "touch x"; the last two checks look
    // for the file that would leave behind.
    testhome::writeFile("world/a;touch x", "bogus\n");
    dialogs::CDialogDriver driver;
    const char* heading = "Syntax error on a;touch x line 1";
    // The third choice starts the editor. The syntax-error box then comes back, since the file is
    // still faulty, and the fourth choice ends the load.
    driver.on(heading, "down|down|enter")
        .on("Note: This only works in NT.", "enter")
        .on(heading, "down|down|down|enter");
    EXPECT_EQ(gScript.load("a;touch x", 0), 0);
    unsetenv("EDITOR");
    EXPECT_TRUE(driver.finished()) << driver.pending();
    // The editor may still be running when the load returns, so its record is awaited for up to
    // 200 x 10 ms, about two seconds.
    for (int i = 0; i < 200 && !testhome::exists("recorded.txt"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The count of 1 leaves out the program itself: the whole path, semicolon and blank included,
    // arrives as a single argument.
    EXPECT_EQ(testhome::readFile("recorded.txt"),
              "1\n" + testhome::hostFile("world/a;touch x") + "\n");
    EXPECT_FALSE(testhome::exists("x"));
    EXPECT_FALSE(testhome::exists("world/x"));
}

TEST_F(ScriptLoad, InitSectionRunsAndItsFaultsAreFatal) {
    CScriptWorld::load("incCounter(before)\n:initSection\nincCounter(init)\n:initSectionEnd\nend");
    // initSection runs just the statements between its two labels and must leave nextCmd where it
    // was, so the normal run still starts at the top.
    gScript.nextCmd = 0;
    gScript.initSection();
    EXPECT_EQ(counter("init"), 1);
    EXPECT_EQ(counter("before"), 0);
    EXPECT_EQ(gScript.nextCmd, 0);
    struct SCase {
        const char* script;
        const char* fatal;
    };
    // The unknown command gets this far because the load skips the check; it is met when the
    // section runs. The endless goto shows that the section has a limit of its own.
    const SCase cases[] = {
        {":initSection\nend", "Script has \"initSection\" label, but no \"initSectionEnd\" label."},
        {":initSection\nbogus\n:initSectionEnd\nend",
         "Error processing script.\nLine: 2\nText: bogus\nWhat's wrong: Unknown command on line "
         "2: bogus"},
        {":initSection\n:loop\ngoto loop\n:initSectionEnd\nend",
         "Infinite loop detected in initSection."},
    };
    for (const SCase& c : cases) {
        const std::string err = testhome::fatalTextOf([&] {
            CScriptWorld::load(c.script);
            gScript.initSection();
        });
        EXPECT_NE(err.find(c.fatal), std::string::npos) << err;
    }
}
