// missionfile_test.cpp - the mission file: what is written, a second save after a load byte for
// byte, and a table of hand-made files with every version rule and every refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/mission.h"
#include "foundation/debugmem.h"
#include "foundation/strutil.h"
#include "game/heroplaceholder.h"
#include "platform/headless.h"
#include "tests/support/fatalchild.h"
#include "tests/actors/missiontest.h"
#include "tests/support/testhome.h"
#include "weapons/gore.h"

// Builds missions in the global gSit with the test classes of missiontest, or writes mission texts
// by hand, and puts them through save, load and release. Files go to the world folder of the
// test's home, and gSit is given their bare names. A load that succeeds is judged by the actors
// found afterwards or by saving again and comparing bytes, and a load that must stop is run inside
// fatalTextOf, which hands back the report. The mission, the blood system and gClaimName are
// globals shared by the tests, so the fixture sets them back around each one.
GRIM_TEST_PROGRAM_FOLDER();

using missiontest::CTestCrate;
using missiontest::head;
using missiontest::NO_GORE;
using missiontest::place;
using missiontest::placeholderBlock;

namespace {

// Brackets each test with an initialised mission and a release, so that no actor or blood of one
// test reaches the next.
class MissionFile : public testing::Test {
protected:
    void SetUp() override {
        // The factories must be in place before a test creates or loads an actor, since place()
        // and the loader make actors by class name.
        missiontest::install();
        // A name left here would make the next CStranger read with an inventory claim an actor its
        // file does not hold.
        missiontest::gClaimName.clear();
        gSit->init();
        gGore->reset();
    }
    void TearDown() override {
        gSit->release();
        gGore->reset();
    }
    // Loads the text as world\case.msn.
    static void loadText(const std::string& text) {
        // The path is given with its folder here and without it to load, which looks in world
        // itself; save and readFile pair up in the same way.
        testhome::writeFile("world/case.msn", text);
        gSit->load("case.msn", 0);
    }
};

// The live blocks of the debug allocator.
int liveBlocks() {
    int count = 0;
    // The counter travels through the context pointer because the callback captures nothing.
    walkHeap(
        [](const SHeapBlockInfo&, void* context) {
            ++*static_cast<int*>(context);
            return true;
        },
        &count);
    return count;
}

} // namespace

