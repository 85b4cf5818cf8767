// pod_test.cpp - the mount table: pod.ini and the *.pod fallback, priorities and dependency
// rules, the fatal stops, lookups through the archive hook, searches and dismounting.
#include "foundation/pod.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/podfile.h"
#include "foundation/strutil.h"
#include "tests/foundation/podfile_testwriter.h"
#include "tests/support/testhome.h"

// Writes small archives into the program folder, mounts them through a CMorvexPod and checks which
// are mounted, in what order, and which one answers a lookup. Most archives come from tagged,
// whose member ID.TXT holds the archive's own name, and order turns the mount table into one
// string of base names to compare. The fixture empties the folder before each test, because
// without a pod.ini the archives lying there are what gets mounted. Faults that end the program
// are run inside EXPECT_EXIT, so the table of this process keeps its state.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

namespace fs = std::filesystem;
using podwriter::SDependency;
using podwriter::SMember;

using testhome::writeFile;

// An archive whose one member "ID.TXT" holds its own name, so lookups tell who answered.
std::string tagged(const std::string& tag, int32_t priority = 1000,
                   const std::vector<SDependency>& dependencies = {},
                   const std::vector<SMember>& more = {}) {
    // The size of ID.TXT is the length of the tag, so a lookup that finds "changed" reports 7
    // bytes. The archive is written with buildPod3 because the priority and the dependency records
    // have to be stored in it.
    std::vector<SMember> members = {{"ID.TXT", tag, 1}};
    members.insert(members.end(), more.begin(), more.end());
    return podwriter::buildPod3(members, priority, dependencies);
}

std::string baseOf(const CPodFile* pod) {
    char name[MAX_PATH_SIZE];
    // The null arguments are the parts not wanted. The case of the name is kept, so A.POD gives
    // "A".
    splitPath(pod->path, nullptr, nullptr, name, nullptr);
    return name;
}

// The mounted archives' base names in search order.
std::string order(const CPod& pods) {
    std::string out;
    // The blank goes before every name but the first, giving for example "low one two deep", and
    // an empty table gives an empty string.
    for (int32_t i = 0; i < pods.getCount(); ++i) out += (i ? " " : "") + baseOf(pods.getPod(i));
    return out;
}

class PodTest : public testing::Test {
protected:
    // The folder's archives are what a test mounts: it starts from none.
    void SetUp() override { testhome::startWithEmptyProgramFolder(); }
    // Dismounting comes before the clearing, so no archive is still mounted when its file is
    // removed.
    void TearDown() override {
        mPods.dismountAll();
        testhome::clearProgramFolder();
    }
    // Writes pod.ini from the lines and reads it.
    void mountFromIni(const std::string& text) {
        // Tests that expect a stop write pod.ini themselves and call readPodIni inside EXPECT_EXIT
        // instead, since the stop would end this process.
        writeFile("pod.ini", text);
        mPods.readPodIni();
    }
    CMorvexPod mPods;
};

using PodDeathTest = PodTest;

// The files are written with b first, so the order checked is not that of writing. The text file
// and the folder named like an archive must both be passed over, while the upper case extension
// counts.
TEST_F(PodTest, WithoutPodIniEveryPodIsMountedInNameOrder) {
    writeFile("b.pod", tagged("b"));
    writeFile("A.POD", tagged("A"));
    writeFile("c.pod", tagged("c"));
    writeFile("notes.txt", "not an archive");
    fs::create_directories(testhome::hostFile("folder.pod"));
    mPods.readPodIni();
    EXPECT_EQ(order(mPods), "A b c");
}

