// netgame.h - the network game: a lockstep game of two players over datagrams.
//
// Only its start and stop exist yet: startup names the player and starts the socket library,
// shutdown leaves any session and ends the library.
#pragma once

#include <cstdint>

#include "foundation/socket.h"
#include "game/controls.h"

constexpr int PLAYER_NAME_SIZE = 256;

// The machine's role and the game's phase.
constexpr int32_t NET_ROLE_NONE = 0;
constexpr int32_t NET_ROLE_SERVER = 1;
constexpr int32_t NET_ROLE_CLIENT = 2;
constexpr int32_t NET_PHASE_PLAYING = 3;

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

    // The game loop's and the frame step's side of a session.
    // STAND-IN: the network session replaces these least forms of single play: no role, the
    // synchronisation reached at once, no frame waiting, the local hero's record as the own
    // controls, nothing to leave.
    int32_t role = NET_ROLE_NONE;
    int32_t phase = 0;
    int32_t nextFrameReady = 0;
    // 1 when every player reached the stage (1 or more).
    int syncPlayers(int stage);
    // One server frame (in single play: a fresh simulation seed).
    void processServerFrame();
    // One client frame: the other side's packets applied.
    void processClientFrame();
    // The simulation seed both machines share while a session runs (role not 0).
    uint32_t randomSeed = 0;
    // Where the local input is written: without a session the local hero's control record (a
    // record of its own while there is no local hero).
    SPlayerControls& getMyControls();
    // Leaves or ends the session (handshake: tell the other side).
    void disconnect(int handshake);

private:
    void leaveSession();

    CSocket mSocket;
    char mPlayerName[PLAYER_NAME_SIZE] = {};
    bool mInSession = false;
    SPlayerControls mNoHeroControls;
};

extern CNetGame gNetGame;
