// inputscript_test.cpp - the input script: the parser (every verb, comments, bad lines) and its
// replay by the headless backend, frame by frame, with screenshots.
#include "platform/headless.h"
#include "platform/inputscript.h"
#include "platform/platform.h"
#include "platform/png.h"
#include "tests/platform/headlesstest.h"
#include "tests/support/testhome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The parser's messages, captured through a memory stream.
struct SParse {
    plat::HostVector<plat::SScriptEvent> events;
    std::string errors;
    // What parseInputScript returned: the number of lines it skipped, 0 for a clean script.
    int bad = 0;
};

// Runs the parser on a text under the name "in.txt", which then heads each error line. The error
// stream is a memory stream, so the messages can be compared as a string.
SParse parse(const std::string& text) {
    SParse p;
    char* buf = nullptr;
    size_t size = 0;
    std::FILE* err = open_memstream(&buf, &size);
    p.bad = plat::parseInputScript(text, "in.txt", err, p.events);
    // The close has to come first: open_memstream settles buf and size only on a flush or close.
    // The buffer then belongs to the caller, hence the free after the copy.
    std::fclose(err);
    p.errors.assign(buf, size);
    std::free(buf);
    return p;
}

// Eleven script lines give twelve events, since "key" makes two: down in its own frame and up in
// the next, here 1 and 2. A trailing # starts a comment except after "char", whose text runs to
// the end of the line. The \r of a DOS line end is dropped.
TEST(InputScript, EveryVerb) {
    SParse p = parse("# a comment\n"
                     "1 key 28\n"
                     "  3 down 29   # trailing comment\n"
                     "3 up 29\r\n"
                     "4 char Hello # not a comment\n"
                     "5 mouse 320 240\n"
                     "6 press 1\n"
                     "6 release 3\n"
                     "7 activate 0\n"
                     "8 activate 1\n"
                     "9 shot out/frame.PNG\n"
                     "\n"
                     "10 close\n");
    EXPECT_EQ(p.bad, 0);
    EXPECT_EQ(p.errors, "");
    struct SExpect {
        uint32_t frame;
        int verb, a, b;
        const char* text;
    } want[] = {
        {1, plat::eVerbDown, 28, 0, ""},
        {2, plat::eVerbUp, 28, 0, ""},
        {3, plat::eVerbDown, 29, 0, ""},
        {3, plat::eVerbUp, 29, 0, ""},
        {4, plat::eVerbChar, 0, 0, "Hello # not a comment"},
        {5, plat::eVerbMouse, 320, 240, ""},
        {6, plat::eVerbPress, 1, 0, ""},
        {6, plat::eVerbRelease, 3, 0, ""},
        {7, plat::eVerbActivate, 0, 0, ""},
        {8, plat::eVerbActivate, 1, 0, ""},
        {9, plat::eVerbShot, 0, 0, "out/frame.PNG"},
        {10, plat::eVerbClose, 0, 0, ""},
    };
    // An assert and not an expect, because the loop indexes both lists by the size of the wanted
    // one.
    ASSERT_EQ(p.events.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const plat::SScriptEvent& e = p.events[i];
        EXPECT_EQ(e.frame, want[i].frame) << i;
        EXPECT_EQ(e.verb, want[i].verb) << i;
        EXPECT_EQ(e.a, want[i].a) << i;
        EXPECT_EQ(e.b, want[i].b) << i;
        EXPECT_EQ(std::string(e.text.c_str()), want[i].text) << i;
    }
    EXPECT_EQ(p.events[0].line, 2);
    EXPECT_EQ(p.events[4].line, 5);
}

TEST(InputScript, EventsComeInFrameOrder) {
    SParse p = parse("5 down 2\n2 key 3\n3 up 2\n3 char x\n");
    ASSERT_EQ(p.events.size(), 5u);
    uint32_t frames[] = {2, 3, 3, 3, 5};
    int lines[] = {2, 2, 3, 4, 1};   // the release of "key" comes before later lines of its frame
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(p.events[i].frame, frames[i]) << i;
        EXPECT_EQ(p.events[i].line, lines[i]) << i;
    }
}

