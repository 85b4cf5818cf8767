// startgame.cpp - starting a game: the story menus or the mission file chooser, the title card,
// loading and running the mission, and the saved games requested from it; hosting and joining a
// network game and running its missions.
#include "game/startgame.h"

#include <cstdio>
#include <cstring>

#include "actors/eventlist.h"
#include "actors/mission.h"
#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/msgtable.h"
#include "foundation/socket.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/loadscreen.h"
#include "game/netgame.h"
#include "ui/bitfont.h"
#include "ui/edtools.h"
#include "ui/fonttable.h"
#include "ui/picklist.h"

// The story's missions. Only the first chapter of the first volume is written yet.
const char* gStoryMissions[STORY_VOLUMES * STORY_SLOTS] = {"chapter1.msn"};
const int32_t gVolumeYears[STORY_VOLUMES] = {1927, 1931, 1933, 1935, 1942};
const int STORY_CHAPTERS[STORY_VOLUMES] = {5, 7, 11, 4, 1};

namespace {
constexpr const char* MISSION_FOLDER = "world";
constexpr const char* POD_INI = "pod.ini";
constexpr int LOAD_STEPS = 10;
constexpr int ENTRY_SIZE = 256;

// The volume titles (through the message table).
constexpr const char* VOLUME_TITLES[STORY_VOLUMES] = {
    "The Hollow Moon", "Lanterns Below the Marsh", "The Drowned Chapel", "Ashes of Grimholt",
    "The Last Vigil"};
constexpr int VOLUME_WITH_X = 1;  // the second volume ...
constexpr int CHAPTER_WITH_X = 6; // ... carries X in place of its seventh chapter's number

// pod.ini in the program's folder.
bool podIniPresent() {
    std::FILE* file = DEBUG_FOPEN(POD_INI, "rb");
    if (!file) return false;
    DEBUG_FCLOSE(file);
    return true;
}

// The volume list: one entry per volume, disabled when its first mission is missing.
void fillVolumeList(CPickList& list) {
    for (int v = 0; v < STORY_VOLUMES; ++v) {
        char entry[ENTRY_SIZE];
        std::snprintf(entry, sizeof entry, "%s %d - '%s'", translate("Volume"), v + 1,
                      storyVolumeTitle(v));
        list.add(entry);
    }
    for (int v = 0; v < STORY_VOLUMES; ++v)
        list.enableItem(v, storyMissionExists(gStoryMissions[v * STORY_SLOTS]));
}

void fillChapterList(CPickList& list, int volume) {
    for (int c = 0; c < STORY_CHAPTERS[volume]; ++c) {
        char entry[ENTRY_SIZE];
        if (volume == VOLUME_WITH_X && c == CHAPTER_WITH_X)
            std::snprintf(entry, sizeof entry, "%s X", translate("Chapter"));
        else
            std::snprintf(entry, sizeof entry, "%s %d", translate("Chapter"), c + 1);
        list.add(entry);
    }
    enableChapterEntries(list, volume);
}

// The story menus until a chapter is chosen: its slot, or -1 when the volume list was left.
int chooseStoryChapter(int& volume) {
    for (;;) {
        CPickList volumes;
        fillVolumeList(volumes);
        volume = volumes.run(translate("Choose a story to play"), -1, 0);
        if (volume < 0) return -1;
        CPickList chapters;
        fillChapterList(chapters, volume);
        const int chapter = chapters.run(storyVolumeTitle(volume), -1, 0);
        if (chapter >= 0) return volume * STORY_SLOTS + chapter;
    }
}
} // namespace

int storyMissionExists(const char* name) {
    if (!name || !name[0]) return 0;
    std::FILE* file = openInDir(MISSION_FOLDER, name, "rb");
    if (!file) return 0;
    DEBUG_FCLOSE(file);
    return 1;
}

const char* storyVolumeTitle(int volume) {
    if (volume < 0 || volume >= STORY_VOLUMES) return "";
    return translate(VOLUME_TITLES[volume]);
}