TEST_F(PodTest, PodIniOrderAndPriorities) {
    writeFile("one.pod", tagged("one"));
    writeFile("two.pod", tagged("two"));
    writeFile("low.pod", tagged("low", 500));
    writeFile("sub/deep.pod", tagged("deep"));
    // The four paths are parted by CRLF, blanks, a tab and a plain line end, the last has no line
    // end before it is cut off by the end of the file's text, and the backslash reaches the file
    // written as sub/deep.pod.
    mountFromIni("4\none.pod\r\n  two.pod\tsub\\deep.pod\nlow.pod");   // any blanks between
    // Priority 500 before 1000; equal priorities keep the pod.ini order.
    EXPECT_EQ(order(mPods), "low one two deep");

    // The first archive in the final order answers.
    SFileInfo info{};
    // The lower case name must find the member stored as ID.TXT.
    joinPath(info.name, nullptr, "id.txt");
    ASSERT_EQ(mPods.findFile(&info), 1);
    EXPECT_EQ(info.inArchive, 1);
    // The size alone proves little, as "low", "one" and "two" are all three characters long; the
    // container path checked next settles which archive answered.
    EXPECT_EQ(info.size, 3);
    EXPECT_EQ(std::string(info.containerPath), std::string(mPods.getPod(0)->path));
}

TEST_F(PodTest, PriorityWinsWhateverThePodIniOrder) {
    writeFile("a.pod", tagged("a", 1000));
    writeFile("b.pod", tagged("b", 500));
    for (const char* ini : {"2\na.pod\nb.pod\n", "2\nb.pod\na.pod\n"}) {
        // Mounting a file again adds another entry, so without this the second round would still
        // hold the archives of the first.
        mPods.dismountAll();
        mountFromIni(ini);
        EXPECT_EQ(order(mPods), "b a") << ini;
    }
}

TEST_F(PodTest, DependencyChainBeatsPriorities) {
    // A before B (B's record, positive order), B before C (B's record, negative order);
    // priorities alone would give C, B, A.
    writeFile("a.pod", tagged("a", 1500));
    // The records spell the partners as "A.POD" and "other\c.pod", yet they apply to a.pod and
    // c.pod: neither case nor folder counts in the match.
    writeFile("b.pod", tagged("b", 1000, {{"A.POD", 1, 0}, {"other\\c.pod", -1, 0}}));
    writeFile("c.pod", tagged("c", 500));
    mountFromIni("3\nc.pod\nb.pod\na.pod\n");
    EXPECT_EQ(order(mPods), "a b c");
}

TEST_F(PodTest, RulesOnUnmountedArchivesAreIgnored) {
    writeFile("a.pod", tagged("a", 900, {{"ghost.pod", -1, 0}}));
    writeFile("b.pod", tagged("b", 800));
    mountFromIni("2\na.pod\nb.pod\n");
    // The rule on ghost.pod drops out and the priorities decide, 800 before 900.
    EXPECT_EQ(order(mPods), "b a");
}

TEST_F(PodTest, RequiredPartners) {
    // x needs y, y needs z (missing): y goes in the first pass, x in the second; w needs
    // sub\Extra.POD, which matches the mounted extra.pod.
    writeFile("x.pod", tagged("x", 1000, {{"y.pod", 0, 1}}));
    writeFile("y.pod", tagged("y", 1000, {{"z.pod", 0, 1}}));
    writeFile("w.pod", tagged("w", 1000, {{"sub\\Extra.POD", 0, 1}}));
    writeFile("extra.pod", tagged("extra"));
    mountFromIni("4\nx.pod\ny.pod\nw.pod\nextra.pod\n");
    // The two that remain share priority 1000 and so keep their pod.ini order.
    EXPECT_EQ(order(mPods), "w extra");
}

TEST_F(PodDeathTest, CircularRulesStop) {
    // Each archive's record asks for the other one to come first, so no order can satisfy both.
    writeFile("a.pod", tagged("a", 1000, {{"b.pod", 1, 0}}));
    writeFile("b.pod", tagged("b", 1000, {{"a.pod", 1, 0}}));
    writeFile("pod.ini", "2\na.pod\nb.pod\n");
    EXPECT_EXIT(mPods.readPodIni(), testing::ExitedWithCode(1),
                "Circular POD mount order dependency detected\\.");
}

