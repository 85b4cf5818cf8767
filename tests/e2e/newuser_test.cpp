// newuser_test.cpp - what a new user meets in the editors, each row a run of grimedit headless
// on a fresh copy of the sample folder through the menus (Ctrl+D, Enter for the pod.ini
// question, then the menu keys), ending with exit code 0 when the script quits: unsaved work is
// asked about on Escape and when the window is closed (the set editor with a light added, the
// keyframed model editor with a model edited), the toolkit's font comes back after the
// light editor, Escape from the debug/editor menu shows the loading picture again and the next
// Escape ends the program, a long box text is wrapped inside the screen, the sound file check
// says when there is nothing to check, a response file that cannot be opened is named, a key at
// frame 1 reaches the first calibration page, and a still picture costs next to no processor
// time (measured from /proc/<pid>/stat over 10 s).
//
// The pointer follows the clock: every compared shot leaves out the square around it (the
// scripts park it at MOUSE_X, MOUSE_Y). GRIM_UPDATE_GOLDEN=1 rewrites the golden images
// tests/data/e2e/newuser_*.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/scriptedrun.h"
#include "tests/support/testhome.h"

namespace {

constexpr int RUN_TIMEOUT_MS = 120000;
constexpr int MOUSE_X = 600, MOUSE_Y = 20, POINTER_HALF = 32;
const golden::SRect POINTER = {MOUSE_X - POINTER_HALF, MOUSE_Y - POINTER_HALF,
                               MOUSE_X + POINTER_HALF, MOUSE_Y + POINTER_HALF};

// The pointer parked, Ctrl+D, Enter (all archives mounted): the debug/editor menu from frame 22.
// Whether a shot (640 x 480) shows the title screen's build notice: every fully covered letter
// pixel of its rows in the golden title screen (the letters' own colour) is there.
bool showsTitleNotice(const std::vector<uint32_t>& shot) {
    constexpr int NOTICE_ROWS = 40;
    constexpr uint32_t LETTER_COLOUR = 0xaeaeae;
    int width = 0, height = 0;
    const std::vector<uint32_t> title =
        golden::readImage(std::string(GRIM_TEST_DATA) + "/game/titlescreen.png", &width, &height);
    if (title.empty() || shot.size() != title.size()) return false;
    for (size_t i = 0; i < size_t(NOTICE_ROWS) * 640; ++i)
        if (title[i] == LETTER_COLOUR && shot[i] != LETTER_COLOUR) return false;
    return true;
}

constexpr const char* TO_EDITOR_MENU = "5 mouse 600 20\n"
                                       "10 down 29\n"
                                       "11 key 32\n"
                                       "12 up 29\n"
                                       "22 key 28\n";

// The set editor, the light editor and a spot light "lamp" added (no precomputation): the
// light editor holds it unsaved from frame 95.
constexpr const char* LIGHT_ADDED = "30 char 4\n"
                                    "40 char 7\n"
                                    "50 char 1\n"
                                    "65 key 57\n"
                                    "75 char lamp\n"
                                    "80 key 28\n"
                                    "90 char n\n";

// A shot of the run with the square around the pointer blacked out.
std::vector<uint32_t> shotWithoutPointer(const testhome::CTempFolder& temp, const char* name) {
    std::vector<uint32_t> image = scriptedrun::shot(temp, name);
    if (image.size() != size_t(640 * 480)) return image;
    for (int y = std::max(POINTER.top, 0); y <= POINTER.bottom && y < 480; ++y)
        for (int x = std::max(POINTER.left, 0); x <= POINTER.right && x < 640; ++x)
            image[size_t(y) * 640 + size_t(x)] = 0;
    return image;
}

void expectGolden(const testhome::CTempFolder& temp, const char* shot, const std::string& name) {
    golden::expectImage("e2e/newuser_" + name, 640, 480, scriptedrun::shot(temp, shot), POINTER);
}

// The bounding box of the pixels where two frames differ: {640, 480, -1, -1} when none do.
golden::SRect differingPart(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    golden::SRect part{640, 480, -1, -1};
    if (a.size() != size_t(640 * 480) || b.size() != a.size()) return part;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (a[size_t(y) * 640 + size_t(x)] != b[size_t(y) * 640 + size_t(x)]) {
                part.left = std::min(part.left, x);
                part.top = std::min(part.top, y);
                part.right = std::max(part.right, x);
                part.bottom = std::max(part.bottom, y);
            }
    return part;
}

std::vector<std::string> filesOf(const std::string& folder) {
    std::vector<std::string> names;
    if (!std::filesystem::is_directory(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One row: what the folder gets before the run, the script after the debug/editor menu is up,
// the shots it saves, and what the row checks afterwards.
struct SRow {
    const char* name;
    bool firstStart;
    std::function<void(const std::string& home)> prepare;
    std::string script;
    std::vector<std::string> shots;
    std::function<void(const testhome::CTempFolder& temp, const std::string& home,
                       const testhome::SChildRun& run)>
        check;
};

// A row is named by its name in the test's output.
void PrintTo(const SRow& row, std::ostream* out) { *out << row.name; }

class NewUserRun : public testing::TestWithParam<SRow> {};

TEST_P(NewUserRun, EndsAsTheRowSays) {
    const SRow& row = GetParam();
    testhome::CTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string home = temp.path() + "/home";
    ASSERT_TRUE(testhome::prepareGrimeditFolder(home, row.firstStart));
    if (row.prepare) row.prepare(home);
    const testhome::SChildRun run =
        scriptedrun::run(temp, home, row.script, row.shots, RUN_TIMEOUT_MS);
    row.check(temp, home, run);
}

const SRow ROWS[] = {
    // Escape from the set editor with a light added asks "Save changes?"; Escape there stays in
    // the set editor, and No leaves it without writing anything.
    {"UnsavedLightAskedOnEscape",
     false,
     nullptr,
     std::string(TO_EDITOR_MENU) + "28 shot menu.png\n" + LIGHT_ADDED +
         "105 key 1\n" // leaves the light editor
         "120 key 1\n" // leaves the set editor: the question
         "135 shot question.png\n"
         "140 key 1\n" // Escape: the set editor stays
         "155 key 1\n" // the question again
         "170 shot question2.png\n"
         "175 char n\n" // the light is given up: the debug/editor menu
         "190 shot menu2.png\n"
         "195 key 1\n"
         "205 key 1\n",
     {"menu.png", "question.png", "question2.png", "menu2.png"},
     [](const testhome::CTempFolder& temp, const std::string& home, const testhome::SChildRun&) {
         expectGolden(temp, "question.png", "savechanges");
         EXPECT_EQ(shotWithoutPointer(temp, "question2.png"),
                   shotWithoutPointer(temp, "question.png"));
         EXPECT_EQ(shotWithoutPointer(temp, "menu2.png"), shotWithoutPointer(temp, "menu.png"));
         EXPECT_EQ(filesOf(home + "/models"), filesOf(std::string(GRIM_TEST_SAMPLE) + "/models"));
     }},
    // Closing the window with the light unsaved asks the same before the program ends.
    {"UnsavedLightAskedOnClose",
     false,
     nullptr,
     std::string(TO_EDITOR_MENU) + LIGHT_ADDED +
         "105 close\n"
         "120 shot question.png\n"
         "125 char n\n",
     {"question.png"},
     [](const testhome::CTempFolder& temp, const std::string&, const testhome::SChildRun&) {
         expectGolden(temp, "question.png", "savechanges");
     }},
    // The keyframed model editor: the sample's cape loaded and made transparent; Escape asks, Yes
    // saves it under its own name (only through the question does the file change).
    {"AnEditedModelIsAskedAboutInTheModelEditor",
     false,
     nullptr,
     std::string(TO_EDITOR_MENU) + "30 char 5\n"
                                   "40 char 1\n" // the chooser
                                   "44 char c\n" // typed ahead to cape.kfm
                                   "45 char a\n"
                                   "46 char p\n"
                                   "55 key 28\n"
                                   "70 char t\n"
                                   "80 key 1\n"
                                   "100 char y\n"
                                   "120 key 28\n" // CAPE.KFM proposed
                                   "135 key 1\n"
                                   "145 key 1\n",
     {},
     [](const testhome::CTempFolder&, const std::string& home, const testhome::SChildRun&) {
         EXPECT_EQ(filesOf(home + "/models"), filesOf(std::string(GRIM_TEST_SAMPLE) + "/models"));
         EXPECT_NE(testhome::readFile(home + "/models/cape.kfm").find("transparentPixelFlag\n1\n"),
                   std::string::npos);
     }},
    // The default ground type's list draws the same before and after the light editor.
    {"TheFontComesBackAfterTheLightEditor",
     false,
     nullptr,
     std::string(TO_EDITOR_MENU) +
         "30 char 4\n"
         "40 char d\n"
         "50 shot before.png\n"
         "55 key 1\n"
         "65 char 7\n"
         "80 key 1\n"
         "90 char d\n"
         "100 shot after.png\n"
         "105 key 1\n"
         "115 key 1\n" // nothing changed: the set editor leaves without a question
         "125 key 1\n"
         "135 key 1\n",
     {"before.png", "after.png"},
     [](const testhome::CTempFolder& temp, const std::string&, const testhome::SChildRun&) {
         const std::vector<uint32_t> before = shotWithoutPointer(temp, "before.png");
         EXPECT_EQ(shotWithoutPointer(temp, "after.png"), before);
         expectGolden(temp, "before.png", "groundtypes");
     }},
    // Escape from the debug/editor menu shows the title screen again; the next Escape ends
    // the program.
    {"EscapeFromTheMenuShowsTheTitleScreen",
     false,
     nullptr,
     std::string(TO_EDITOR_MENU) + "30 shot menu.png\n"
                                   "35 key 1\n"
                                   "45 shot title.png\n"
                                   "50 key 1\n",
     {"menu.png", "title.png"},
     [](const testhome::CTempFolder& temp, const std::string&, const testhome::SChildRun&) {
         EXPECT_TRUE(showsTitleNotice(scriptedrun::shot(temp, "title.png")));
         EXPECT_FALSE(showsTitleNotice(scriptedrun::shot(temp, "menu.png")));
     }},
    // The motion script compiler on a file that is no script: its error box is wrapped inside
    // the screen (a box as wide as its line would reach both edges).
    {"ALongBoxTextIsWrapped",
     false,
     [](const std::string& home) {
         std::string wrong = home + "/msglist.txt";
         for (char& c : wrong)
             if (c == '/') c = '\\';
         testhome::writeFile(home + "/skeledit.ini",
                             "// version\n1\n// lastPOSimported\n\"\"\n// lastMOTimported\n\"" +
                                 wrong + "\"\n// lastTestSkeletonDir\n\"\"\n");
     },
     std::string(TO_EDITOR_MENU) + "32 char s\n"
                                   "42 char 5\n"
                                   "52 key 28\n"
                                   "62 char test\n"
                                   "72 key 28\n"
                                   "90 shot box.png\n"
                                   "95 key 28\n"
                                   "105 key 1\n"
                                   "115 key 1\n"
                                   "125 key 1\n",
     {"box.png"},
     [](const testhome::CTempFolder& temp, const std::string&, const testhome::SChildRun&) {
         // The compiler's status screen is black under the box.
         const golden::SRect box = differingPart(std::vector<uint32_t>(640 * 480, 0),
                                                 shotWithoutPointer(temp, "box.png"));
         ASSERT_GE(box.right, 0) << "no box was shown";
         EXPECT_GT(box.left, 0);
         EXPECT_LT(box.right, 639);
         EXPECT_GT(box.bottom - box.top, 60) << "the text should take several lines";
     }},
    // "Q. Test sound files" without a sound folder says there is nothing to check.
    {"TheSoundCheckSaysWhenThereIsNothingToCheck",
     false,
     nullptr,
     std::string(TO_EDITOR_MENU) + "30 char a\n"
                                   "40 char q\n"
                                   "60 shot box.png\n"
                                   "65 key 28\n"
                                   "75 key 1\n"
                                   "85 key 1\n"
                                   "95 key 1\n",
     {"box.png"},
     [](const testhome::CTempFolder& temp, const std::string& home, const testhome::SChildRun&) {
         EXPECT_FALSE(std::filesystem::exists(home + "/sound"));
         expectGolden(temp, "box.png", "nosounds");
     }},
    // A response file that cannot be opened is named in the error box.
    {"AMissingResponseFileIsNamed",
     false,
     nullptr,
     std::string(TO_EDITOR_MENU) + "30 char a\n"
                                   "40 char 4\n"
                                   "50 char nothere\n"
                                   "55 key 28\n"
                                   "70 shot box.png\n"
                                   "75 key 28\n"
                                   "85 key 1\n"
                                   "95 key 1\n"
                                   "105 key 1\n",
     {"box.png"},
     [](const testhome::CTempFolder& temp, const std::string&, const testhome::SChildRun&) {
         expectGolden(temp, "box.png", "responsefile");
     }},
    // A first start: Enter at frame 1 leaves the first calibration page (frame 1 is that page),
    // four more keys the other pages, and the loading picture follows.
    {"AKeyAtFrameOneReachesTheFirstPage",
     true,
     nullptr,
     "1 key 28\n"
     "1 shot page1.png\n"
     "2 shot page2.png\n"
     "4 char k\n"
     "6 char k\n"
     "8 char k\n"
     "10 char k\n"
     "14 shot title.png\n"
     "16 key 1\n",
     {"page1.png", "page2.png", "title.png"},
     [](const testhome::CTempFolder& temp, const std::string&, const testhome::SChildRun&) {
         int width = 0, height = 0;
         const std::vector<uint32_t> first = golden::readImage(
             std::string(GRIM_TEST_DATA) + "/e2e/calibration_first.png", &width, &height);
         ASSERT_FALSE(first.empty());
         EXPECT_EQ(scriptedrun::shot(temp, "page1.png"), first);
         EXPECT_NE(scriptedrun::shot(temp, "page2.png"), first);
         EXPECT_TRUE(showsTitleNotice(scriptedrun::shot(temp, "title.png")));
     }},
};

INSTANTIATE_TEST_SUITE_P(Rows, NewUserRun, testing::ValuesIn(ROWS),
                         [](const testing::TestParamInfo<SRow>& info) {
                             return std::string(info.param.name);
                         });

// The processor time (user + system) of a process in clock ticks, -1 when it cannot be read.
long processTicks(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')');
    if (end == std::string::npos) return -1;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    long utime = -1, stime = -1;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime < 0 || stime < 0 ? -1 : utime + stime;
}

// At the debug/editor menu the program waits on a still picture; over 10 s it takes under 15 % of
// a core (the goal is under 5 %; the margin is for a shared machine).
TEST(NewUserIdle, AStillPictureCostsNextToNoProcessorTime) {
    testhome::CTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string home = temp.path() + "/home";
    ASSERT_TRUE(testhome::prepareGrimeditFolder(home));
    const std::string still = temp.file("still.png");
    // 60 still frames a second: the last Escape comes about 16 s after the picture.
    std::ofstream(temp.file("input.txt")) << TO_EDITOR_MENU << "40 shot " << still << "\n"
                                          << "1000 key 1\n"
                                          << "1010 key 1\n";
    testhome::CChildProcess child = testhome::startGrimedit(home, temp.file("input.txt"));
    ASSERT_TRUE(child.started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(still) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(still));
    const long start = processTicks(child.pid());
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const long end = processTicks(child.pid());
    ASSERT_GE(start, 0);
    ASSERT_GE(end, start) << "the program ended before the measurement did";
    const double percent = 100.0 * double(end - start) / double(sysconf(_SC_CLK_TCK)) / 10.0;
    EXPECT_LT(percent, 15.0);
    const testhome::SChildRun run = child.finish(RUN_TIMEOUT_MS);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    RecordProperty("cpuPercent", std::to_string(percent));
}

} // namespace
