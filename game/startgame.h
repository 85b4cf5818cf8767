// startgame.h - starting a game: the story menus (a volume, then a chapter) or the mission file
// chooser, the title card, loading the mission with its heroes and running it, and the chain of
// saved games loaded from it (CGame::startGame, game/game.h). Main thread only.
#pragma once

#include <cstdint>

class CPickList;

// --- The story ------------------------------------------------------------------------------------
constexpr int STORY_VOLUMES = 5;
constexpr int STORY_SLOTS = 13; // slots per volume
// Slot volume x 13 + chapter holds the mission file (folder "world") of that chapter; an empty
// name is no mission. Writable so that tests can place missions of their own.
extern const char* gStoryMissions[STORY_VOLUMES * STORY_SLOTS];
// The number the title card shows for each volume.
extern const int32_t gVolumeYears[STORY_VOLUMES];
// The chapters of each volume: 5, 7, 11, 4 and 1.
extern const int STORY_CHAPTERS[STORY_VOLUMES];
constexpr float TITLE_CARD_SECONDS = 8.0f;

// Disables every entry of the chapter list whose mission file (gStoryMissions[volume x 13 +
// entry]) cannot be opened in "world"; the others are enabled. volume 0..4.
void enableChapterEntries(CPickList& list, int volume);
// 1 when the mission file can be opened in "world" (an empty or null name cannot).
int storyMissionExists(const char* name);
// The translated title of a volume (0..4), as the chapter list's heading and the title card show
// it.
const char* storyVolumeTitle(int volume);
