// scriptxref_test.cpp - the script's event cross-reference: the records of statements, event
// lists and conditions, their order, removal, the chooser's rows and its picks, and the lists of
// sounds and labels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/mission.h"
#include "actors/script.h"
#include "tests/support/fatalchild.h"
#include "tests/actors/scriptfixture.h"
#include "tests/support/dialogs.h"

namespace {

using scripttest::CScriptWorld;

// Loads short scripts, builds their cross-reference and compares it as text, so that one string
// shows a record's name, kind and line together. The records stay in gScript.xrefs after the
// helper returns, and several tests call it just to fill that list before they remove, show or
// pick entries. Script lines in records count from 1, whereas the editor's cursor lines count from
// 0.
class ScriptXRef : public scripttest::CScriptFixture {
protected:
    // The records of the script as "name:kind:line".
    static std::vector<std::string> records(const std::string& script) {
        CScriptWorld::load(script);
        gScript.buildEventXRef();
        std::vector<std::string> out;
        for (const SEventXRef& r : gScript.xrefs)
            out.push_back(std::string(r.name) + ":" + std::to_string(r.kind) + ":" +
                          std::to_string(r.line));
        return out;
    }
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(ScriptXRef, StatementsGiveTheirRecords) {
    struct SCase {
        const char* script;
        Strings expected;
    } cases[] = {
        {"wait(1)\nflagOn(doorOpen)", {"doorOpen:2:2"}},
        {"raise(a;b)", {"a:1:1", "b:1:1"}},
        {"if(!isDead(bob) && alarm)\n  idle", {"alarm:0:1", "bob:7:1"}},
        {"if(isDead(@guard))\n  idle", {"@guard:11:1"}},
        {"waitFor(none || TRUE || false)", {}},
        {"setActorVariable(@v, bob)\nincCounter(c)\nplaySfx(x.wav, h)\nkillSfx(h)",
         {"@v:10:1", "bob:7:1", "c:5:2", "h:8:3", "h:9:4"}},
        {"setTimer(t1, 2)\ngameFlagOn(g)\ngetIniInt(key, n)",
         {"g:3:2", "key:12:3", "n:5:3", "t1:4:1"}},
        {"raise(setTimer(t, 1); ev2 ; bad thing)", {"ev2:1:1", "t:4:1"}},
    };
    // The expected records are in sorted order, not in script order. The kind tells how a name is
    // used: flagOn gives 2, but raise gives 1 for each event in its list. A command inside such a
    // list gives its own record, so setTimer(t, 1) yields "t:4:1", while "bad thing", with a blank
    // inside, yields none. The words none, TRUE and false are not events.
    for (const SCase& c : cases) EXPECT_EQ(records(c.script), c.expected) << c.script;
}

TEST_F(ScriptXRef, RecordsSortByNameKindAndLineAndLongNamesAreCut) {
    EXPECT_EQ(records("flagOn(B)\nraise(a)\nflagOn(a)\nraise(a)"),
              (Strings{"a:1:2", "a:1:4", "a:2:3", "B:2:1"}));
    const std::string longName(300, 'n');
    records("raise(" + longName + ")");
    ASSERT_EQ(gScript.xrefs.size(), 1u);
    EXPECT_EQ(std::string(gScript.xrefs[0].name), longName.substr(0, 255));
    gScript.release();
    EXPECT_TRUE(gScript.xrefs.empty());
}

TEST_F(ScriptXRef, RemovingARecordAndItsFatalIndex) {
    records("raise(a;b)");
    gSit->removeEventXRef(&gScript, 0);
    ASSERT_EQ(gScript.xrefs.size(), 1u);
    EXPECT_STREQ(gScript.xrefs[0].name, "b");
    // One record is left, so index 1 is one past the end.
    EXPECT_NE(testhome::fatalTextOf([] {
                  gSit->removeEventXRef(&gScript, 1);
              }).find("CMorvexMission::removeEventXRef - invalid index"),
              std::string::npos);
}

TEST_F(ScriptXRef, TheChooserShowsOneNameRowWithItsUses) {
    records("raise(alarm)\nwait(1)\nflagOn(alarm)\nraise(zed)");
    std::string value = "zed";
    dialogs::CDialogDriver driver;
    // The list opens on the row of the value passed in. That is "zed" at row 3, below "alarm" and
    // its two uses, so three steps up reach row 0.
    driver.on("Uses", "up|up|up|enter");
    EXPECT_EQ(gScript.chooseXRef("Uses", value), 1);
    EXPECT_EQ(value, "alarm");
    EXPECT_TRUE(driver.finished()) << driver.pending();
    // alarm, its two uses, zed, its use.
    ASSERT_EQ(gScript.xrefs.size(), 3u);
    // The two uses of "alarm" take rows 1 and 2 in either order, so only their sum is checked.
    EXPECT_EQ(gScript.xrefs[0].row + gScript.xrefs[1].row, 3);
    EXPECT_EQ(gScript.xrefs[2].row, 4);

    // Picking a script use moves the cursor to its line and chooses no name.
    gScript.editor.cursorLine = 0;
    dialogs::CDialogDriver use;
    use.on("Uses", "down|enter"); // the list starts on "alarm": its first use
    EXPECT_EQ(gScript.chooseXRef("Uses", value), 0);
    // Finds which of the two records was shown on row 1, the row picked above.
    const int line = gScript.xrefs[0].row == 1 ? gScript.xrefs[0].line : gScript.xrefs[1].line;
    EXPECT_EQ(gScript.editor.cursorLine, line - 1);
    EXPECT_EQ(gScript.editor.cursorColumn, 0);
}

TEST_F(ScriptXRef, AnEmptyCrossReferenceSaysSo) {
    records("wait(1)");
    dialogs::CDialogDriver driver;
    driver.on("Nothing to choose from!", "esc");
    std::string value;
    EXPECT_EQ(gScript.chooseXRef("Uses", value), 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
}

TEST_F(ScriptXRef, SoundsAndLabelsUsed) {
    CScriptWorld::load(":start\nplaySfx(a.wav)\nsay(bob, b?.wav, hi, there)\n: second x\nend");
    CStrList sounds;
    gScript.listSoundsUsed(sounds);
    ASSERT_EQ(sounds.getCount(), 2);
    // Each row is the sound's name, a tab and its script line. A name with a wildcard is listed as
    // written.
    EXPECT_STREQ(sounds.get(0), "a.wav\tScript line 2");
    EXPECT_STREQ(sounds.get(1), "b?.wav\tScript line 3");
    CStrList labels;
    gScript.listLabels(labels);
    ASSERT_EQ(labels.getCount(), 2);
    EXPECT_STREQ(labels.get(0), "start");
    // Blanks after the colon are skipped and the label ends at the next blank, so ": second x"
    // gives "second".
    EXPECT_STREQ(labels.get(1), "second");
}