TEST_F(PodDeathTest, TooManyRulesStop) {
    // The same valid rule 201 times: it contains no circle, so the number of rules is all there is
    // to stop on.
    std::vector<SDependency> many(201, SDependency{"b.pod", 1, 0});
    writeFile("a.pod", tagged("a", 1000, many));
    writeFile("b.pod", tagged("b"));
    writeFile("pod.ini", "2\na.pod\nb.pod\n");
    EXPECT_EXIT(mPods.readPodIni(), testing::ExitedWithCode(1),
                "Too many POD dependency ordering rules");
}

TEST_F(PodDeathTest, PodIniFaults) {
    writeFile("a.pod", tagged("a"));
    // Each row is a whole pod.ini with the message it must end in. A path of 255 characters passes
    // the length check and fails only at the mount, while 256 is refused for its length. The row
    // with a zero byte gives its length of 8, because a string built from the bare literal would
    // end at that byte.
    struct SCase {
        std::string ini;
        const char* message;
    } cases[] = {
        {"2\na.pod\nmissing.pod\n", "Can't mount missing\\.pod"},
        {"3\na.pod\na.pod\n", "pod\\.ini names 3 archives but lists 2"},
        {"", "Bad archive count in pod\\.ini"},
        {"two\na.pod\n", "Bad archive count in pod\\.ini"},
        {"-1\n", "Bad archive count in pod\\.ini"},
        {"99999999999\na.pod\n", "Bad archive count in pod\\.ini"},
        {"1\n" + std::string(256, 'p') + "\n",
         "Archive path longer than 255 characters in pod\\.ini"},
        {"1\n" + std::string(255, 'p') + "\n", "Can't mount p{255}\n"},
        {std::string("1\na.p\0d\n", 8), "Bad archive path in pod\\.ini"},
        {"1\nbroken.pod\n", "Can't mount broken\\.pod"},
    };
    // The file starts with the letters POD2 but is only 12 bytes long, so the mount has to fail on
    // its contents and not on a missing file.
    writeFile("broken.pod", "POD2 damaged");
    for (const SCase& c : cases) {
        writeFile("pod.ini", c.ini);
        EXPECT_EXIT(mPods.readPodIni(), testing::ExitedWithCode(1), c.message) << c.ini;
    }
}

TEST_F(PodTest, PodIniWithCountZeroMountsNothing) {
    writeFile("a.pod", tagged("a"));
    // A count of 0 is a valid list, so the fallback to every archive in the folder must not set in
    // and a.pod stays unmounted.
    mountFromIni("0\n");
    EXPECT_EQ(mPods.getCount(), 0);
}

TEST_F(PodDeathTest, HundredAndFirstMountStops) {
    writeFile("a.pod", tagged("a"));
    std::string ini = "101\n";
    // One file listed again and again counts as a mount each time, so a single archive is enough
    // to reach the limit.
    for (int i = 0; i < 101; ++i) ini += "a.pod\n";
    writeFile("pod.ini", ini);
    EXPECT_EXIT(mPods.readPodIni(), testing::ExitedWithCode(1), "Too many \\.POD files at once!");
}

TEST_F(PodTest, HundredMountsAreFine) {
    writeFile("a.pod", tagged("a"));
    std::string ini = "100\n";
    for (int i = 0; i < 100; ++i) ini += "a.pod\n";
    mountFromIni(ini);
    // With the test above this places the limit exactly: 100 mounts are accepted and the next one
    // stops.
    EXPECT_EQ(mPods.getCount(), 100);
}

TEST_F(PodDeathTest, InitAndDismountPodFaults) {
    EXPECT_EXIT(CPod::init(nullptr), testing::ExitedWithCode(1), "CPod::init - No \\.POD to init!");
    // On an empty table index 0 is already out of range.
    EXPECT_EXIT(mPods.dismountPod(0), testing::ExitedWithCode(1),
                "CPod::dismountPod - invalid index");
}

