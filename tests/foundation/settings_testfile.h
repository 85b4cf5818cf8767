// settings_testfile.h - the settings file of the test program's own program folder, written and
// read as bytes by the settings tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "actors/editoroptions.h"
#include "actors/mission.h"
#include "foundation/console.h"
#include "foundation/fileio.h"
#include "foundation/settings.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "raster/hwdriver.h"
#include "sets/groundtypes.h"
#include "tests/support/testhome.h"

namespace settingsfile {

// Host path of the settings file, found the way the program finds it.
inline std::string settingsHost() { return hostPathOf(SETTINGS_FILE); }

inline void writeSettings(const std::string& text) {
    std::filesystem::create_directories(testhome::hostFile("system"));
    testhome::writeFile(settingsHost(), text);
}

inline std::string readSettings() { return testhome::readFile(settingsHost()); }

// Every variable the settings move back at its start-of-program value.
inline void resetVariables() {
    *gGame = CGame();
    useDirect3D = useAGPFlag = firstTimeFlag = currentBoard = 0;
    copyString(rendererDLLPath, sizeof rendererDLLPath, "bwxd3d.dll");
    logConsoleFlag = 0;
    gMission.renderSky = gMission.renderWater = gMission.fullLight = 0;
    disableMouseHitOnBarriers = 0;
    dynamicRenderMode = 1;
    confirmNewActorNames = 1;
    copyString(groundTypeDirectory, sizeof groundTypeDirectory, ".\\GroundTypes");
}

// A test that starts and ends with every setting at its default and no settings file.
class CSettingsTest : public testing::Test {
protected:
    void SetUp() override { resetVariables(); }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(testhome::hostFile("system"), error);
        resetVariables();
    }
};

} // namespace settingsfile
