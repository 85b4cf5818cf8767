// netgame.h - the network game: a lockstep game of two players over datagrams.
//
// Only its start and stop exist yet: startup names the player and starts the socket library,
// shutdown leaves any session and ends the library.
#pragma once

#include <cstdint>

#include "foundation/socket.h"

constexpr int PLAYER_NAME_SIZE = 256;

class CNetGame {
public:
    // Deletes "netlog.txt", starts the socket library, takes the player name (USERNAME, else
    // USER, else COMPUTERNAME, else the host name, else "MyComputer") and leaves any session.
    void startup();
    // Leaves any session, closes the game's socket and ends the socket library.
    void shutdown();

    const char* playerName() const { return mPlayerName; }
    bool inSession() const { return mInSession; }

    // The network game's state: 0 while no network game runs. While it is not 0, "$" and the
    // inventory conditions refuse to work.
    int32_t state = 0;
    // The session's players: their count, each one's hero type and setting, and the index of
    // the player on this machine.
    // STAND-IN: the network session fills these; until then no session has players.
    int32_t playerCount = 0;
    int32_t playerHeroType[4] = {};
    int32_t playerSetting[4] = {};
    int32_t localPlayer = 0;

private:
    void leaveSession();

    CSocket mSocket;
    char mPlayerName[PLAYER_NAME_SIZE] = {};
    bool mInSession = false;
};

extern CNetGame gNetGame;