TEST_F(PodTest, InitBuildsTheListOnlyWhenNothingIsMounted) {
    writeFile("a.pod", tagged("a"));
    writeFile("b.pod", tagged("b"));
    // With b.pod mounted by hand, init must leave the list alone; after dismountAll the same call
    // finds no pod.ini and takes both archives from the folder.
    mPods.mountPod("b.pod");
    CPod::init(&mPods);
    EXPECT_EQ(order(mPods), "b");
    mPods.dismountAll();
    CPod::init(&mPods);
    EXPECT_EQ(order(mPods), "a b");
}

TEST_F(PodTest, ArchiveHookAnswersBeforeTheDisk) {
    writeFile("art/door.raw", "loose file on the disk");
    writeFile("p.pod", tagged("p", 1000, {}, {{"ART\\DOOR.RAW", "member", 5}}));
    // The hooks are shared by the whole process, so the test starts from a known list and resets
    // it again at its end.
    resetFileInfoHooksForTest();
    // The order of these two calls is what the test is about: the archive hook is added first and
    // is to answer before the disk.
    addGetFileInfoHook(podFileInfoHook);
    addGetFileInfoHook(getDiskFileInfo);
    // The hook is handed no table, so the archive is mounted through gPod, whose mounts its
    // answers follow.
    gPod->mountPod("p.pod");
    // The sizes tell the two sources apart: "member" has 6 bytes and the loose file 22, which show
    // up once the archive is dismounted.
    EXPECT_EQ(getFileSize("art", "door.raw"), 6);
    EXPECT_EQ(getFileSize("ART", "DOOR.RAW"), 6);
    gPod->dismountAll();
    EXPECT_EQ(getFileSize("art", "door.raw"), 22);
    resetFileInfoHooksForTest();
}

TEST_F(PodTest, FindInPodsAndDismountFile) {
    writeFile("a.pod", tagged("a", 1000, {}, {{"ART\\X.RAW", "1", 0}}));
    writeFile("b.pod", tagged("b", 1000, {}, {{"ART\\Y.RAW", "2", 0}}));
    // The third line names the first file again in another case, giving two mounts of one file for
    // dismountFile to remove together.
    mountFromIni("3\na.pod\nb.pod\nA.pod\n");
    int32_t member = -1;
    CPodFile* pod = mPods.findInPods("art", "y.raw", &member);
    ASSERT_NE(pod, nullptr);
    EXPECT_EQ(baseOf(pod), "b");
    // The member number is an index into the directory of the returned archive and means nothing
    // for another one.
    EXPECT_STREQ(pod->directory[member].name, "ART\\Y.RAW");
    EXPECT_EQ(mPods.findInPods("art", "z.raw", &member), nullptr);

    mPods.dismountFile("nothere.pod");   // not on the disk: nothing
    EXPECT_EQ(mPods.getCount(), 3);
    mPods.dismountFile("A.POD");         // every archive of that file
    EXPECT_EQ(order(mPods), "b");
}

