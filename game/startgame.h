// startgame.h - starting a game: the story menus (a volume, then a chapter) or the mission file
// chooser, the title card, loading the mission with its heroes and running it, and the chain of
// saved games loaded from it (CGame::startGame, game/game.h); and the network game's host and join
// operations (CGame::hostNetworkGame, CGame::joinNetworkGame). Main thread only.
//
// Hosting: the network game hosts (an error box "Can't init network to host game." when it
// cannot), the file chooser asks for the mission ("Select mission to play", world\*.msn), and
// the mission runs for as long as the lobby starts a game; the game is then left with
// handshake. Joining: the prompt "Enter Server IP" (up to 100 characters, from
// NET_DEFAULT_SERVER) asks again after the box "Invalid dotted decimal string: %s" until the
// text is an address or the prompt is cancelled; then the same as hosting after a join.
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

// The server address the join prompt offers first.
constexpr const char* NET_DEFAULT_SERVER = "127.0.0.1";
