// dismount_test.cpp - the dismount console tool: the built program run on a table of folders
// (switches, finding pod.ini, removals, the rewrite, the list, damaged lists), a replay of
// damaged and random pod.ini files, and failed rewrites in-process.
#include "tools/dismount.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "foundation/podini.h"
#include "tests/support/testhome.h"
#include "tests/support/textdamage.h"

namespace {

namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;

// Compared byte for byte with the whole output, so any change to the wording or line breaks of the
// help screen must be made here too.
const std::string USAGE =
    "Usage: DISMOUNT [/switches] [podfile1] [podfile2] ...\n\nValid switches:\n"
    "  /?  Show this help screen\n  /l  List pods mounted\n  /v  Verbose output\n"
    "DISMOUNT with no options will show currently mounted pods.\n";
// The pod.ini form the table builds on: a count line, then one archive path a line, with the count
// equal to the number of paths.
const std::string TWO = "2\nlevels.pod\nsfx.pod\n";
const std::string TWO_LISTED = "2 pods mounted in pod.ini:\nlevels.pod\nsfx.pod\n";
// Joined from TWO_LISTED when the program starts. Constants in one source file are initialised
// from top to bottom, so this line has to stay below TWO_LISTED or it would read a string not yet
// built. The middle line appears because no archive was named, and so none was removed.
const std::string VERBOSE_LIST = "Reading pod.ini...\nNo pods were dismounted.\n" + TWO_LISTED;

// The program form of a host path: "/tmp/x" is "\tmp\x".
std::string programForm(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// Replaces from left to right. The text to find must not be empty: an empty match is found at
// every position and the loop would never end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that itself contains the
    // searched text is not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A fresh temporary folder with the files laid out, the current folder of the run one level
// inside it.
struct SLayout {
    testhome::CTempFolder folder;
    explicit SLayout(const Files& files, const std::string& runIn = "run") {
        // Made even when no file is laid in it, since the run needs an existing current folder.
        // The case "no pod.ini" puts its only file in "other" and still starts in "run".
        fs::create_directories(folder.file(runIn));
        for (const auto& [path, text] : files) testhome::writeFile(folder.file(path), text);
    }
};

// Runs the built dismount in folder/runIn; projmain and project are left out unless env sets
// them.
testhome::SChildRun runBuilt(const std::string& folder, const std::string& runIn,
                             const std::vector<std::string>& args, const testhome::Env& env = {}) {
    testhome::SChildOptions options;
    options.env = env;
    // Values inherited from the shell would give the search further folders to look in, and a case
    // such as "no pod.ini" would then depend on the machine it runs on.
    options.without = {"projmain", "project"};
    options.workingFolder = folder + "/" + runIn;
    // The program's own path goes first, as in any argv, and the switches and names of the case
    // follow in their given order, which the expected messages depend on.
    std::vector<std::string> argv = {GRIM_TEST_DISMOUNT};
    argv.insert(argv.end(), args.begin(), args.end());
    return testhome::CChildProcess(options, argv).finish();
}

// One row of the table. The fields with defaults stand last so that most rows can leave them out;
// a row that sets projectVariables has to spell out after and runIn as well.
struct SCase {
    const char* name;
    Files files; // laid out in the temporary folder
    std::vector<std::string> args;
    std::string out; // "<TMP>": the temporary folder in program form
    // 0 once an archive was removed, or when the list or the help was shown; 1 when none of the
    // named archives was mounted and no list was asked for, or when pod.ini is missing or damaged.
    // So "music" alone gives 1, but with /l it gives 0.
    int exitCode;
    // Paths are matched as plain strings against those in files, so they must be spelled the same,
    // including case.
    Files after = {}; // files expected to change; every other stays as laid out
    std::string runIn = "run";
    bool projectVariables = false; // projmain = the temporary folder, project = "Proj/"
};

std::vector<SCase> cases() {
    const Files two = {{"run/pod.ini", TWO}};
    // With ".pod" this makes 259 characters, the longest entry that the table shows accepted; with
    // ".pods" it makes 260, which is refused as too long.
    const std::string longName(255, 'p');
    return {
        {"usage", two, {"/?"}, USAGE, 0},
        {"usage wherever it stands", two, {"levels", "/?"}, USAGE, 0},
        {"usage inside a group", {}, {"-lV?"}, USAGE, 0},
        {"no argument lists", two, {}, TWO_LISTED, 0},
        {"switch group /lv", two, {"/lv"}, VERBOSE_LIST, 0},
        {"switch groups -L -V", two, {"-L", "-V"}, VERBOSE_LIST, 0},
        {"named twice",
         two,
         {"levels", "levels"},
         "levels.pod dismounted in pod.ini\nlevels.pod not mounted, not dismounting it.\n",
         0,
         {{"run/pod.ini", "1\nsfx.pod\n"}}},
        {"not mounted", two, {"music"}, "music.pod not mounted, not dismounting it.\n", 1},
        {"not mounted with the list",
         two,
         {"/l", "music"},
         "music.pod not mounted, not dismounting it.\n" + TWO_LISTED,
         0},
        {"/x is an archive", two, {"/x"}, "\\x.pod not mounted, not dismounting it.\n", 1},
        {"-x is an archive", two, {"-x"}, "-x.pod not mounted, not dismounting it.\n", 1},
        {"a / path is an archive",
         two,
         {"/data/lev"},
         "\\data\\lev.pod not mounted, not dismounting it.\n",
         1},
        {"doubled separators count as one",
         two,
         {"\\\\data//lev"},
         "\\data\\lev.pod not mounted, not dismounting it.\n",
         1},
        {"pod.ini's folder and case ignored",
         {{"test/pod.ini", "3\nlevels.pod\n..\\test\\LEVELS.POD\nsfx.pod\n"}},
         {"LEVELS"},
         "..\\test\\LEVELS.pod dismounted in ..\\test\\pod.ini\n",
         0,
         {{"test/pod.ini", "2\n..\\test\\LEVELS.POD\nsfx.pod\n"}},
         "x"},
        {"a / argument names a folder",
         {{"run/pod.ini", "1\nsub\\lev.pod\n"}},
         {"sub/lev"},
         "sub\\lev.pod dismounted in pod.ini\n",
         0,
         {{"run/pod.ini", "0\n"}}},
        {"a / entry compares as a backslash and is kept as stored",
         {{"run/pod.ini", "3\nsub/a.pod\nsub/b.pod\nc.pod\n"}},
         {"sub\\b"},
         "sub\\b.pod dismounted in pod.ini\n",
         0,
         {{"run/pod.ini", "2\nsub/a.pod\nc.pod\n"}}},
        {"only the first of equal entries",
         {{"run/pod.ini", "3\na.pod\nA.POD\nb.pod\n"}},
         {"a"},
         "a.pod dismounted in pod.ini\n",
         0,
         {{"run/pod.ini", "2\nA.POD\nb.pod\n"}}},
        {"verbose, one removed",
         two,
         {"/v", "levels"},
         "Reading pod.ini...\nlevels.pod dismounted in pod.ini\n"
         "Writing new pod.ini with 1 pods now mounted...OK!\n1 pod dismounted OK.\n",
         0,
         {{"run/pod.ini", "1\nsfx.pod\n"}}},
        {"verbose, two removed and listed",
         two,
         {"sfx.pod", "-vl", "LEVELS.pod"},
         "Reading pod.ini...\nsfx.pod dismounted in pod.ini\nLEVELS.pod dismounted in pod.ini\n"
         "Writing new pod.ini with 0 pods now mounted...OK!\n2 pods dismounted OK.\n"
         "0 pods mounted in pod.ini:\n",
         0,
         {{"run/pod.ini", "0\n"}}},
        {"verbose, none removed",
         two,
         {"/V", "music"},
         "Reading pod.ini...\nmusic.pod not mounted, not dismounting it.\n"
         "No pods were dismounted.\n",
         1},
        {"CRLF lines",
         {{"run/pod.ini", "2\r\nlevels.pod\r\nsfx.pod\r\n"}},
         {"levels"},
         "levels.pod dismounted in pod.ini\n",
         0,
         {{"run/pod.ini", "1\nsfx.pod\n"}}},
        {"an entry of 259 characters",
         {{"run/pod.ini", "2\n" + longName + ".pod\nb.pod\n"}},
         {longName},
         longName + ".pod dismounted in pod.ini\n",
         0,
         {{"run/pod.ini", "1\nb.pod\n"}}},
        {"no pod.ini", {{"other/pod.ini", TWO}}, {}, "Can't find pod.ini file!\n", 1},
        {"..\\test before test",
         {{"test/pod.ini", "1\nouter.pod\n"}, {"run/test/pod.ini", "1\ninner.pod\n"}},
         {},
         "1 pods mounted in ..\\test\\pod.ini:\nouter.pod\n",
         0},
        {"pod\\pod.ini",
         {{"run/pod/pod.ini", "1\na.pod\n"}},
         {"a"},
         "pod\\a.pod dismounted in pod\\pod.ini\n",
         0,
         {{"run/pod/pod.ini", "0\n"}}},
        {"projmain and project, test folder, case ignored",
         {{"proj/Test/POD.INI", "2\na.pod\nb.pod\n"}},
         {"/v", "b"},
         "Reading \\<TMP>\\Proj\\test\\pod.ini...\n"
         "\\<TMP>\\Proj\\test\\b.pod dismounted in \\<TMP>\\Proj\\test\\pod.ini\n"
         "Writing new \\<TMP>\\Proj\\test\\pod.ini with 1 pods now mounted...OK!\n"
         "1 pod dismounted OK.\n",
         0,
         {{"proj/Test/POD.INI", "1\na.pod\n"}},
         "run",
         true},
        {"projmain and project, pod folder",
         {{"proj/pod/pod.ini", "1\na.pod\n"}},
         {},
         "1 pods mounted in \\<TMP>\\Proj\\pod\\pod.ini:\na.pod\n",
         0,
         {},
         "run",
         true},
        {"a relative candidate before projmain",
         {{"proj/test/pod.ini", "1\nfar.pod\n"}, {"run/pod.ini", "1\nnear.pod\n"}},
         {},
         "1 pods mounted in pod.ini:\nnear.pod\n",
         0,
         {},
         "run",
         true},
        {"too many pods",
         {{"run/pod.ini", "101\n" + replaceAll(std::string(101, '#'), "#", "a.pod\n")}},
         {"a"},
         "Too many pods!\n",
         1},
        {"count missing",
         {{"run/pod.ini", ""}},
         {"a"},
         "pod.ini: the file holds no archive count\n",
         1},
        {"count not a number",
         {{"run/pod.ini", "two\na.pod\n"}},
         {"a"},
         "pod.ini: the archive count \"two\" is not a number of at most 9 digits\n",
         1},
        {"count negative",
         {{"run/pod.ini", "-2\na.pod\n"}},
         {"a"},
         "pod.ini: the archive count -2 is negative\n",
         1},
        {"count larger than the entries",
         {{"run/pod.ini", "3\na.pod\nb.pod\n"}},
         {"a"},
         "pod.ini: the file ends after 2 of the 3 archive paths\n",
         1},
        {"an entry of 300 characters",
         {{"run/pod.ini", "2\na.pod\n" + std::string(300, 'q') + "\n"}},
         {"a"},
         "pod.ini: archive path 2 is too long\n",
         1},
        {"an entry of 260 characters",
         {{"run/pod.ini", "1\n" + longName + ".pods\n"}},
         {"a"},
         "pod.ini: archive path 1 is too long\n",
         1},
        {"an entry holding a NUL byte",
         {{"run/pod.ini", std::string("2\na.pod\nb\0c.pod\n", 16)}},
         {"a"},
         "pod.ini: archive path 2 holds a NUL byte\n",
         1},
        {"a damaged list found through ..\\test",
         {{"test/pod.ini", "x\n"}},
         {"a"},
         "..\\test\\pod.ini: the archive count \"x\" is not a number of at most 9 digits\n",
         1},
    };
}

TEST(Dismount, BuiltProgramOnATableOfFolders) {
    // Each row gets a fresh folder, so a list rewritten by one row can't reach the next, and the
    // trace names the row in any failure.
    for (const SCase& c : cases()) {
        SCOPED_TRACE(c.name);
        SLayout layout(c.files, c.runIn);
        const std::string tmp = layout.folder.path();
        testhome::Env env;
        // "Proj/" differs in case from the "proj" folder on disk, so these rows also check that
        // the folders are found whatever their case, while the messages keep the spelling of the
        // variable.
        if (c.projectVariables) env = {{"projmain", tmp}, {"project", "Proj/"}};
        const testhome::SChildRun run = runBuilt(tmp, c.runIn, c.args, env);
        // The expected texts write that backslash themselves: "/tmp/x" becomes "tmp\x" here, and
        // "\<TMP>\Proj" then reads "\tmp\x\Proj".
        const std::string tmpForm = programForm(tmp).substr(1); // without the leading "\"
        EXPECT_EQ(run.out, replaceAll(c.out, "<TMP>", tmpForm));
        EXPECT_EQ(run.exitCode, c.exitCode);
        // Refusals and damaged lists are reported on standard output too, so the error stream
        // stays empty in failing rows as well.
        EXPECT_EQ(run.err, "");
        for (const auto& [path, text] : c.files) {
            // Starts from the text as laid out, so a file without an entry in after must come back
            // byte for byte, even when the tool refused it.
            std::string expected = text;
            for (const auto& [changed, now] : c.after)
                if (changed == path) expected = now;
            EXPECT_EQ(testhome::readFile(layout.folder.file(path)), expected) << path;
            EXPECT_FALSE(testhome::exists(layout.folder.file(path) + ".tmp")) << path;
        }
    }
}

// Damaged copies of a good list and random bytes: the program ends with 0 or 1, cleanly, and
// pod.ini changes only when the named archive was removed.
TEST(Dismount, DamagedAndRandomListsRunCleanly) {
    // levels.pod stands in the list twice, differing only in case. When damage spoils one of the
    // two entries, the other can still match the argument "levels".
    const std::string good = "4\nlevels.pod\nsfx.pod\nsub\\x.pod\nLEVELS.POD\n";
    const char alphabet[] = {'0', '1',  '9', '-', '+', ' ', '\n', '\r',       '\t',      '\0',
                             'x', '\\', '/', '.', ':', 'l', 'L',  char(0xFF), char(0x80)};
    // The alphabet holds a NUL byte, so its length is passed along with it; read as a C string it
    // would end at that byte.
    const textdamage::SDamage damage = {{alphabet, sizeof alphabet}, 4, 4, 300, 'q', true};
    std::vector<std::string> inputs = textdamage::damagedCopies(good, damage, 60, 20260601);
    // A fixed seed makes the random inputs the same in every run, so the input number in a failure
    // message can be looked up again.
    std::mt19937 rng(17);
    for (int i = 0; i < 20; ++i) {
        std::string bytes(rng() % 700, '\0');
        for (char& b : bytes) b = char(rng() % 256);
        // Every second input starts with a count from 0 to 119. Purely random bytes would seldom
        // get past the check of the count, and the reading of the entries would hardly be reached.
        if (i % 2) bytes.insert(0, std::to_string(rng() % 120) + "\n");
        inputs.push_back(bytes);
    }
    int removed = 0, refused = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        SLayout layout({{"run/pod.ini", inputs[i]}});
        const testhome::SChildRun run = runBuilt(layout.folder.path(), "run", {"levels", "/v"});
        const std::string after = testhome::readFile(layout.folder.file("run/pod.ini"));
        // Stops the test at the first run that ends in another way, while the checks below only
        // record a failure and go on.
        ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << "input " << i << ": " << run.err;
        EXPECT_EQ(run.err, "") << "input " << i;
        // The message must fill a line from its start, either as the first line or after a
        // newline. A bare search would also accept a longer path that ends in levels.pod.
        const bool dismounted =
            run.out.find("levels.pod dismounted in pod.ini\n") == 0 ||
            run.out.find("\nlevels.pod dismounted in pod.ini\n") != std::string::npos;
        if (dismounted) {
            ++removed;
            EXPECT_EQ(run.exitCode, 0) << "input " << i;
            EXPECT_NE(after, inputs[i]) << "input " << i;
            // The rewrite is the count and one entry a line.
            size_t lines = 0;
            for (char ch : after) lines += ch == '\n';
            // For the undamaged list the rewrite is "3" and three entries: 4 newlines, less the
            // count's own, give 3, which equals the first line. An empty file fails too, because
            // lines - 1 wraps to a huge number while substr yields an empty string.
            EXPECT_EQ(std::to_string(lines - 1) + "\n", after.substr(0, after.find('\n') + 1))
                << "input " << i;
        } else {
            ++refused;
            EXPECT_EQ(after, inputs[i]) << "input " << i;
        }
    }
    // The corpus reaches both outcomes.
    EXPECT_GT(removed, 5);
    // Without these two bounds, a tool that refused everything, or inputs that never damaged
    // anything, would still pass the loop above.
    EXPECT_GT(refused, 5);
}

// A rewrite that fails (the writer's failure hook, or a read-only pod.ini: the version
// control's "not checked out" mark, which holds whoever runs the tool) is reported and leaves the
// old pod.ini whole, byte for byte, mode and owner.
TEST(Dismount, AFailedRewriteKeepsTheOldList) {
    struct SFailure {
        const char* name;
        std::vector<const char*> argv;
        // True makes the writer fail through its hook; false leaves the hook off and takes the
        // write permission from pod.ini instead.
        bool hook;
        std::string out;
    };
    // The failure text brings its own leading newline. In verbose mode that ends the open "Writing
    // new..." line; otherwise it shows as an empty line. The /l row prints no list after the
    // failure.
    const std::vector<SFailure> failures = {
        {"hook",
         {"dismount", "levels"},
         true,
         "levels.pod dismounted in pod.ini\n\nCan't re-write pod.ini\n"},
        {"hook, verbose",
         {"dismount", "/v", "levels", "sfx"},
         true,
         "Reading pod.ini...\nlevels.pod dismounted in pod.ini\nsfx.pod dismounted in pod.ini\n"
         "Writing new pod.ini with 0 pods now mounted...\nCan't re-write pod.ini\n"},
        {"read-only pod.ini",
         {"dismount", "/l", "sfx"},
         false,
         "sfx.pod dismounted in pod.ini\n\nCan't re-write pod.ini\n"},
    };
    for (const SFailure& f : failures) {
        SCOPED_TRACE(f.name);
        SLayout layout({{"run/pod.ini", TWO}});
        const std::string run = layout.folder.file("run");
        const std::string list = run + "/pod.ini";
        if (!f.hook) {
            ASSERT_EQ(chmod(list.c_str(), 0444), 0);
        }
        // Taken after the chmod, so that the read-only mode is what the tool has to preserve.
        struct stat before;
        ASSERT_EQ(stat(list.c_str(), &before), 0);
        // Runs in a forked child, so the changed current folder and the hook end with it and don't
        // carry over into the next row.
        const testhome::SChildRun result = testhome::runForked([&] {
            fs::current_path(run);
            setPodIniWriteFailure(f.hook);
            return runDismount(int(f.argv.size()), f.argv.data(), stdout);
        });
        EXPECT_EQ(result.out, f.out);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(testhome::readFile(list), TWO);
        struct stat after;
        ASSERT_EQ(stat(list.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        // The same inode shows that the old file itself is still there, not a copy with equal
        // contents put in its place.
        EXPECT_EQ(after.st_ino, before.st_ino);
        // pod.ini is the only entry left in the folder, so the failed rewrite left no temporary
        // file behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(run), {}), 1);
    }
}

// A file or folder where the temporary file would go is stepped over, never replaced.
TEST(Dismount, ATemporaryNameInUseIsSteppedOver) {
    // The first temporary name is taken by a file and, below, the second by a folder, so the
    // writer has to pass over both before it can write.
    SLayout layout({{"run/pod.ini", TWO}, {"run/pod.ini.tmp", "keep"}});
    const std::string run = layout.folder.file("run");
    // The inner folder makes this one non-empty and gives the test something to find again
    // afterwards.
    fs::create_directories(run + "/pod.ini.1.tmp/keep");
    const char* argv[] = {"dismount", "sfx"};
    const testhome::SChildRun result = testhome::runForked([&] {
        fs::current_path(run);
        return runDismount(2, argv, stdout);
    });
    EXPECT_EQ(result.exitCode, 0) << result.out;
    EXPECT_EQ(testhome::readFile(run + "/pod.ini.tmp"), "keep");
    EXPECT_TRUE(fs::is_directory(run + "/pod.ini.1.tmp/keep"));
    // The two obstacles and pod.ini: the temporary file that was really used must be gone after
    // the rewrite.
    EXPECT_EQ(std::distance(fs::directory_iterator(run), {}), 3);
    // The count fell from 2 to 1, which shows that the rewrite took place and the run didn't just
    // leave everything alone.
    EXPECT_EQ(testhome::readFile(run + "/pod.ini").substr(0, 2), "1\n");
}

} // namespace
