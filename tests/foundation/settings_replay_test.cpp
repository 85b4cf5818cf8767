// settings_replay_test.cpp - replays a corpus of damaged settings files through loadSettings
// and saveSettings. Every input must load without a stop; what is saved must load back to the
// same values, and a second save must leave the file untouched.
#include "foundation/settings.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "actors/editoroptions.h"
#include "actors/mission.h"
#include "foundation/console.h"
#include "foundation/fileio.h"
#include "game/game.h"
#include "platform/platform.h"
#include "sets/groundtypes.h"
#include "tests/foundation/settings_testfile.h"
#include "tests/support/testhome.h"
#include "tests/support/textdamage.h"

// Puts each text through load, save, load and save again, with one settings file and one set of
// global variables shared by all rounds. SState resets those globals before each load and copies
// them out afterwards for comparison. The first snapshot is taken before the first save, and the
// second follows a fresh reset, so it shows what the saved file gives back rather than what was
// still in memory.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using settingsfile::readSettings;
using settingsfile::writeSettings;

// The game object's bytes up to the end of its last field (the padding after it holds whatever
// the copy left there).
constexpr size_t GAME_BYTES = offsetof(CGame, showEndStats) + sizeof(CGame::showEndStats);

// Every variable the settings move, in one comparable record.
struct SState {
    CGame game;
    int32_t useDirect3D, useAGPFlag, firstTimeFlag, currentBoard, logConsoleFlag;
    char rendererDLLPath[RENDERER_DLL_PATH_SIZE];
    int32_t renderSky, renderWater, fullLight, disableMouseHit, dynamicRenderMode, confirmNames;
    char groundTypeDirectory[GROUND_TYPE_DIRECTORY_SIZE];

    static SState take() {
        SState s;
        s.game = *gGame;
        // The :: picks the global, since the plain name would mean the member of SState.
        s.useDirect3D = ::useDirect3D;
        s.useAGPFlag = ::useAGPFlag;
        s.firstTimeFlag = ::firstTimeFlag;
        s.currentBoard = ::currentBoard;
        s.logConsoleFlag = ::logConsoleFlag;
        std::memcpy(s.rendererDLLPath, ::rendererDLLPath, sizeof s.rendererDLLPath);
        s.renderSky = gMission.renderSky;
        s.renderWater = gMission.renderWater;
        s.fullLight = gMission.fullLight;
        s.disableMouseHit = disableMouseHitOnBarriers;
        s.dynamicRenderMode = ::dynamicRenderMode;
        s.confirmNames = confirmNewActorNames;
        std::memcpy(s.groundTypeDirectory, ::groundTypeDirectory, sizeof s.groundTypeDirectory);
        return s;
    }
    // Without this, a key absent from one input could keep the value an earlier input gave it. The
    // baseline is not all zero: dynamicRenderMode and confirmNewActorNames start at 1.
    static void reset() {
        *gGame = CGame();
        ::useDirect3D = ::useAGPFlag = ::firstTimeFlag = ::currentBoard = 0;
        ::logConsoleFlag = 0;
        std::snprintf(::rendererDLLPath, sizeof ::rendererDLLPath, "%s", "bwxd3d.dll");
        gMission.renderSky = gMission.renderWater = gMission.fullLight = 0;
        disableMouseHitOnBarriers = 0;
        ::dynamicRenderMode = 1;
        confirmNewActorNames = 1;
        std::snprintf(::groundTypeDirectory, sizeof ::groundTypeDirectory, "%s", ".\\GroundTypes");
    }
    // The fields compared (useDirect3D is read only and never saved).
    bool sameSavedValues(const SState& o) const {
        // The memcmp also covers CGame fields that are not settings, so both snapshots must start
        // from the same reset. The paths are compared up to their terminator, as bytes behind it
        // may differ.
        return std::memcmp(&game, &o.game, GAME_BYTES) == 0 && useAGPFlag == o.useAGPFlag &&
               firstTimeFlag == o.firstTimeFlag && currentBoard == o.currentBoard &&
               logConsoleFlag == o.logConsoleFlag &&
               std::strcmp(rendererDLLPath, o.rendererDLLPath) == 0 &&
               renderSky == o.renderSky && renderWater == o.renderWater &&
               fullLight == o.fullLight && disableMouseHit == o.disableMouseHit &&
               dynamicRenderMode == o.dynamicRenderMode && confirmNames == o.confirmNames &&
               std::strcmp(groundTypeDirectory, o.groundTypeDirectory) == 0;
    }
};