// Frames start at 1, so 0 is refused like a word or a number too large. Verbs are case-sensitive.
// The coordinate 70000 would not fit the 16 bits that a mouse message has for each of X and Y.
TEST(InputScript, BadLinesAreNamedAndSkipped) {
    struct SCase {
        const char* line;
        const char* says;
    } cases[] = {
        {"x key 1", "the frame must be a number"},
        {"0 key 1", "the frame must be a number"},
        {"-3 key 1", "the frame must be a number"},
        {"99999999999999 key 1", "the frame must be a number"},
        {"5", "a verb is missing"},
        {"5 # only a comment", "a verb is missing"},
        {"5 jump 1", "unknown verb 'jump'"},
        {"5 KEY 1", "unknown verb 'KEY'"},
        {"5 key", "one key code"},
        {"5 key 512", "one key code"},
        {"5 down 0", "one key code"},
        {"5 up 1 2", "one key code"},
        {"5 key x1", "one key code"},
        {"5 char", "char needs a text"},
        {"5 char ", "char needs a text"},
        {"5 mouse 1", "mouse expects X and Y"},
        {"5 mouse 1 70000", "mouse expects X and Y"},
        {"5 mouse -1 2", "mouse expects X and Y"},
        {"5 press 4", "a button 1 (left), 2 (right) or 3 (middle)"},
        {"5 release", "a button"},
        {"5 activate 2", "activate expects 0 or 1"},
        {"5 close now", "close takes no arguments"},
        {"5 shot", "shot expects one file name ending in .png"},
        {"5 shot a.bmp", "ending in .png"},
        {"5 shot a.png b.png", "ending in .png"},
    };
    for (const SCase& c : cases) {
        SParse p = parse(std::string("1 key 2\n") + c.line + "\n2 close\n");
        EXPECT_EQ(p.bad, 1) << c.line;
        EXPECT_EQ(p.events.size(), 3u) << c.line;   // the good lines around it survive
        EXPECT_NE(p.errors.find("in.txt:2: "), std::string::npos) << p.errors;
        EXPECT_NE(p.errors.find(c.says), std::string::npos) << c.line << " -> " << p.errors;
        EXPECT_NE(p.errors.find("(line skipped)"), std::string::npos) << p.errors;
    }
}

TEST(InputScript, BinaryGarbageDoesNotStopTheParser) {
    std::string junk;
    // 131 is odd, so every run of 256 steps yields each byte value once, line feeds and zero bytes
    // included; 4096 steps go through them 16 times.
    for (int i = 0; i < 4096; ++i) junk.push_back(char((i * 131 + 7) & 0xFF));
    // The line feed ends the last junk line so that "3 close" stands alone; it also shows that a
    // last line needs no line end.
    SParse p = parse(junk + "\n3 close");
    ASSERT_FALSE(p.events.empty());
    EXPECT_EQ(p.events.back().verb, plat::eVerbClose);
}

// --- replay ---------------------------------------------------------------------------------

class Replay : public CHeadlessTest {
protected:
    testhome::CTempFolder mFolder;
};

TEST_F(Replay, EventsArriveWithTheirFrame) {
    std::string script = mFolder.file("in.txt");
    testhome::writeFile(script, "1 key 1\n"
                                "2 char ok\n"
                                "3 mouse 7 9\n"
                                "3 press 2\n"
                                "4 activate 0\n"
                                "5 activate 1\n"
                                "6 close\n");
    ASSERT_TRUE(plat::headless::loadScript(script.c_str()));
    EXPECT_TRUE(drain().empty());   // nothing before the first frame

    // A present that shows nothing still counts as a frame, so the script moves on.
    plat::present(false);           // frame 1: Escape goes down and types 27
    auto m = drain();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].kind, plat::eMsgKeyDown);
    EXPECT_EQ(m[1].kind, plat::eMsgChar);
    EXPECT_EQ(m[1].param1, 27u);

    plat::present();                // frame 2: Escape comes up, "ok" is typed
    m = drain();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].kind, plat::eMsgKeyUp);
    EXPECT_EQ(m[1].param1, uint32_t('o'));
    EXPECT_EQ(m[2].param1, uint32_t('k'));

    plat::present();                // frame 3
    m = drain();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].kind, plat::eMsgMouseMove);
    EXPECT_EQ(m[1].kind, plat::eMsgButtonDown);
    EXPECT_EQ(m[1].param1, 2u);
    // The press carries the position set by the mouse line before it, X in the low 16 bits and Y
    // in the high ones: 7 + 9 * 65536 = 589831.
    EXPECT_EQ(m[1].param2, 7u | 9u << 16);

    plat::present();                // frame 4: deactivated
    m = drain();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].kind, plat::eMsgActivateApp);
    EXPECT_EQ(m[0].param1, 0u);

    plat::idlePass();               // frame 5: the idle pump counts too
    m = drain();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].param1, 1u);

    plat::present();                // frame 6
    m = drain();
    ASSERT_EQ(m.size(), 1u);
    // "close" arrives as the message of a destroyed window, the one scriptHelper below waits for.
    EXPECT_EQ(m[0].kind, plat::eMsgDestroyed);

    for (int i = 0; i < 5; ++i) plat::present();   // the script has ended; nothing more comes
    EXPECT_TRUE(drain().empty());
}