TEST_F(PodTest, SearchesReportEachArchivesMatchesInNameOrder) {
    // ZED is listed before B so that the sorted result differs from the order given here. B.ACT
    // and the member under DATA each miss one half of the pattern.
    writeFile("a.pod", tagged("a", 1000, {}, {{"ART\\ZED.RAW", "1", 0}, {"ART\\B.RAW", "22", 0},
                                              {"ART\\B.ACT", "3", 0}, {"DATA\\B.RAW", "4", 0}}));
    writeFile("b.pod", tagged("b", 1000, {}, {{"ART\\B.RAW", "55555", 0}}));
    mountFromIni("2\na.pod\nb.pod\n");
    SPodSearch search;
    std::vector<std::string> found;
    for (int more = mPods.findFirst("art\\*.raw", &search); more; more = mPods.findNext(&search))
        found.push_back(std::string(search.info.name) + ":" + std::to_string(search.info.size));
    // Archives are walked one after the other and nothing is merged, so the ART\B.RAW of b is
    // reported although a holds the same name.
    EXPECT_EQ(found, (std::vector<std::string>{"ART\\B.RAW:2", "ART\\ZED.RAW:1",
                                               "ART\\B.RAW:5"}));
    // A search that has run out, or that never matched, leaves an empty name behind.
    EXPECT_EQ(search.info.name[0], 0);
    EXPECT_EQ(mPods.findFirst("nothing*", &search), 0);
    EXPECT_EQ(search.info.name[0], 0);
}

TEST_F(PodTest, ListFilesByExtension) {
    writeFile("a.pod", tagged("a", 1000, {}, {{"ART\\B.RAW", "1", 0}, {"ART\\C.RAW", "1", 0},
                                              {"ART\\lower.raw", "1", 0},
                                              {"ART\\A_LONG_NAME.RAW", "1", 0}}));
    writeFile("b.pod", tagged("b", 1000, {}, {{"ART\\B.RAW", "1", 0}, {"ART\\D.RAW", "1", 0}}));
    mountFromIni("2\na.pod\nb.pod\n");
    // Eight slots of 10 bytes, each with room for 9 characters and the terminator; ART\B.RAW fits
    // exactly.
    char names[8][10];
    int n = mPods.listFilesByExtension(".raw", &names[0][0], 8, 10);
    // Unlike findFirst and findNext, this list is merged across the archives, sorted, and holds a
    // name once.
    ASSERT_EQ(n, 4);   // lower.raw does not end with ".RAW"; b's B.RAW is a's
    EXPECT_STREQ(names[0], "ART\\A_LON");   // cut to entrySize - 1 characters
    EXPECT_STREQ(names[1], "ART\\B.RAW");
    EXPECT_STREQ(names[2], "ART\\C.RAW");
    EXPECT_STREQ(names[3], "ART\\D.RAW");
    // With room for two entries only, the count returned is 2 and not the four that match.
    EXPECT_EQ(mPods.listFilesByExtension(".RAW", &names[0][0], 2, 10), 2);
}

TEST_F(PodTest, RemountReadsTheArchivesAgainInPlace) {
    writeFile("a.pod", tagged("a", 700));
    writeFile("b.pod", tagged("b", 800));
    mountFromIni("2\nb.pod\na.pod\n");
    // The new priority of 900 would put a behind b, at 800, if the order were worked out again,
    // and the longer tag shows that the contents were read again.
    writeFile("a.pod", tagged("changed", 900));
    mPods.remountPod();
    EXPECT_EQ(order(mPods), "a b");   // order kept, though a's priority changed
    SFileInfo info{};
    joinPath(info.name, nullptr, "ID.TXT");
    ASSERT_EQ(mPods.findFile(&info), 1);
    EXPECT_EQ(info.size, 7);
}

// The dismount tool rewrites pod.ini; the mount table reads the result.
TEST_F(PodTest, ReadsAPodIniRewrittenByDismount) {
    writeFile("a.pod", tagged("a"));
    writeFile("b.pod", tagged("b"));
    writeFile("sub/c.pod", tagged("c"));
    writeFile("pod.ini", "3\r\na.pod\r\nB.POD\r\nsub/c.pod\r\n");
    testhome::SChildOptions options;
    options.without = {"projmain", "project"};
    // The tool gets no path to pod.ini, so it is started in the folder where the file lies.
    options.workingFolder = testhome::programFolder();
    const testhome::SChildRun run =
        testhome::CChildProcess(options, {GRIM_TEST_DISMOUNT, "b"}).finish();
    // A failed run ends the test here, before a pod.ini that was not rewritten is compared.
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "b.pod dismounted in pod.ini\n");
    // The argument "b" removed the line B.POD, the count fell to 2 and the CRLF line ends became
    // plain ones.
    EXPECT_EQ(testhome::readFile("pod.ini"), "2\na.pod\nsub/c.pod\n");
    mPods.readPodIni();
    EXPECT_EQ(order(mPods), "a c");
}