// Fills the crate's own fields and the creation fields with recognisable values, so that a field
// lost or changed in reading shows up as a difference between the two files.
TEST_F(MissionFile, ASecondSaveAfterLoadingIsByteForByteTheSame) {
    copyString(gSit->rootName, sizeof gSit->rootName, "castle");
    gSit->setCount = 2;
    copyString(gSit->setNames[0], sizeof gSit->setNames[0], "hall.set");
    copyString(gSit->setNames[1], sizeof gSit->setNames[1], "crypt.set");
    auto* start = static_cast<CHeroPlaceholder*>(place("CHeroPlaceholder", "Start"));
    auto* second = static_cast<CHeroPlaceholder*>(place("CHeroPlaceholder", "Second", 4.0f));
    second->index = 2;
    auto* crate = static_cast<CTestCrate*>(place("CCrate", "Crate1", 2.0f));
    crate->count = 7;
    copyString(crate->label, sizeof crate->label, "fragile");
    // A reference to an actor is written as a name and becomes a pointer again on loading; here it
    // points back to an actor earlier in the list.
    crate->target = start;
    // The event text holds a comma, a space and parentheses, so the rule must come back whole and
    // not be cut at the separator.
    crate->rules.insert(0, "isDead(Zombie1)", "raise(open), raise(close)");
    copyString(crate->createEvent, sizeof crate->createEvent, "doorOpen");
    crate->createProb = 0.5f;
    missiontest::fillBlood();
    gSit->save("first.msn");
    EXPECT_EQ(gSit->version, 7);
    const std::string first = testhome::readFile("world/first.msn");
    // rfind with position 0 can match only at the very start, so this fixes the exact opening of
    // the file: the two versions, the root name, the set count with its names, then 113 class
    // lines.
    ASSERT_EQ(first.rfind("// mission version, actor version\n7,4\n// Root name of mission\n"
                          "castle\n// setList\n2\nhall.set\ncrypt.set\n// actorTypeList\n113\n"
                          "CMorvexActor 7\nCActorDestination 4\n",
                          0),
              0u)
        << first;
    EXPECT_NE(first.find("CHeroPlaceholder 1\n"), std::string::npos);
    // Pins the order after the last class line: both counts, the names of all three actors, and
    // only then the data blocks. The loader can therefore know every name before it reads a
    // reference.
    EXPECT_NE(first.find("CWayPoint 2\n// actor count\n3\n// inventory actor count\n0\n// actor "
                         "name list\nCHeroPlaceholder \"Start\"\nCHeroPlaceholder \"Second\"\n"
                         "CCrate \"Crate1\"\n// actor data list\n{ CHeroPlaceholder \"Start\"\n"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("--- Gore ---\n1\n"), std::string::npos);

    // Emptied so that the pool counted after the load can only have come from the file.
    gGore->reset();
    gSit->load("first.msn", 0);
    // Loading enters no set; the index stays at -1 until a set is chosen.
    EXPECT_EQ(gSit->currentSet, -1);
    // Three and not six: the actors that were in the mission before the load are gone, so start,
    // second and crate must not be used from here on.
    EXPECT_EQ(gSit->countActors(), 3);
    EXPECT_EQ(static_cast<CHeroPlaceholder*>(gSit->findActor("Second"))->index, 2);
    auto* back = static_cast<CTestCrate*>(gSit->findActor("Crate1"));
    // Compared with a fresh lookup, because the reference must lead to the newly loaded Start.
    EXPECT_EQ(back->target, gSit->findActor("Start"));
    EXPECT_EQ(gGore->poolCount, 1);
    gSit->save("second.msn");
    EXPECT_EQ(testhome::readFile("world/second.msn"), first);
}

TEST_F(MissionFile, OldVersionsAndUnknownClassesRead) {
    // Version 2: no class list, so every class reads at version 1 and the base block has the
    // old field of view and no creation fields; two trailing lines, no blood block.
    loadText(
        "// mission version, actor version\n2,4\n// Root name of mission\nold\n// setList\n"
        "1\na.set\n// actor count\n2\n// actor name list\nCCrate \"Box\"\nCHeroPlaceholder \"P\"\n"
        "// actor data list\n{ CCrate \"Box\"\n\t0,1,2,3    // location\n\t0,0,0    // "
        "orient\n\t45    // fov\n} CCrate \"Box\"\n{ CHeroPlaceholder \"P\"\n\t0,0,0,0\n"
        "\t0,0,0\n\t45\n\t0\n} CHeroPlaceholder \"P\"\nold line one\nold line two\n");
    CMorvexActor* box = gSit->findActor("Box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(gSit->version, 2);
    // The location line is 0,1,2,3 and y comes out as 2, so the first number is the set and x, y,
    // z follow as 1, 2, 3. In SLocation4D the set stands last.
    EXPECT_FLOAT_EQ(box->location.y, 2.0f);
    EXPECT_STREQ(gSit->rootName, "old");

    // A class line naming no registered class is ignored.
    std::string text = head();
    // Nine characters are "CCrate 2" and its line end, put back with the extra class line behind
    // them.
    text.replace(text.find("CCrate 2\n"), 9, "CCrate 2\nCGoneAway 5\n");
    // The heading is 17 characters with its line end, and the count after it has three digits. It
    // must grow by one with the added line, or the reader would take the last class line for the
    // next section.
    text.replace(text.find("// actorTypeList\n") + 17, 3, std::to_string(actorTypeCount() + 1));
    loadText(text +
             "// actor count\n1\n// inventory actor count\n0\n// actor name list\n"
             "CHeroPlaceholder \"P\"\n// actor data list\n" +
             placeholderBlock("P", 0) + NO_GORE);
    EXPECT_NE(gSit->findActor("P"), nullptr);
}

TEST_F(MissionFile, DamagedFilesStopWithTheirReports) {
    // A sound body with one placeholder. Joined to a bad head, it leaves the head as the only
    // thing wrong with the file.
    const std::string one = "// actor count\n1\n// inventory actor count\n0\n// actor name list\n"
                            "CHeroPlaceholder \"P\"\n// actor data list\n" +
                            placeholderBlock("P", 0) + NO_GORE;
    // The class name, a space, the digit and the line end make 19 characters. Version 3 is above
    // the 1 this class is registered with, which is what the report names.
    std::string above = head();
    above.replace(above.find("CHeroPlaceholder 1\n"), 19, "CHeroPlaceholder 3\n");
    std::string manyNames = head() + "// actor count\n2001\n// inventory actor count\n0\n"
                                     "// actor name list\n";
    // All 2001 names are really there, so the stop comes from their number and not from a text
    // that ends early.
    for (int i = 0; i < 2001; ++i) manyNames += "CCrate \"C" + std::to_string(i) + "\"\n";
    struct SCase {
        std::string text;
        // A part of the expected report, searched for inside the whole text, so some cases give
        // only the middle of a sentence.
        const char* report;
    };
    // Most cases break one thing. The tag mismatch has two names but one block, so the reader
    // meets the end where the block of Q should start. The count mismatch lists Held as an
    // inventory actor, but the mission has no hero to claim it, so one actor is left over.
    const SCase cases[] = {
        {"// v\n8,4\n", "Invalid mission version number: 8, current version is 7.  (You probably "
                        "have an old .exe)"},
        {"// v\n7,3\n", "This mission uses actor format version 3, which we don't support "
                        "anymore!"},
        {"// v\n1,4\n", "No name in mission"},
        {above + one, "Actor type CHeroPlaceholder is saved in mission in format version 3, but "
                      "the latest version this .EXE supports is 1!"},
        {head() +
             "// actor count\n2\n// inventory actor count\n0\n// actor name list\n"
             "CHeroPlaceholder \"P\"\nCHeroPlaceholder \"Q\"\n// actor data list\n" +
             placeholderBlock("P", 0),
         "Start of actor file tag mismatch for class CHeroPlaceholder"},
        {head({"a.set", "b.set", "c.set", "d.set", "e.set"}) + one, "set count 5 is outside"},
        {head({"..\\x.set"}) + one, "is not a plain file name"},
        {head({std::string(300, 'x')}) + one, "is longer than 255 characters"},
        {manyNames, "Too many actors"},
        {head() +
             "// actor count\n1\n// inventory actor count\n1\n// actor name list\n"
             "CHeroPlaceholder \"P\"\nCCrate \"Held\"\n// actor data list\n" +
             placeholderBlock("P", 0) + NO_GORE,
         "CMorvexMission::load - actor list count mismatch #4!"},
        {head() + "// actor count\n1\n// inventory actor count\n0\n// actor name list\n"
                  "CSomethingElse \"P\"\n",
         "Can't create actor of unknown class type: CSomethingElse"},
    };
    // Every load runs inside fatalTextOf, so a stop in one case does not keep the later ones from
    // being tried.
    for (const SCase& c : cases)
        EXPECT_NE(testhome::fatalTextOf([&] { loadText(c.text); }).find(c.report),
                  std::string::npos)
            << c.report;

    // A hero claiming another actor than the next inventory actor.
    const std::string heroFile =
        head() +
        "// actor count\n2\n// inventory actor count\n1\n// actor name list\n"
        "CHeroPlaceholder \"P\"\nCStranger \"Hero\"\nCCrate \"Lamp\"\n// actor data list\n" +
        placeholderBlock("P", 0) +
        "{ CStranger \"Hero\"\n\t0,0,0,0    // location\n\t0,0,0    // orient\n\t0    // "
        "wasCreated\n\t1    // createProb\n\t\"\"    // createEvent\n} CStranger \"Hero\"\n" +
        NO_GORE;
    // While its block is read, the test hero asks the mission for gClaimName. Inventory names
    // follow the ordinary ones in the name list, so with P and Hero taken the next one is Lamp,
    // and asking for Torch stops the load.
    EXPECT_NE(testhome::fatalTextOf([&] {
                  missiontest::gClaimName = "Torch";
                  loadText(heroFile);
              })
                  .find("CMorvexMission::getNextLoadedInventoryActor - requested Torch, but next "
                        "actor was Lamp!"),
              std::string::npos);
}

TEST_F(MissionFile, ReleaseLeavesNoActorBlock) {
    // Taken after SetUp, so blocks that were already live stand in both counts and only what the
    // load leaves behind can make a difference.
    const int before = liveBlocks();
    loadText(head() +
             "// actor count\n2\n// inventory actor count\n0\n// actor name list\n"
             "CHeroPlaceholder \"P\"\nCHeroPlaceholder \"Q\"\n// actor data list\n" +
             placeholderBlock("P", 0) + placeholderBlock("Q", 1) + NO_GORE);
    EXPECT_EQ(gSit->countActors(), 2);
    gSit->release();
    // The whole heap is compared, so a leftover buffer of the reader would fail this as well as a
    // leftover actor.
    EXPECT_EQ(liveBlocks(), before);
}

// References resolve as findActor compares (the first actor of the name in list order, case
// folded) whether they point back or forward, and a name nobody has gives null.
TEST_F(MissionFile, ReferencesFindTheFirstActorOfTheirNameWithoutRegardToCase) {
    gSit->actorsPrepared = 1;
    // The order of these calls is the list order, which decides what a shared name means: Start,
    // Early, Twin, TWIN, Late.
    place("CHeroPlaceholder", "Start");
    auto* early = static_cast<CTestCrate*>(place("CCrate", "Early"));
    auto* twin = static_cast<CTestCrate*>(place("CCrate", "Twin"));
    auto* shout = static_cast<CTestCrate*>(place("CCrate", "TWIN"));
    auto* late = static_cast<CTestCrate*>(place("CCrate", "Late"));
    early->target = late;   // forward
    twin->target = early;   // back
    shout->target = shout;  // its own name, held by an earlier actor too
    late->target = nullptr; // "(none)", made "late" below
    gSit->save("refs.msn");
    std::string text = testhome::readFile("world/refs.msn");
    const std::string own = "\t\"TWIN\"\t\t// target";
    // The name is saved in its own case, so folding happens in the lookup and not in the file.
    ASSERT_NE(text.find(own), std::string::npos);
    const std::string none = "\t\"(none)\"\t\t// target";
    ASSERT_NE(text.find(none), std::string::npos);
    // Only Late has no target, so the first "(none)" in the file is its line.
    text.replace(text.find(none), none.size(), "\t\"late\"\t\t// target"); // folded, forward
    gSit->release();
    testhome::writeFile("world/refs.msn", text);
    gSit->load("refs.msn", 0);
    std::vector<CTestCrate*> crates;
    // Starts behind the placeholder; the four that follow are crates, which makes the cast valid.
    for (CMorvexActor* a = gSit->firstActor->next; a; a = a->next)
        crates.push_back(static_cast<CTestCrate*>(a));
    ASSERT_EQ(crates.size(), 4u);
    EXPECT_EQ(crates[0]->target, crates[3]);
    EXPECT_EQ(crates[1]->target, crates[0]);
    // TWIN pointed at itself when saved, but its name is first met at Twin, so after the load the
    // reference leads there. Names that differ only in case do not survive as separate targets.
    EXPECT_EQ(crates[2]->target, crates[1]);
    // The edited "late" resolves to the crate that holds the reference.
    EXPECT_EQ(crates[3]->target, crates[3]);
    EXPECT_EQ(gSit->findActor("tWiN"), crates[1]);
    EXPECT_EQ(gSit->findActor("nobody"), nullptr);
}

// A file with CR LF line ends (every line or some, CR CR LF after the root name) loads as the
// file with LF alone: the same actors and values, saved again byte for byte the same.
TEST_F(MissionFile, CrLfLineEndsLoadAsLfAlone) {
    copyString(gSit->rootName, sizeof gSit->rootName, "castle");
    auto* crate = static_cast<CTestCrate*>(place("CCrate", "Crate1", 2.0f));
    crate->count = 7;
    copyString(crate->label, sizeof crate->label, "fragile");
    crate->rules.insert(0, "isDead(Zombie1)", "raise(open)");
    place("CHeroPlaceholder", "Start");
    gSit->save("lf.msn");
    const std::string lf = testhome::readFile("world/lf.msn");
    const auto crlf = [&lf](size_t every) {
        std::string out;
        size_t line = 0;
        for (const char c : lf) {
            // The line counter moves only on a line end, since the left test fails first for other
            // characters. With every = 3 the ends numbered 0, 3, 6 and so on get a CR; with 1 all
            // of them do.
            if (c == '\n' && line++ % every == 0) out += '\r';
            out += c;
        }
        return out;
    };
    std::string doubled = crlf(1);
    // Eight characters are the root name with its CR LF; one more CR is put between them.
    doubled.replace(doubled.find("castle\r\n"), 8, "castle\r\r\n");
    for (const std::string& text : {lf, crlf(1), crlf(3), doubled}) {
        // Each round starts from an empty mission and no blood, so nothing of the previous text
        // can pass for loaded data.
        gSit->release();
        gGore->reset();
        loadText(text);
        ASSERT_EQ(gSit->countActors(), 2);
        const auto* back = static_cast<CTestCrate*>(gSit->findActor("Crate1"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->count, 7);
        EXPECT_STREQ(back->label, "fragile");
        EXPECT_STREQ(back->rules.events[0], "raise(open)");
        gSit->save("again.msn");
        // The saved file has LF alone whatever was read, and no CR has stuck to a name, label or
        // rule.
        EXPECT_EQ(testhome::readFile("world/again.msn"), lf);
    }
}