TEST_F(Replay, ShotSavesThePresentedFrame) {
    // The folder is the process's own: the test puts the one it found back for the tests after.
    struct SPutBack {
        std::string folder;
        // A destructor does this so that the folder is also put back when a failed ASSERT leaves
        // the test early.
        ~SPutBack() { plat::overrideProgramFolder(folder.c_str()); }
    } putBack{plat::programFolder()};
    plat::overrideProgramFolder(mFolder.path().c_str());
    std::string absolute = mFolder.file("abs.png");
    testhome::writeFile(mFolder.file("in.txt"), "1 shot early.png\n"
                                                "2 shot " + absolute + "\n"
                                                "3 shot rel.png\n");
    ASSERT_TRUE(plat::headless::loadScript(mFolder.file("in.txt").c_str()));
    ASSERT_TRUE(plat::setDisplayMode(4, 2, 8));
    uint8_t palette[768] = {};
    palette[3] = 0x10; palette[4] = 0x20; palette[5] = 0x30;   // entry 1
    plat::setDisplayPalette(palette);
    void* p;
    int pitch;
    ASSERT_TRUE(plat::lockDisplay(&p, &pitch));
    // One byte per pixel at this depth, so pitch + 3 is the pixel x = 3, y = 1. In the PNG read
    // back, whose rows are 4 wide without padding, that is index 1 * 4 + 3 = 7.
    static_cast<uint8_t*>(p)[pitch + 3] = 1;
    plat::unlockDisplay();

    plat::present(false);     // frame 1: nothing shown yet, no file
    plat::present();          // frame 2: saved where the absolute path says
    static_cast<uint8_t*>(p)[0] = 1;
    plat::present();          // frame 3: saved in the program folder, with the new pixel

    EXPECT_FALSE(std::ifstream(mFolder.file("early.png")).good());
    int w = 0, h = 0;
    plat::HostVector<uint32_t> rgb;
    ASSERT_TRUE(plat::readPng(absolute.c_str(), &w, &h, rgb, nullptr));
    // The size is asserted before rgb[7] is read, which exists only if all 4 * 2 pixels came back.
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 2);
    EXPECT_EQ(rgb[0], 0u);
    EXPECT_EQ(rgb[7], 0x102030u);
    ASSERT_TRUE(plat::readPng(mFolder.file("rel.png").c_str(), &w, &h, rgb, nullptr));
    EXPECT_EQ(rgb[0], 0x102030u);
    EXPECT_EQ(rgb[7], 0x102030u);
}

TEST_F(Replay, MissingScriptIsReportedAndHarmless) {
    EXPECT_FALSE(plat::headless::loadScript(mFolder.file("none.txt").c_str()));
    plat::present();
    EXPECT_TRUE(drain().empty());
}

// The script named by GRIM_INPUT in a real process: its errors go to the standard error the
// process started with, even after stderr was redirected, and shots land in the program folder.
int scriptHelper() {
    // Once stderr goes to this file, the parent can see the script's errors only if they are
    // written to the stream the process began with. Each step that fails below returns its own
    // code, so the parent's exit code check names the step.
    std::FILE* redirected =
        std::freopen((std::string(plat::programFolder()) + "/stderr.txt").c_str(), "w", stderr);
    if (!redirected) return 3;
    // The script's relative name must still lead to the file after this call.
    if (!plat::enterProgramFolder()) return 8;   // as start-up does, before the window opens
    if (!plat::createWindow("Grimholt Editor", "Grimholt Editor")) return 4;
    if (!plat::setDisplayMode(8, 8, 32)) return 5;
    bool closed = false;
    // The script closes the window in frame 4, the fourth pass. The limit of ten ends the process
    // with code 6 if the close never comes, so the parent is not left waiting.
    for (int frame = 0; frame < 10 && !closed; ++frame) {
        plat::present();
        plat::SMessage m;
        while (plat::peekMessage(m))
            if (m.kind == plat::eMsgDestroyed) closed = true;
    }
    return closed ? 0 : 6;
}

// The initializer is the point, not the value: it runs while the globals are set up, before gtest
// starts a test. In a process started as the "script" helper it runs scriptHelper and exits with
// its result; in others it yields 0 and the tests go on.
[[maybe_unused]] const int gHelper = [] {
    if (std::strcmp(testhome::helperName(), "script") == 0) plat::exitNow(scriptHelper());
    return 0;
}();

TEST(InputScriptProcess, ScriptFromTheEnvironment) {
    testhome::CTempFolder home;
    testhome::writeFile(home.file("in.txt"), "2 shot frame.png\n"
                                             "3 bogus\n"
                                             "4 close\n");
    // Named relative to the folder the process starts in, not to the program folder.
    std::string relative =
        std::filesystem::relative(home.file("in.txt"), std::filesystem::current_path()).string();
    // Makes sure the name is relative, or the test would prove nothing about the starting folder.
    ASSERT_NE(relative[0], '/');
    testhome::SChildRun run =
        testhome::runHelper("script", {{"GRIM_HOME", home.path()}, {"GRIM_INPUT", relative}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(relative + ":2: unknown verb 'bogus' (line skipped)"), std::string::npos)
        << run.err;
    int w = 0, h = 0;
    plat::HostVector<uint32_t> rgb;
    EXPECT_TRUE(plat::readPng(home.file("frame.png").c_str(), &w, &h, rgb, nullptr));
    // The width of the mode scriptHelper sets, so the shot shows the child's own display.
    EXPECT_EQ(w, 8);
}

} // namespace