// The member indexes answer exactly as a search of each archive's sorted directory in list
// order would: for every member name of several overlapping archives of every variant (names
// equal under the folding within one archive included), in several spellings, and for names
// no archive holds; again after the list changed in each way it can.
TEST_F(PodTest, IndexedLookupsAgreeWithTheSearchInListOrder) {
    // Makes numbered members with sizes from 0 to 6 bytes and the number as time. The ranges used
    // below overlap: T556, for instance, is in a, b and c.
    auto members = [](const char* format, int from, int to, int step = 1) {
        std::vector<SMember> out;
        for (int i = from; i < to; i += step) {
            char name[32];
            std::snprintf(name, sizeof name, format, i);
            out.push_back({name, std::string(size_t(i % 7), 'x'), i});
        }
        return out;
    };
    std::vector<SMember> a = members("ART\\T%03d.RAW", 0, 600);
    a.push_back({"art\\t005.raw", "lower", 1});   // three members equal under the folding
    a.push_back({"Art\\T005.Raw", "mixed case", 2});
    std::vector<SMember> b = members("art\\t%03d.raw", 300, 900, 2);
    b.push_back({"MODELS\\SHIP.BIN", "ship", 3});
    b.push_back({"models\\ship.bin", "ship again", 4});
    writeFile("a.pod", podwriter::buildPod2(a));
    writeFile("b.pod", podwriter::buildPod3(b, 1000, {}));
    writeFile("c.pod", podwriter::buildPod1(members("Art\\t%03d.rAW", 550, 700, 3)));
    writeFile("d.epd", podwriter::buildEpd(members("MODELS\\M%d.BIN", 0, 50)));

    // Near misses: no name, a folder alone, a number past the end, a digit too many, a letter too
    // few, a byte outside ASCII and one past the last model.
    std::vector<std::string> queries = {"", "ART", "ART\\", "ART\\T999.RAW", "ART\\T0050.RAW",
                                        "ART\\T005.RA", "\xC4RT\\T005.RAW", "MODELS\\M50.BIN"};
    for (const auto* list : {&a, &b}) {
        for (const SMember& m : *list) {
            std::string lower = m.name, upper = m.name;
            // The cast is needed because tolower and toupper are undefined for negative character
            // values.
            for (char& c : lower) c = char(std::tolower((unsigned char)c));
            for (char& c : upper) c = char(std::toupper((unsigned char)c));
            queries.insert(queries.end(), {m.name, lower, upper, m.name + "X"});
        }
    }
    // The members of d.epd are in neither list above, so they are added here, in lower case only.
    for (int i = 0; i < 50; ++i) queries.push_back("models\\m" + std::to_string(i) + ".bin");

    // Works out the expected answer by searching the archives one by one, then compares findInPods
    // and findFile with it. A failed ASSERT leaves only this lambda, so the later stages still
    // run.
    auto expectAgreement = [&](const char* stage) {
        SCOPED_TRACE(stage);
        int hits = 0;
        for (const std::string& q : queries) {
            int32_t wantPod = -1, wantMember = -1;
            // The loop ends at the first archive that has the name, which is the rule the indexes
            // must reproduce.
            for (int32_t p = 0; p < mPods.getCount() && wantPod < 0; ++p) {
                wantMember = mPods.getPod(p)->searchMember(q.c_str());
                if (wantMember >= 0) wantPod = p;
            }
            int32_t member = -1;
            const CPodFile* pod = mPods.findInPods(nullptr, q.c_str(), &member);
            ASSERT_EQ(pod, wantPod < 0 ? nullptr : mPods.getPod(wantPod)) << q;
            SFileInfo info{};
            copyString(info.name, sizeof info.name, q.c_str());
            ASSERT_EQ(mPods.findFile(&info), wantPod < 0 ? 0 : 1) << q;
            if (wantPod < 0) continue;
            ++hits;
            ASSERT_EQ(member, wantMember) << q;
            // Every mounted archive is compared here, not just the one that answered, so a bad
            // index further down the list shows as well.
            for (int32_t p = 0; p < mPods.getCount(); ++p)
                ASSERT_EQ(mPods.getPod(p)->findMember(q.c_str()),
                          mPods.getPod(p)->searchMember(q.c_str()))
                    << q;
            EXPECT_EQ(info.offset, pod->directory[member].offset) << q;
            EXPECT_STREQ(info.containerPath, pod->path) << q;
        }
        // Guards against a stage that agrees only because nothing was found: there must be hits as
        // long as anything is mounted, and none on an empty table.
        EXPECT_EQ(hits > 0, mPods.getCount() > 0);
    };
    // From here on each stage changes the list by another route. An index not brought up to date
    // would name a wrong archive or member, or one that is gone.
    for (const char* file : {"b.pod", "a.pod", "d.epd", "c.pod"}) mPods.mountPod(file);
    expectAgreement("mounted");
    mPods.dismountPod(1);
    expectAgreement("a dismounted");
    mPods.mountPod("a.pod");
    expectAgreement("a mounted again last");
    mPods.getPod(0)->openPodFile("c.pod");   // reopened in place on another file
    expectAgreement("the first reopened on another archive");
    mPods.remountPod();
    expectAgreement("remounted");
    // Closed but not dismounted: its names must no longer be found, while those of the others
    // still are.
    mPods.getPod(3)->close();
    expectAgreement("the last closed in place");
    mPods.dismountAll();
    expectAgreement("nothing mounted");
}

