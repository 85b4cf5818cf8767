// netgame.cpp - start and stop of the network game.
#include "game/netgame.h"

#include <cstdlib>
#include <cstring>

#include "foundation/fileio.h"
#include "foundation/strutil.h"
#include "foundation/sysservices.h"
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

void CNetGame::leaveSession() {
    mInSession = false;
}