// A member such as std::string would hold pointers, and equal values could then differ in their
// bytes.
static_assert(std::is_trivially_copyable_v<CGame>, "CGame is compared byte by byte");

// A complete, valid settings file to damage.
std::string goodFile() {
    SState::reset();
    writeSettings("[Graphics]\n[Sound]\nDeviceName=Primary\n[Control]\n[Debug]\n[Editor]\n");
    gGame->gamePIXX = 800;
    gGame->keyJump = 57;
    saveSettings();
    return readSettings();
}

std::vector<std::string> corpus(const std::string& good) {
    // The string of three NULs is given its length because a plain C string would end at the first
    // one and be empty. gamePIXX=99999999999999999999 does not fit 32 bits, while
    // gamma=-2147483648 is the lowest value that does.
    std::vector<std::string> inputs = {
        "",
        "\n",
        std::string("\0\0\0", 3),
        "[Graphics]",
        "[Graphics]\ngamePIXX",
        "[Graphics]\ngamePIXX=",
        "[Graphics]\ngamePIXX=99999999999999999999\ngamma=-2147483648\n",
        "[Graphics]\ngamePIXX=0x20\ngamePIXY= 12 \ngameBPP=+-3\n",
        "[Graphics]\r\ngamePIXX=800\r",
        "[Graphics]\rgamePIXX=800\r",
        "[Graphics]\nrendererDLLPath=" + std::string(400, 'd') + "\n",
        "[Graphics]\nrendererDLLPath=" + std::string(249, 'd') + "\n",
        "[Editor]\ngroundTypeDirectory=" + std::string(2000, 'g') + "\n",
        std::string(100000, 'x'),
        std::string(100000, '\n'),
        "[Graphics]\n[Graphics]\n[Graphics]\n",
        "[Control]\n" + std::string(253, 'k') + "keyWalk=1\n",
        std::string("[Graphics]\ngamePIXX=8\0" "00\n", 21),
        "=\n==\n[Graphics]\n=5\n[]\n[\n]\n",
        "[Graphics]\nostrikFlag=1\nnudityFlag=x\nshadowFlag=0\n",
    };
    // No terminator is added to this array, so sizeof gives 11 and counts the NUL in third place.
    // The length goes along with the pointer because a C string would end after two characters.
    const char alphabet[] = {'\n', '\r', '\0', '=', '[', ']', ' ', '-', '9', 'a', char(0xFF)};
    const textdamage::SDamage damage = {{alphabet, sizeof alphabet}, 6, 40, 600, 'z', true};
    for (std::string& copy : textdamage::damagedCopies(good, damage, 60, 7771))
        inputs.push_back(std::move(copy));
    return inputs;
}

TEST(SettingsReplay, DamagedFilesLoadAndSaveConsistently) {
    const std::string good = goodFile();
    std::vector<std::string> inputs = corpus(good);
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE("input " + std::to_string(i));
        SState::reset();
        writeSettings(inputs[i]);
        loadSettings();
        const SState loaded = SState::take();
        saveSettings();
        const std::string saved = readSettings();

        // If this reset were left out, a value missing from the saved file would still be in
        // memory and the comparison would pass.
        SState::reset();
        loadSettings();
        EXPECT_TRUE(SState::take().sameSavedValues(loaded));
        saveSettings();
        // The comparison is with the first saved text, not the damaged input, which the first save
        // may change.
        EXPECT_EQ(readSettings(), saved);
    }
    SState::reset();
}

} // namespace
