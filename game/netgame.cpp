// netgame.cpp - start and stop of the network game.
#include "game/netgame.h"

#include <cstdlib>
#include <cstring>

#include "foundation/fileio.h"
#include "foundation/strutil.h"
#include "foundation/sysservices.h"
#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "game/hero.h"
#include "game/herotable.h"
#include "platform/platform.h"

CNetGame gNetGame;

namespace {

void copyName(char* out, const char* name) { copyString(out, PLAYER_NAME_SIZE, name); }

const char* environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

} // namespace

// STAND-IN: the network game (sessions, lockstep frames, the log) replaces startup and
// shutdown, which only name the player and start and stop the socket library.
void CNetGame::startup() {
    removeFile("netlog.txt");
    startWinsock();
    // USERNAME (USER in its place), else COMPUTERNAME, else the system's computer name.
    if (!userNameVariable(mPlayerName, PLAYER_NAME_SIZE)) {
        if (const char* computer = environmentValue("COMPUTERNAME")) {
            copyName(mPlayerName, computer);
        } else if (plat::computerName(mPlayerName, PLAYER_NAME_SIZE) <= 0 || !mPlayerName[0]) {
            copyName(mPlayerName, "MyComputer");
        }
    }
    leaveSession();
}

void CNetGame::shutdown() {
    leaveSession();
    mSocket.close();
    stopWinsock();
}

void CNetGame::leaveSession() { mInSession = false; }

// STAND-IN: the network session's synchronisation replaces this; without a session it is reached.
int CNetGame::syncPlayers(int) { return 1; }

// STAND-IN: the network session's server frame replaces this; until then the simulation keeps
// its generator's sequence.
void CNetGame::processServerFrame() {}

// STAND-IN: the network session's client frame replaces this; without a session no packet
// arrives.
void CNetGame::processClientFrame() {}

// STAND-IN: the network session's player entries replace this; without a session the local
// hero's record is the own one.
SPlayerControls& CNetGame::getMyControls() {
    if (auto* hero = static_cast<CHero*>(actorCast(gLocalHero, gTypeCHero.hash)))
        return hero->controls;
    return mNoHeroControls;
}

// STAND-IN: the network session replaces this; without a session there is nothing to leave.
void CNetGame::disconnect(int) { leaveSession(); }
