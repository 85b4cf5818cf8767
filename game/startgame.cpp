// startgame.cpp - starting a game: hosting and joining a network game and running its missions.
#include "game/startgame.h"

#include <cstring>

#include "actors/mission.h"
#include "foundation/fileio.h"
#include "foundation/socket.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/netgame.h"
#include "ui/edtools.h"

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