// Names equal under the folding hash alike, whatever their length and bytes.
TEST(PodNameHash, EqualUnderTheFoldingHashAlike) {
    uint32_t state = 5;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    int collisions = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string name(size_t(round % 41), '\0');
        // The range is 1 to 255, as a zero byte would end the name early. Lengths run from 0 to
        // 40.
        for (char& c : name) c = char(1 + next() % 255);
        std::string flipped = name;
        // Switches the case of ASCII letters at random, for example 0x41 to 0x61, and leaves all
        // other bytes as they are.
        for (char& c : flipped)
            if (std::isalpha((unsigned char)c) && (unsigned char)c < 128 && (next() & 1))
                c = char(c ^ 0x20);
        // Confirms that the two spellings really are equal under the folding before their hashes
        // are compared.
        ASSERT_EQ(equalFolded(name.c_str(), flipped.c_str()), true);
        ASSERT_EQ(podNameHash(name.c_str()), podNameHash(flipped.c_str())) << name;
        // One more letter makes a different name. A hash may still collide, so up to two matches
        // in 2000 rounds are allowed.
        std::string other = name + char('a' + round % 26);
        collisions += podNameHash(other.c_str()) == podNameHash(name.c_str());
    }
    EXPECT_EQ(podNameHash("\xC4"), podNameHash("\xC4"));
    EXPECT_LT(collisions, 3);
}

TEST_F(PodDeathTest, RemountOfAVanishedArchiveStops) {
    writeFile("a.pod", tagged("a"));
    // Mounting, removal and remount all happen in the child process, so the table of this process
    // never holds the vanished archive.
    EXPECT_EXIT(
        {
            mPods.mountPod("a.pod");
            fs::remove(testhome::hostFile("a.pod"));
            mPods.remountPod();
        },
        testing::ExitedWithCode(1), "Can't re-mount .*a\\.pod");
}

} // namespace