void enableChapterEntries(CPickList& list, int volume) {
    for (int i = 0; i < list.getCount() && i < STORY_SLOTS; ++i)
        list.enableItem(i, storyMissionExists(gStoryMissions[volume * STORY_SLOTS + i]));
}

void CGame::startGame(int mode) {
    missionTime = 0.0f;
    levelBodyCount = 0;
    levelTime = 0.0f;
    totalBodyCount = 0;
    loadingSavedGameFlag = 0;
    CBitFont* const font = gEdFont;
    if (gThemeFont) gEdFont = gThemeFont;

    char fileName[MAX_PATH_SIZE] = {};
    bool chosen = false;
    if (mode == 1 || podIniPresent()) {
        if (gEdTools->chooseFile(translate("Select mission to play"), MISSION_FOLDER, "*.msn",
                                 fileName, 0)) {
            gTitleNumber = 0;
            gTitleTime = 0.0f;
            gTitleText[0] = 0;
            chosen = true;
        }
    } else {
        int volume = -1;
        const int slot = chooseStoryChapter(volume);
        if (slot >= 0 && storyMissionExists(gStoryMissions[slot])) {
            copyString(fileName, sizeof fileName, gStoryMissions[slot]);
            gTitleNumber = gVolumeYears[volume];
            copyString(gTitleText, sizeof gTitleText, storyVolumeTitle(volume));
            gTitleTime = TITLE_CARD_SECONDS;
            chosen = true;
        }
    }

    if (chosen) {
        gEventList.clearGameFlags();
        int keepWorld = 1;
        if (!equalFolded(fileName, gLastGameFile)) {
            copyString(gLastGameFile, sizeof gLastGameFile, fileName);
            keepWorld = 0;
        }
        initLoadScreen(gLevelIndicator, LOAD_STEPS, 0, -1);
        gSit->load(fileName, keepWorld);
        if (gSit->createHeros()) {
            gSit->prepare();
            gSit->run();
            if (loadRequestFlag) {
                loadRequestFlag = 0;
                loadGame(loadRequestName, 1);
            }
        }
        if (gLevelIndicator.active) closeLoadScreen(gLevelIndicator);
    }
    gEdFont = font;
}

// --- The network game ----------------------------------------------------------------------------

namespace {

// The missions of a network game, for as long as the lobby starts one.
void runNetworkMissions() {
    gLastGameFile[0] = 0;
    while (gNetGame.lobby()) {
        gSit->run();
        // Dropped by the other side during play: its notice (the history's line without sender)
        // stays on screen until a key.
        const int lines = gNetGame.chatHistoryCount;
        const SChatHistory* last = lines ? &gNetGame.chatHistory[lines - 1] : nullptr;
        if (gNetGame.role == NET_ROLE_NONE && last && last->id == 0 && !last->name[0])
            gEdTools->message("%s", last->text);
    }
}

} // namespace

void CGame::hostNetworkGame() {
    if (!gNetGame.host()) {
        gNetGame.disconnect(0);
        gEdTools->error("Can't init network to host game.");
        return;
    }
    char path[MAX_PATH_SIZE] = {};
    if (gEdTools->chooseFile("Select mission to play", "world", "*.msn", path, 0)) {
        // The name travels in an 80-byte field of the settings packet.
        if (std::strlen(path) < sizeof gNetGame.missionName) {
            copyString(gNetGame.missionName, sizeof gNetGame.missionName, path);
            runNetworkMissions();
        }
    }
    gNetGame.disconnect(1);
}

void CGame::joinNetworkGame() {
    char text[101];
    copyString(text, sizeof text, NET_DEFAULT_SERVER);
    CIpAddress server;
    for (;;) {
        if (!gEdTools->inputString("Enter Server IP", text, sizeof text, 1)) return;
        if (server.tryParse(text)) break;
        gEdTools->error("Invalid dotted decimal string: %s", text);
    }
    const int joined = gNetGame.join(server);
    if (joined) runNetworkMissions();
    gNetGame.disconnect(joined ? 1 : 0);
}
