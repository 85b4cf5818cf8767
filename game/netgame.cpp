// netgame.cpp - the network game: the network clock, the packets, the lobby, the
// synchronisation stages and the lockstep frames.
#include "game/netgame.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "actors/mission.h"
#include "actors/simrandom.h"
#include "foundation/clock.h"
#include "foundation/crandom.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "foundation/sysservices.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "game/hero.h"
#include "game/heroplaceholder.h"
#include "game/herotable.h"
#include "platform/platform.h"
#include "raster/backend.h"
#include "raster/keyboardclear.h"
#include "raster/screen.h"
#include "ui/edkeys.h"
#include "ui/edtools.h"

// Runs a lockstep network game over datagrams that may be lost, repeated or reordered. The server
// makes the frames, each with a seed, a frame time and the players' controls, and the machines
// simulate the same ones. A session goes from host or join through lobby and syncPlayers to
// processServerFrame or processClientFrame, and disconnect returns it to idle. Incoming packets
// change the shared CNetGame state inside receive, so role, player list and indices can differ
// after that call and the loops test role again. Settings, chat, sync stages and frames are
// repeated until an acknowledgement arrives or a limit ends the attempt.
CNetGame gNetGame;

namespace {

// --- The network clock ---------------------------------------------------------------------

uint32_t sNetClock = 1;
uint32_t sNetClockTicks = 0; // the program clock's ticks / 18 at the last update

// Network times count 65536 units to the second, so a float number of seconds times this gives
// units.
constexpr int32_t NET_SECOND = 65536;
constexpr uint32_t NET_CLOCK_STEP_CAP = 0x20000; // 2 s

// Used to make a timer look long expired, so that the next check sends at once. Just after a reset
// the subtraction wraps below zero, which does no harm because times are compared by their
// difference.
NetTime secondsAgo(float seconds) { return NetTime(sNetClock - uint32_t(seconds * NET_SECOND)); }

// --- Packets -------------------------------------------------------------------------------

constexpr int ADDRESS_BYTES = 8;
// Eight integers and three floats of four bytes each; CPacketOut::controls and CPacketIn::controls
// must keep to this.
constexpr int CONTROLS_BYTES = 44;
// A 20-byte name, an 8-byte address and three integers make the 40 bytes of one settings entry.
constexpr int GS_PLAYER_BYTES = 40;
constexpr int MAX_AIM_MODE = 2;
constexpr float MAX_FRAME_SECONDS = 60.0f; // a frame time beyond this is no frame of ours
// Four bytes more than the largest datagram, for the length word that stands in front and isn't
// sent.
constexpr int PACKET_BUFFER = NET_MAX_DATAGRAM + 4;

// A packet under construction in its in-memory form: the length word, the kind, the fields.
class CPacketOut {
public:
    // Writing starts behind the four bytes of the length word, which finish fills in once the size
    // is known.
    explicit CPacketOut(uint8_t kind) {
        mLength = 4;
        u8(kind);
    }
    void u8(uint8_t v) { mBytes[mLength++] = v; }
    // Bytes go out lowest first by shifting, so the format doesn't depend on the machine's byte
    // order.
    void i32(int32_t v) {
        const uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; ++i) u8(uint8_t(u >> (8 * i)));
    }
    // The bit pattern is sent, not a rounded text, so both machines calculate with exactly the
    // same value.
    void f32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        i32(int32_t(u));
    }
    // Copies at most size - 1 characters and fills the rest with zeros, so the field has a fixed
    // length and ends in a zero, as CPacketIn::chars demands. "abc" in a 20-byte field becomes 3
    // characters and 17 zeros.
    void chars(const char* text, int size) {
        int i = 0;
        for (; i < size - 1 && text[i]; ++i) u8(uint8_t(text[i]));
        for (; i < size; ++i) u8(0);
    }
    void address(const CSocketAddress& a) {
        for (uint8_t b : a.ip.bytes) u8(b);
        u8(uint8_t(a.port));
        u8(uint8_t(a.port >> 8));
        u8(0);
        u8(0);
    }
    void controls(const SPlayerControls& c) {
        // The reader takes the fields in this same order, so a change here needs the same change
        // in CPacketIn::controls.
        for (int32_t v : {c.forward, c.back, c.run, c.fire, c.useItem, c.light, c.draw, c.jump})
            i32(v);
        f32(c.strafe);
        f32(c.turn);
        f32(c.pitch);
    }
    // The finished packet: the length word written.
    const uint8_t* finish() {
        // The count includes the length word itself: a packet with one integer has 4 + 1 + 4 = 9
        // bytes, the value netPacketSize gives for its kind.
        const uint32_t n = uint32_t(mLength);
        for (int i = 0; i < 4; ++i) mBytes[i] = uint8_t(n >> (8 * i));
        return mBytes;
    }

private:
    uint8_t mBytes[PACKET_BUFFER] = {};
    int mLength = 0;
};

// Reads the fields of a datagram whose length was checked against its kind: every read stays
// inside it. A field that fails its check clears ok; the caller then drops the packet.
class CPacketIn {
public:
    explicit CPacketIn(const uint8_t* datagram) : mBytes(datagram) {}
    int32_t i32() {
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= uint32_t(mBytes[mPos++]) << (8 * i);
        return int32_t(u);
    }
    float f32() {
        const uint32_t u = uint32_t(i32());
        float v;
        std::memcpy(&v, &u, 4);
        // Infinities and NaN are refused because these values go on into frame times and controls,
        // where they would spread through the simulation.
        if (!std::isfinite(v)) ok = false;
        return v;
    }
    // A character field: it must end inside its size; control characters become '?'.
    void chars(char* out, int size) {
        const uint8_t* field = mBytes + mPos;
        // The position passes the whole field before the check, so the fields behind it are read
        // from the right place even when this one fails.
        mPos += size;
        const void* end = std::memchr(field, 0, size_t(size));
        if (!end) {
            // Without a zero inside the field the text has no end; out still becomes an empty
            // string, so the caller never holds uninitialised characters.
            ok = false;
            out[0] = 0;
            return;
        }
        const int length = int(static_cast<const uint8_t*>(end) - field);
        for (int i = 0; i < length; ++i)
            out[i] = (field[i] < 32 || field[i] == 127) ? '?' : char(field[i]);
        out[length] = 0;
    }
    CSocketAddress address() {
        CSocketAddress a;
        for (uint8_t& b : a.ip.bytes) b = mBytes[mPos++];
        a.port = uint16_t(mBytes[mPos] | (mBytes[mPos + 1] << 8));
        mPos += 4; // the port and two bytes of padding
        return a;
    }
    SPlayerControls controls() {
        SPlayerControls c;
        for (int32_t* v :
             {&c.forward, &c.back, &c.run, &c.fire, &c.useItem, &c.light, &c.draw, &c.jump})
            *v = i32();
        c.strafe = f32();
        c.turn = f32();
        c.pitch = f32();
        return c;
    }
    // A value out of range is returned as read, with only ok cleared, so callers must test ok
    // before using it. The same holds for aimMode and flag.
    int32_t heroType() {
        const int32_t v = i32();
        if (v < 0 || v >= HERO_TYPE_COUNT) ok = false;
        return v;
    }
    int32_t aimMode() {
        const int32_t v = i32();
        if (v < 0 || v > MAX_AIM_MODE) ok = false;
        return v;
    }
    int32_t flag() {
        const int32_t v = i32();
        if (v != 0 && v != 1) ok = false;
        return v;
    }
    void skip(int bytes) { mPos += bytes; }

    // Stays false after the first failure, so a caller can read several fields and test once.
    bool ok = true;

private:
    const uint8_t* mBytes;
    int mPos = 1; // behind the kind byte
};

// Address and port together identify a player; the packets carry no player number.
bool sameAddress(const CSocketAddress& a, const CSocketAddress& b) {
    return a.ip.value() == b.ip.value() && a.port == b.port;
}

// One player's entry of a settings packet.
struct SGSPlayer {
    char name[NET_NAME_SIZE];
    CSocketAddress address;
    int32_t heroType, aimMode, ready;
};

// The fields of a settings packet, read and checked.
struct SGameSettings {
    int32_t id = 0;
    int32_t seed = 0;
    char missionName[NET_MISSION_NAME_SIZE] = {};
    int32_t playerCount = 0;
    SGSPlayer players[MAX_NET_PLAYERS] = {};
};

// A mission name from outside: a plain name ending ".msn" that exists in "world".
bool isOfferedMission(const char* name) {
    char path[MAX_PATH_SIZE];
    const size_t length = std::strlen(name);
    // Five characters is the shortest name that has something before the suffix, such as "a.msn";
    // the test also keeps the suffix pointer inside the string.
    if (length < 5 || !equalFolded(name + length - 4, ".msn")) return false;
    if (!contentPath(path, "world", name)) return false;
    // The mission must exist on this machine as well, since it is loaded from here and isn't sent
    // over the network.
    return getFileSize("world", name) >= 0;
}

// Reads a settings datagram; false when a field fails its check.
bool readGameSettings(const uint8_t* datagram, SGameSettings& out) {
    CPacketIn in(datagram);
    out.id = in.i32();
    out.seed = in.i32();
    in.chars(out.missionName, NET_MISSION_NAME_SIZE);
    out.playerCount = in.i32();
    // The count is checked before it drives the loop, as it decides how many entries of players
    // are written.
    if (!in.ok || out.playerCount < 0 || out.playerCount > MAX_NET_PLAYERS) return false;
    for (int i = 0; i < out.playerCount; ++i) {
        SGSPlayer& p = out.players[i];
        in.chars(p.name, NET_NAME_SIZE);
        p.address = in.address();
        p.heroType = in.heroType();
        p.aimMode = in.aimMode();
        p.ready = in.flag();
    }
    if (!in.ok) return false;
    // Two entries with one address couldn't be told apart when applyNewGameSettings matches
    // entries to players.
    if (out.playerCount == 2 && sameAddress(out.players[0].address, out.players[1].address))
        return false;
    return isOfferedMission(out.missionName);
}

const char* environmentValue(const char* name) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as not set.
    return value && *value ? value : nullptr;
}

constexpr const char* DISCONNECTED = "You have been disconnected from the game";

} // namespace

// --- The network clock -------------------------------------------------------------------------

void netClockReset() {
    sNetClock = 1;
    // Takes the present tick count as the new base, so time before the reset isn't added by the
    // next update.
    sNetClockTicks = readClock() / 18;
}

void netClockUpdate() {
    const uint32_t ticks = readClock() / 18;
    // The unsigned difference stays right when the tick count wraps. A step backwards shows up as
    // negative and is dropped, while the base still moves to the new count.
    const int32_t step = int32_t(ticks - sNetClockTicks);
    sNetClockTicks = ticks;
    if (step <= 0) return;
    // A long stall counts as two seconds at most: ten seconds without an update add 131072 units,
    // not 655360. One blocked stretch therefore can't use up the silence limit by itself.
    sNetClock += uint32_t(step) > NET_CLOCK_STEP_CAP ? NET_CLOCK_STEP_CAP : uint32_t(step);
}

NetTime netClockNow() { return NetTime(sNetClock); }

float netTimeDiff(NetTime a, NetTime b) {
    // Positive when b is the later time. The signed difference survives a wrap of the counter as
    // long as the two times lie less than about nine hours apart.
    const float s = float(int32_t(uint32_t(b) - uint32_t(a))) / float(NET_SECOND);
    return s < -30.0f ? -30.0f : (s > 30.0f ? 30.0f : s);
}

float netSecondsSince(NetTime t) {
    const float s = float(int32_t(sNetClock - uint32_t(t))) / float(NET_SECOND);
    // A time in the future counts as 0, and the result stops at 30, so timeouts compared with it
    // must be shorter than that. 98304 units make 1.5 seconds.
    return s < 0.0f ? 0.0f : (s > 30.0f ? 30.0f : s);
}

// Sizes include the unsent length word, so processPacket compares a datagram with the size minus
// 4. A simulation frame is 4 + 1 + 3 * 4 + 2 * 44 = 105. Any change to a packet's fields must be
// made here too, or receivers drop it; unknown kinds give 0.
int netPacketSize(int kind) {
    switch (kind) {
    case eJoinRequest:
        return 41;
    case eJoinAccepted:
        return 113;
    case eChat:
        return 265;
    case eMyStateChanged:
        return 41;
    case eGameSettingsChanged:
        return 177;
    case eSimFrame:
        return 105;
    case eSimFrameAck:
        return 53;
    case eJoinRefused:
    case ePing:
    case ePingReply:
    case eChatAck:
    case eSyncStage:
    case eSyncStageAck:
    case eGameSettingsAck:
    case eStatus:
        return 9;
    default:
        return 0;
    }
}

// --- Start and stop ----------------------------------------------------------------------------

CNetGame::CNetGame() { copyString(localName, NET_NAME_SIZE, "MyComputer"); }

void CNetGame::startup() {
    removeFile("netlog.txt");
    netClockReset();
    startWinsock();
    // USERNAME (USER in its place), else COMPUTERNAME, else the system's computer name; the
    // name is cut to fit its 20-byte field.
    char name[256] = {};
    if (!userNameVariable(name, sizeof name)) {
        if (const char* computer = environmentValue("COMPUTERNAME")) {
            copyString(name, sizeof name, computer);
        } else if (plat::computerName(name, sizeof name) <= 0 || !name[0]) {
            copyString(name, sizeof name, "MyComputer");
        }
    }
    copyString(localName, NET_NAME_SIZE, name);
    chatHistoryCount = 0;
    chatOutCount = 0;
    // Brings the object into its idle state: no role, no players and indices of -1.
    disconnect(0);
}

void CNetGame::shutdown() {
    // Leaves without the handshake, so a peer gets no goodbye and finds out by its own timeout.
    disconnect(0);
    socket.close();
    stopWinsock();
}

// --- Sending -----------------------------------------------------------------------------------

void CNetGame::sendToAddress(const CSocketAddress& to, const uint8_t* packet) {
    // Reads back the length word that finish wrote and takes its four bytes off; the datagram
    // starts at the kind byte.
    const int length = int(uint32_t(packet[0]) | uint32_t(packet[1]) << 8 |
                           uint32_t(packet[2]) << 16 | uint32_t(packet[3]) << 24) -
                       4;
    // While a tap is set it gets the packet in place of the socket, whether or not the socket is
    // open.
    if (sendTap) {
        sendTap(to, packet + 4, length);
        return;
    }
    if (socket.isOpen()) socket.send(packet + 4, length, &to);
}

void CNetGame::send(int index, const uint8_t* packet) {
    // Checked against playerCount, so an index kept from before a removal ends in GTFO when it has
    // fallen off the list.
    if (index < 0 || index >= playerCount) GTFO("CNetGame::send - invalid player index");
    sendToAddress(players[index].address, packet);
}

// A value other than 0 asks for an answer and 0 is that answer; a 0 is never answered, so two
// machines can't go on replying to each other.
void CNetGame::sendStatus(const CSocketAddress& to, int32_t value) {
    CPacketOut p(eStatus);
    p.i32(value);
    sendToAddress(to, p.finish());
}

// --- Players -----------------------------------------------------------------------------------

int CNetGame::findPlayer(const CSocketAddress& address) const {
    for (int i = 0; i < playerCount; ++i)
        if (sameAddress(players[i].address, address)) return i;
    return -1;
}

int CNetGame::addPlayer(const CSocketAddress& address, const char* name, int32_t heroType,
                        int32_t aimMode) {
    if (playerCount >= MAX_NET_PLAYERS) GTFO("CNetGame::addPlayer - too many players!");
    SNetPlayer& p = players[playerCount];
    // Clears the whole slot, since it may still hold a player who left.
    p = SNetPlayer{};
    copyString(p.name, NET_NAME_SIZE, name);
    p.heroType = heroType;
    p.aimMode = aimMode;
    p.address = address;
    p.ping = -1.0f;
    // Starting the timers 30 seconds back makes the first ping and the first settings packet due
    // at once.
    p.lastPingSent = p.lastPingReply = p.lastSettingsSent = secondsAgo(30.0f);
    // One behind the present id, so the newcomer counts as not having the settings and the lobby
    // sends them.
    p.settingsAcked = settingsId - 1;
    return playerCount++;
}

void CNetGame::removePlayer(int index) {
    if (index < 0 || index >= playerCount) GTFO("CNetGame::removePlayer - invalid player index");
    if (index == myIndex) GTFO("CNetGame::removePlayer - tried to remove myself!");
    // An index of -1 tells the loops in join and disconnect that the server is gone.
    if (serverIndex == index) serverIndex = -1;
    // The chat columns are indexed by player, so they move down with the list; otherwise a pending
    // message would be credited to the wrong player.
    for (int i = index; i + 1 < playerCount; ++i) {
        players[i] = players[i + 1];
        for (int m = 0; m < chatOutCount; ++m) {
            chatOut[m].acked[i] = chatOut[m].acked[i + 1];
            chatOut[m].lastSent[i] = chatOut[m].lastSent[i + 1];
        }
    }
    --playerCount;
    // Indices behind the gap follow their players: after player 0 is removed, a server at 1 is
    // found at 0.
    if (serverIndex > index) --serverIndex;
    if (myIndex > index) --myIndex;
}

void CNetGame::updatePing(int index, float intervalSeconds) {
    if (index < 0 || index >= playerCount) GTFO("CNetGame::updatePing - invalid player index");
    netClockUpdate();
    SNetPlayer& p = players[index];
    if (index == myIndex) {
        p.ping = 0.0f;
        p.lastPingSent = p.lastPingReply = netClockNow();
        return;
    }
    // At most one ping in 0.4 seconds for a player, however often the loops call this.
    if (netSecondsSince(p.lastPingSent) < 0.4f) return;
    const float sinceReply = netSecondsSince(p.lastPingReply);
    // An unknown ping is retried as soon as the limit above allows; a known one is refreshed when
    // its last reply is older than the interval.
    if (p.ping < 0.0f || sinceReply >= intervalSeconds) {
        if (sinceReply > 5.0f) p.ping = -1.0f;
        CPacketOut out(ePing);
        // Our own clock travels along and comes back unchanged in the reply, so the round trip is
        // measured without the two clocks having to agree.
        out.i32(netClockNow());
        send(index, out.finish());
        p.lastPingSent = netClockNow();
    }
}

// --- Chat --------------------------------------------------------------------------------------

void CNetGame::processChatOut(const char* text, int to) {
    // A full list is fatal and not a dropped message. Slots become free in resendChat, once a
    // message is acknowledged or 20 seconds old.
    if (chatOutCount > NET_CHAT_OUT_SLOTS - 1)
        GTFO("CNetGame::processChatOut - too many pending outgoing chat messages");
    netClockUpdate();
    SChatOut& m = chatOut[chatOutCount++];
    m = SChatOut{};
    // The id together with the sender's address and port lets the receiver recognise a repeated
    // message.
    m.id = ++mChatCounter;
    m.created = netClockNow();
    for (int i = 0; i < MAX_NET_PLAYERS; ++i) {
        // Players who aren't addressed, ourselves and empty slots start as acknowledged, so
        // resendChat waits only for real recipients.
        const bool addressed = i < playerCount && (to == -1 || to == i) && i != myIndex;
        m.acked[i] = addressed ? 0 : 1;
        // The old time makes the message due at once. Nothing is sent here; the next receive does
        // it through resendChat.
        m.lastSent[i] = secondsAgo(60.0f);
    }
    copyString(m.text, NET_CHAT_SIZE, text);
    CSocketAddress own;
    if (myIndex >= 0) own = players[myIndex].address;
    addChatHistory(own.ip, own.port, m.id, localName, m.text);
}

// Later messages move down one place, so the order of sending is kept but indices behind the
// removed one change.
void CNetGame::removeChatOut(int index) {
    if (index < 0 || index >= chatOutCount) GTFO("removeChatOut - invalid index");
    for (int i = index; i + 1 < chatOutCount; ++i) chatOut[i] = chatOut[i + 1];
    --chatOutCount;
}

void CNetGame::resendChat() {
    netClockUpdate();
    for (int m = 0; m < chatOutCount;) {
        SChatOut& msg = chatOut[m];
        bool all = true;
        for (int i = 0; i < playerCount; ++i) all = all && msg.acked[i];
        // A message leaves the list when nobody is missing or when 20 seconds have passed,
        // delivered or not. The index isn't advanced after a removal, because the next message has
        // moved into the same place.
        if (all || netSecondsSince(msg.created) > 20.0f) {
            removeChatOut(m);
            continue;
        }
        for (int i = 0; i < playerCount; ++i) {
            if (msg.acked[i]) continue;
            // The wait is four round trips held within 2 to 5 seconds: a ping of 0.1 gives 2, 0.8
            // gives 3.2, and an unknown ping counts as 2 seconds and gives 5.
            const float ping = players[i].ping < 0.0f ? 2.0f : players[i].ping;
            float wait = 4.0f * ping;
            wait = wait > 5.0f ? 5.0f : wait;
            wait = wait < 2.0f ? 2.0f : wait;
            if (netSecondsSince(msg.lastSent[i]) > wait) {
                CPacketOut out(eChat);
                out.i32(msg.id);
                out.chars(msg.text, NET_CHAT_SIZE);
                send(i, out.finish());
                msg.lastSent[i] = netClockNow();
            }
        }
        ++m;
    }
}

void CNetGame::addChatHistory(const CIpAddress& address, int32_t port, int32_t id, const char* name,
                              const char* text) {
    // A full history loses its oldest line. The eChat case looks for repeats here, so a line that
    // has gone is no longer recognised as already seen.
    if (chatHistoryCount == NET_CHAT_HISTORY_LINES) {
        std::memmove(chatHistory, chatHistory + 1,
                     sizeof(SChatHistory) * (NET_CHAT_HISTORY_LINES - 1));
        --chatHistoryCount;
    }
    SChatHistory& line = chatHistory[chatHistoryCount++];
    line.address = address;
    line.port = port;
    line.id = id;
    copyString(line.name, NET_NAME_SIZE, name);
    copyString(line.text, NET_CHAT_SIZE, text);
    gGame->displayMessage(line.text, 5.0f);
}

// --- Lobby settings ----------------------------------------------------------------------------

void CNetGame::gameSettingsChanged() {
    if (role != NET_ROLE_SERVER)
        GTFO("CNetGame::gameSettingsChanged - should only call this in server mode");
    netClockUpdate();
    // A new id makes the acknowledgements given so far out of date, so the lobby can't start until
    // the clients confirm the new settings.
    ++settingsId;
    if (myIndex >= 0) players[myIndex].settingsAcked = settingsId;
    // Ageing the timers lets the lobby's next pass send without waiting out the 0.2 seconds.
    for (int i = 0; i < playerCount; ++i)
        if (i != myIndex) players[i].lastSettingsSent = secondsAgo(30.0f);
}

void CNetGame::sendGameSettingsPacket(int index) {
    if (role != NET_ROLE_SERVER || phase != NET_PHASE_LOBBY)
        GTFO("CNetGame::sendGameSettingsPacket - should only call this in server lobby mode");
    if (index < 0 || index >= playerCount) GTFO("CNetGame::send - invalid player index");
    netClockUpdate();
    CPacketOut out(eGameSettingsChanged);
    out.i32(settingsId);
    out.i32(int32_t(randomSeed));
    out.chars(missionName, NET_MISSION_NAME_SIZE);
    out.i32(playerCount);
    for (int i = 0; i < MAX_NET_PLAYERS; ++i) {
        // Empty entries are sent as zeros, because the packet must have its fixed size whatever
        // the number of players.
        if (i >= playerCount) {
            for (int b = 0; b < GS_PLAYER_BYTES; ++b) out.u8(0);
            continue;
        }
        const SNetPlayer& p = players[i];
        out.chars(p.name, NET_NAME_SIZE);
        // The server is published under the address its client reached it by.
        const bool advertise = i == myIndex && advertisedAddress.port != 0;
        // The client looks for its server under the address it used to join. The server's own
        // entry holds the address its socket was bound to, which may differ, and the client would
        // then reject the settings.
        out.address(advertise ? advertisedAddress : p.address);
        out.i32(p.heroType);
        out.i32(p.aimMode);
        out.i32(p.ready);
    }
    send(index, out.finish());
    players[index].lastSettingsSent = netClockNow();
}

// Reports name, readiness, hero and aim mode to the server, and does nothing while either index is
// missing.
void CNetGame::sendMyStateChanged() {
    if (role != NET_ROLE_CLIENT || phase != NET_PHASE_LOBBY)
        GTFO("CNetGame::sendMyStateChanged - should only call this in client lobby mode");
    netClockUpdate();
    if (serverIndex < 0 || myIndex < 0) return;
    SNetPlayer& me = players[myIndex];
    CPacketOut out(eMyStateChanged);
    out.i32(netClockNow());
    out.chars(me.name, NET_NAME_SIZE);
    out.i32(me.ready);
    out.i32(me.heroType);
    out.i32(me.aimMode);
    send(serverIndex, out.finish());
    // Marks the report as unconfirmed. The lobby repeats it every 0.2 seconds or so until settings
    // come back that show the same name and readiness, since this packet has no acknowledgement of
    // its own.
    myStateDirty = 1;
    me.lastStateSent = netClockNow();
}

// Brings the player list into line with a settings packet: those not listed go, the others are
// updated, newcomers are added, and the list is then put in the packet's order. A result of 0
// makes the caller send no acknowledgement, so the server tries again.
int CNetGame::applyNewGameSettings(const uint8_t* datagram) {
    if (role != NET_ROLE_CLIENT || phase != NET_PHASE_LOBBY)
        GTFO("CNetGame::applyNewGameSettings - should only call this in client lobby mode");
    SGameSettings gs;
    if (!readGameSettings(datagram, gs) || myIndex < 0 || serverIndex < 0) return 0;
    randomSeed = uint32_t(gs.seed);
    int ownEntry = -1, serverEntry = -1;
    for (int e = 0; e < gs.playerCount; ++e) {
        if (sameAddress(gs.players[e].address, players[myIndex].address)) ownEntry = e;
        if (sameAddress(gs.players[e].address, players[serverIndex].address)) serverEntry = e;
    }
    // A packet that doesn't list both us and our server can't describe this session.
    if (ownEntry < 0 || serverEntry < 0) return 0;
    copyString(missionName, NET_MISSION_NAME_SIZE, gs.missionName);

    // Players the packet no longer lists leave; the others take the packet's values.
    int entryOf[MAX_NET_PLAYERS] = {-1, -1};
    // Runs from the end so that a removal shifts only players already handled; their entries in
    // entryOf shift with them.
    for (int i = playerCount - 1; i >= 0; --i) {
        int e = -1;
        for (int k = 0; k < gs.playerCount; ++k)
            if (sameAddress(gs.players[k].address, players[i].address)) e = k;
        if (e < 0) {
            // Can't be reached with our address in the packet, which was established above.
            if (i == myIndex) GTFO("Hell froze");
            removePlayer(i);
            for (int j = i; j + 1 < MAX_NET_PLAYERS; ++j) entryOf[j] = entryOf[j + 1];
            continue;
        }
        entryOf[i] = e;
    }
    bool matched[MAX_NET_PLAYERS] = {};
    for (int i = 0; i < playerCount; ++i) {
        const SGSPlayer& e = gs.players[entryOf[i]];
        matched[entryOf[i]] = true;
        SNetPlayer& p = players[i];
        if (i == myIndex) {
            // For our own entry the local values win. A difference means the server hasn't taken
            // our last report yet, so it is sent again, while serverIndex still refers to the old
            // order.
            myStateDirty = std::strcmp(e.name, p.name) != 0;
            if (e.ready != p.ready) myStateDirty = 1;
            if (myStateDirty) sendMyStateChanged();
            continue;
        }
        copyString(p.name, NET_NAME_SIZE, e.name);
        p.ready = e.ready;
        p.heroType = e.heroType;
        p.aimMode = e.aimMode;
    }
    // Packet entries that no present player matched are newcomers; addPlayer puts them at the end
    // until the sort below.
    for (int k = 0; k < gs.playerCount; ++k) {
        if (matched[k]) continue;
        const SGSPlayer& e = gs.players[k];
        const int i = addPlayer(e.address, e.name, e.heroType, e.aimMode);
        players[i].ready = e.ready;
        entryOf[i] = k;
    }

    // The list takes the packet's order.
    SNetPlayer sorted[MAX_NET_PLAYERS] = {};
    uint8_t acked[NET_CHAT_OUT_SLOTS][MAX_NET_PLAYERS] = {};
    NetTime sent[NET_CHAT_OUT_SLOTS][MAX_NET_PLAYERS] = {};
    int newMy = -1, newServer = -1;
    for (int i = 0; i < playerCount; ++i) {
        const int to = entryOf[i];
        sorted[to] = players[i];
        // The acknowledgement state of pending chat follows the players to their new places,
        // through copies because an exchange in place would overwrite one column.
        for (int m = 0; m < chatOutCount; ++m) {
            acked[m][to] = chatOut[m].acked[i];
            sent[m][to] = chatOut[m].lastSent[i];
        }
        if (i == myIndex) newMy = to;
        if (i == serverIndex) newServer = to;
    }
    for (int i = 0; i < playerCount; ++i) players[i] = sorted[i];
    for (int m = 0; m < chatOutCount; ++m)
        for (int i = 0; i < playerCount; ++i) {
            chatOut[m].acked[i] = acked[m][i];
            chatOut[m].lastSent[i] = sent[m][i];
        }
    // The indices change last, as the loop above still compares them with the old positions.
    myIndex = newMy;
    serverIndex = newServer;
    return 1;
}

// --- Frames ------------------------------------------------------------------------------------

SSimFrame* CNetGame::allocSimFrame(int32_t number) {
    // The caller gets a pointer into the array; it holds until discardSimFramesBefore next moves
    // the frames together.
    if (simFrameCount >= NET_SIM_HISTORY_FRAMES) GTFO("allocSimFrame - sim history list full");
    SSimFrame& f = simFrames[simFrameCount++];
    f = SSimFrame{};
    f.number = number;
    return &f;
}

// Searches the whole list, because frames can arrive out of order and are stored as they come.
int CNetGame::findSimFrame(int32_t number) const {
    for (int i = 0; i < simFrameCount; ++i)
        if (simFrames[i].number == number) return i;
    return -1;
}

// Moves the remaining frames together in place, so positions found before this call are no longer
// valid.
void CNetGame::discardSimFramesBefore(int32_t number) {
    int kept = 0;
    for (int i = 0; i < simFrameCount; ++i)
        if (simFrames[i].number >= number) simFrames[kept++] = simFrames[i];
    simFrameCount = kept;
}

void CNetGame::traceFrame(const SSimFrame& frame) {
    // The simulation state as both machines must hold it before this frame: every actor's
    // checksum, the simulation generator and the frame number, folded into 64 bits.
    uint32_t crc = 0;
    gSit->addToChecksum(crc);
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t word : {crc, simSeed, uint32_t(frame.number)})
        for (int b = 0; b < 4; ++b) {
            hash ^= (word >> (8 * b)) & 0xFF;
            hash *= 1099511628211ull;
        }
    // %a prints floats as exact hexadecimal, so traces from two machines can be compared as text
    // without rounding hiding a difference.
    std::fprintf(stderr, "netframe %d seed %d dt %a", frame.number, frame.seed,
                 double(frame.frameTime));
    for (const SPlayerControls& c : frame.controls)
        std::fprintf(stderr, " | %d %d %d %d %d %d %d %d %a %a %a", c.forward, c.back, c.run,
                     c.fire, c.useItem, c.light, c.draw, c.jump, double(c.strafe), double(c.turn),
                     double(c.pitch));
    std::fprintf(stderr, " | hash %016llx\n", static_cast<unsigned long long>(hash));
}

// Prepares one simulation step from a frame. Server and client both come through here, so they
// step with the same seed, frame time and controls.
void CNetGame::applySimFrameHistory(const SSimFrame& frame) {
    if (myIndex < 0) GTFO("CNetGame::applySimFrameHistory - I'm not in the player list!");
    randomSeed = uint32_t(frame.seed);
    gGame->slamDT(frame.frameTime);
    // Player i steers hero i, which works because the list has the same order on both machines.
    for (int i = 0; i < playerCount && i < MAX_HEROS; ++i) {
        CMorvexActor* actor = gHeros[i];
        if (actor && actorCast(actor, gTypeCHero.hash))
            static_cast<CHero*>(actor)->controls = frame.controls[i];
    }
    if (std::getenv("GRIM_NET_TRACE")) traceFrame(frame);
    // Counts the frame as done. The client's acknowledgement and the server's choice of frames to
    // keep and send all rest on this number.
    players[myIndex].nextSimFrame = frame.number + 1;
}

void CNetGame::sendSimFrameAck() {
    if (role != NET_ROLE_CLIENT)
        GTFO("CNetGame::sendSimFrameAck - should only be called in client mode");
    if (phase != NET_PHASE_PLAYING)
        GTFO("CNetGame::sendSimFrameAck - should only be called in the game loop");
    if (serverIndex < 0) GTFO("CNetGame::sendSimFrameAck - server not in player list");
    if (myIndex < 0) GTFO("CNetGame::sendSimFrameAck - I'm not in player list");
    netClockUpdate();
    CPacketOut out(eSimFrameAck);
    // Names the next frame wanted, which confirms all frames before it at once, so a lost
    // acknowledgement is made good by a later one.
    out.i32(players[myIndex].nextSimFrame);
    // The client's input reaches the server only in this packet, and comes back to the client
    // inside a later frame.
    out.controls(players[myIndex].controls);
    send(serverIndex, out.finish());
    lastAckTime = netClockNow();
}

void CNetGame::checkServerSilence() {
    // A client that stopped acknowledging would make the server hold frames without end: after
    // 10 s without an acknowledgement, or 500 frames held for it, the game ends.
    const int32_t own = players[myIndex].nextSimFrame;
    for (int i = 0; i < playerCount; ++i) {
        if (i == myIndex) continue;
        // On the server lastFrameTime is renewed by the clients' acknowledgements, in the
        // eSimFrameAck case.
        if (netSecondsSince(lastFrameTime) > NET_SILENCE_SECONDS ||
            own - players[i].nextSimFrame >= NET_MAX_HELD_FRAMES) {
            // The message comes after disconnect, which empties the chat history. The return is
            // needed too, since the player list is now gone.
            disconnect(1);
            addChatHistory(CIpAddress(), 0, 0, "", DISCONNECTED);
            return;
        }
    }
}

void CNetGame::processServerFrame() {
    // In single play the step draws its own fresh seed (CGame::simulate), so no second one
    // is drawn here.
    if (role == NET_ROLE_NONE) return;
    netClockUpdate();
    if (role != NET_ROLE_SERVER || phase != NET_PHASE_PLAYING) return;
    if (myIndex < 0) GTFO("CNetGame::processServerFrame - I'm not in player list!");
    if (myIndex != serverIndex)
        GTFO("CNetGame::processServerFrame - I'm not the server in the player list!");
    for (int i = 0; i < playerCount; ++i) updatePing(i, 10.0f);
    receive();
    // A packet or the silence check may have ended the session; going on would index the list with
    // -1.
    if (role != NET_ROLE_SERVER) return;
    checkServerSilence();
    if (role != NET_ROLE_SERVER) return;

    // Finds the oldest frame somebody still needs. With the server at 120 and the client at 115,
    // frames 115 to 119 stay.
    int32_t lowest = players[myIndex].nextSimFrame;
    for (int i = 0; i < playerCount; ++i)
        if (players[i].nextSimFrame < lowest) lowest = players[i].nextSimFrame;
    discardSimFramesBefore(lowest);

    const int32_t number = players[myIndex].nextSimFrame;
    const int held = findSimFrame(number);
    SSimFrame* frame = held >= 0 ? &simFrames[held] : allocSimFrame(number);
    frame->seed = grimRand();
    frame->frameTime = gGame->getFrameTime();
    // Uses the controls last received, so the server doesn't wait for the client; late input
    // simply takes effect in a later frame.
    for (int i = 0; i < playerCount; ++i) frame->controls[i] = players[i].controls;
    // The server applies the frame before sending it. That raises its own counter, so a client
    // that is up to date has a gap of exactly 1 below.
    applySimFrameHistory(*frame);

    for (int i = 0; i < playerCount; ++i) {
        if (i == myIndex) continue;
        const int32_t gap = players[myIndex].nextSimFrame - players[i].nextSimFrame;
        if (gap < 1) GTFO("CNetGame::processServerFrame - player is ahead of the server!?!!");
        // Unconfirmed frames are sent again on each pass, oldest first and at most
        // NET_FRAMES_PER_SEND. With the client at 118 and the server at 121, frames 118, 119 and
        // 120 go out, so a lost one is replaced a pass later.
        const int count = gap < NET_FRAMES_PER_SEND ? gap : NET_FRAMES_PER_SEND;
        for (int k = 0; k < count; ++k) {
            const int at = findSimFrame(players[i].nextSimFrame + k);
            if (at < 0)
                GTFO("CNetGame::processServerFrame - client needs frame, but we don't have it in "
                     "history!");
            const SSimFrame& f = simFrames[at];
            CPacketOut out(eSimFrame);
            out.i32(f.number);
            out.i32(f.seed);
            out.f32(f.frameTime);
            // Both control blocks go out whatever the number of players, because the packet has a
            // fixed size.
            out.controls(f.controls[0]);
            out.controls(f.controls[1]);
            send(i, out.finish());
        }
    }
}

void CNetGame::checkClientSilence() {
    // A server that stopped sending frames (or Escape while waiting for one) ends the game.
    if (netSecondsSince(lastFrameTime) > NET_SILENCE_SECONDS ||
        gKeyboard->wasPressed(eScanEscape) || gQuitting) {
        // Tells the server we are leaving, and then leaves the role empty, which ends the wait in
        // processClientFrame.
        disconnect(1);
        addChatHistory(CIpAddress(), 0, 0, "", DISCONNECTED);
    }
}

void CNetGame::processClientFrame() {
    netClockUpdate();
    if (role != NET_ROLE_CLIENT || phase != NET_PHASE_PLAYING || serverIndex < 0) return;
    if (myIndex < 0) GTFO("CNetGame::processClientFrame - I'm not in player list!");
    updatePing(serverIndex, 10.0f);
    receive();
    if (role != NET_ROLE_CLIENT) return;
    // The client can't simulate ahead, so it stays here until the next frame has arrived or the
    // session is over.
    while (findSimFrame(players[myIndex].nextSimFrame) < 0) {
        receive();
        if (role != NET_ROLE_CLIENT) return;
        // The frame may be missing because our acknowledgement was lost, so it is repeated after
        // 0.1 seconds.
        if (netSecondsSince(lastAckTime) > 0.1f) sendSimFrameAck();
        if (findSimFrame(players[myIndex].nextSimFrame) >= 0) break;
        // The wait can last for many passes, and without this the program's messages wouldn't be
        // handled meanwhile.
        pumpMessages();
        checkClientSilence();
        if (role != NET_ROLE_CLIENT) return;
    }
    const SSimFrame frame = simFrames[findSimFrame(players[myIndex].nextSimFrame)];
    applySimFrameHistory(frame);
    lastFrameTime = netClockNow();
    // Follows the step, so the acknowledgement already asks for the frame after it.
    sendSimFrameAck();
    discardSimFramesBefore(players[myIndex].nextSimFrame);
    // Records whether another frame is already waiting, which means the client is running behind.
    nextFrameReady = findSimFrame(players[myIndex].nextSimFrame) >= 0;
}

// In single play this is the hero's own set of controls. In a network game it is the player's
// entry, which reaches the hero only by way of a frame, so local input takes effect at the same
// frame on both machines.
SPlayerControls& CNetGame::getMyControls() {
    if (role == NET_ROLE_NONE) {
        if (auto* hero = static_cast<CHero*>(actorCast(gLocalHero, gTypeCHero.hash)))
            return hero->controls;
        // A stand-by set, so that callers can write controls even when there is no local hero.
        return mNoHeroControls;
    }
    if (myIndex < 0) GTFO("CNetGame::getMyControls - I'm not in the player list!");
    return players[myIndex].controls;
}

// --- Receiving ---------------------------------------------------------------------------------

void CNetGame::receive() {
    // Static, so processPacket must not lead back into receive while it reads the datagram. Its
    // disconnect(0) calls keep to this, as they skip the handshake loops.
    static uint8_t buffer[NET_MAX_DATAGRAM + 1];
    // Takes everything that is waiting. A packet may end the session, but the loop goes on as long
    // as the socket is open.
    while (socket.isOpen()) {
        CSocketAddress from;
        const int n = socket.receive(buffer, NET_MAX_DATAGRAM, &from);
        if (n < 0) {
            // A datagram too long for the buffer is gone; anything else means none is waiting.
            if (errno == EMSGSIZE) continue;
            break;
        }
        if (n == 0) continue;
        processPacket(from, buffer, n);
    }
    // Chat is repeated from here, so any loop that calls receive keeps it going.
    if (role != NET_ROLE_NONE) resendChat();
}

void CNetGame::processPacket(const CSocketAddress& from, const uint8_t* datagram, int length) {
    if (length < 1) return;
    const int kind = datagram[0];
    const int size = netPacketSize(kind);
    // The exact length is what lets CPacketIn read its fields without checking bounds; a datagram
    // one byte too long or short is dropped.
    if (size == 0 || length != size - 4) return;
    netClockUpdate();
    const int sender = findPlayer(from);
    // Our own address is never a peer; strangers get answers only to a join request, a ping
    // or a status.
    if (sender >= 0 && sender == myIndex) return;
    // Past this line sender is a valid index except for these three kinds, which must allow for
    // -1.
    if (sender < 0 && kind != eJoinRequest && kind != ePing && kind != eStatus) return;
    if (sender >= 0) players[sender].lastHeard = netClockNow();
    const bool fromServer = sender >= 0 && sender == serverIndex;
    CPacketIn in(datagram);

    switch (kind) {
    case eJoinRequest: {
        const CSocketAddress hint = in.address();
        char name[NET_NAME_SIZE];
        in.chars(name, NET_NAME_SIZE);
        const int32_t heroType = in.heroType();
        const int32_t aimMode = in.aimMode();
        if (!in.ok) return;
        // 0 means accept. Once the lobby is over, a known player is told it is already in the game
        // and a stranger that the game is full.
        int32_t refusal = 0;
        if (role != NET_ROLE_SERVER)
            refusal = NET_REFUSED_NOT_SERVER;
        else if (phase != NET_PHASE_LOBBY)
            refusal = sender >= 0 ? NET_REFUSED_IN_GAME : NET_REFUSED_FULL;
        else if (playerCount >= MAX_NET_PLAYERS && sender < 0)
            refusal = NET_REFUSED_FULL;
        if (refusal) {
            CPacketOut out(eJoinRefused);
            out.i32(refusal);
            sendToAddress(from, out.finish());
            return;
        }
        int index = sender;
        // The client repeats its request until an answer arrives, so a known sender just gets the
        // acceptance again, without a second entry. New settings are published only when its data
        // has changed.
        if (index < 0) {
            index = addPlayer(from, name, heroType, aimMode);
            players[index].lastHeard = netClockNow();
        } else {
            SNetPlayer& p = players[index];
            if (std::strcmp(p.name, name) != 0 || p.heroType != heroType || p.aimMode != aimMode) {
                copyString(p.name, NET_NAME_SIZE, name);
                p.heroType = heroType;
                p.aimMode = aimMode;
                gameSettingsChanged();
            }
        }
        CPacketOut out(eJoinAccepted);
        out.chars(localName, NET_NAME_SIZE);
        out.chars(missionName, NET_MISSION_NAME_SIZE);
        // Tells the client the address we see it under; it takes this as its own.
        out.address(from);
        send(index, out.finish());
        advertisedAddress = hint;
        return;
    }
    case eJoinAccepted: {
        char name[NET_NAME_SIZE], mission[NET_MISSION_NAME_SIZE];
        in.chars(name, NET_NAME_SIZE);
        in.chars(mission, NET_MISSION_NAME_SIZE);
        const CSocketAddress seen = in.address();
        if (!in.ok) return;
        if (role != NET_ROLE_CLIENT || phase != NET_PHASE_LOBBY || !fromServer) {
            sendStatus(from, 0);
            return;
        }
        // If we appeared under the server's own address, the two players couldn't be told apart.
        if (sameAddress(seen, players[serverIndex].address)) return;
        joinResult = 1;
        copyString(players[serverIndex].name, NET_NAME_SIZE, name);
        // Replaces the provisional address. Settings packets list us under this one, and
        // applyNewGameSettings searches for it.
        players[myIndex].address = seen;
        // Below any id the server uses, as those start at 0, so the first settings packet counts
        // as new.
        settingsId = -1;
        return;
    }
    case eJoinRefused: {
        const int32_t code = in.i32();
        // Valid only while the join is undecided; a refusal that arrives after an acceptance
        // changes nothing.
        if (role == NET_ROLE_CLIENT && phase == NET_PHASE_LOBBY && fromServer && joinResult == 0 &&
            code >= NET_REFUSED_NOT_SERVER && code <= NET_REFUSED_IN_GAME)
            joinResult = code;
        return;
    }
    case ePing: {
        const int32_t time = in.i32();
        if (role == NET_ROLE_NONE) {
            sendStatus(from, 0);
            return;
        }
        CPacketOut out(ePingReply);
        // The sender's time goes back untouched, because only the sender's clock can interpret it.
        out.i32(time);
        sendToAddress(from, out.finish());
        return;
    }
    case ePingReply: {
        const NetTime time = in.i32();
        if (role == NET_ROLE_NONE) {
            sendStatus(from, 0);
            return;
        }
        SNetPlayer& p = players[sender];
        // Ignores the reply to a ping that was sent before the last accepted reply came in, which
        // sorts out repeated and late ones.
        if (p.ping >= 0.0f && netTimeDiff(p.lastPingReply, time) <= 0.0f) return;
        // The time is our own clock when the ping left, so this is the full round trip.
        p.ping = netSecondsSince(time);
        p.lastPingReply = netClockNow();
        return;
    }
    case eChat: {
        const int32_t id = in.i32();
        char text[NET_CHAT_SIZE];
        in.chars(text, NET_CHAT_SIZE);
        if (!in.ok) return;
        // A repeat has the same address, port and id as a line in the history and isn't shown
        // again.
        bool seen = false;
        for (int i = 0; i < chatHistoryCount && !seen; ++i)
            seen = chatHistory[i].address.value() == from.ip.value() &&
                   chatHistory[i].port == from.port && chatHistory[i].id == id;
        if (!seen) addChatHistory(from.ip, from.port, id, players[sender].name, text);
        // Repeats are acknowledged as well: they come because the first acknowledgement was lost.
        CPacketOut out(eChatAck);
        out.i32(id);
        sendToAddress(from, out.finish());
        return;
    }
    case eChatAck: {
        const int32_t id = in.i32();
        if (role == NET_ROLE_NONE) return;
        for (int m = 0; m < chatOutCount; ++m)
            if (chatOut[m].id == id) chatOut[m].acked[sender] = 1;
        return;
    }
    case eSyncStage: {
        const int32_t stage = in.i32();
        if (role != NET_ROLE_CLIENT || !fromServer) {
            sendStatus(from, 0);
            return;
        }
        if (stage < 1) return;
        // Stage 1 is the server's signal to start; the client's lobby loop sees the new phase and
        // loads the mission.
        if (phase == NET_PHASE_LOBBY && stage == 1) phase = NET_PHASE_STARTING;
        CPacketOut out(eSyncStageAck);
        // Reports the stage we have reached, not the one asked for, so the server goes on waiting
        // until we are really there.
        out.i32(myIndex >= 0 ? players[myIndex].syncStage : 0);
        send(serverIndex, out.finish());
        // Only rises, so a late packet for an earlier stage can't stop the client again;
        // syncPlayers waits on this value.
        if (stage > highestSyncStage) highestSyncStage = stage;
        return;
    }
    case eSyncStageAck: {
        const int32_t stage = in.i32();
        if (role != NET_ROLE_SERVER) {
            sendStatus(from, 0);
            return;
        }
        if (phase == NET_PHASE_STARTING && stage > players[sender].syncStage)
            players[sender].syncStage = stage;
        return;
    }
    case eMyStateChanged: {
        in.i32(); // the client's time
        char name[NET_NAME_SIZE];
        in.chars(name, NET_NAME_SIZE);
        const int32_t ready = in.flag();
        in.heroType();
        in.aimMode();
        if (!in.ok) return;
        if (role != NET_ROLE_SERVER) {
            sendStatus(from, 0);
            return;
        }
        if (phase != NET_PHASE_LOBBY) return;
        // Readiness and name are taken over and published under a new id. The settings packet that
        // follows is what shows the client that its report has arrived.
        players[sender].ready = ready;
        copyString(players[sender].name, NET_NAME_SIZE, name);
        gameSettingsChanged();
        return;
    }
    case eGameSettingsChanged: {
        if (role != NET_ROLE_CLIENT || !fromServer) {
            sendStatus(from, 0);
            return;
        }
        SGameSettings gs;
        if (phase != NET_PHASE_LOBBY || !readGameSettings(datagram, gs)) return;
        // Older or equal settings aren't applied again, but the present id is still acknowledged,
        // in case the last acknowledgement was lost.
        if (gs.id > settingsId) {
            if (!applyNewGameSettings(datagram)) return;
            settingsId = gs.id;
        }
        CPacketOut out(eGameSettingsAck);
        out.i32(settingsId);
        send(serverIndex, out.finish());
        return;
    }
    case eGameSettingsAck: {
        const int32_t id = in.i32();
        if (role != NET_ROLE_SERVER) {
            sendStatus(from, 0);
            return;
        }
        // An id the server never published is no acknowledgement.
        if (phase == NET_PHASE_LOBBY && id > players[sender].settingsAcked && id <= settingsId)
            players[sender].settingsAcked = id;
        return;
    }
    case eStatus: {
        const int32_t value = in.i32();
        // Answered even when the sender isn't in the list, so a peer whose first answer was lost
        // can still finish its handshake.
        if (value != 0) sendStatus(from, 0);
        // On the server a status means that the client is gone. It also ends the server's own
        // handshake, which waits for the list to shrink.
        if (role == NET_ROLE_SERVER && sender >= 0) {
            removePlayer(sender);
            gameSettingsChanged();
        } else if (role == NET_ROLE_CLIENT && fromServer) {
            // Without the handshake, as the server has already ended the session. When the client
            // itself is leaving, this clears the role and so ends its waiting loop.
            disconnect(0);
            addChatHistory(CIpAddress(), 0, 0, "", DISCONNECTED);
        }
        return;
    }
    case eSimFrame: {
        const int32_t number = in.i32();
        const int32_t seed = in.i32();
        const float frameTime = in.f32();
        SPlayerControls controls[MAX_NET_PLAYERS];
        for (SPlayerControls& c : controls) c = in.controls();
        if (!in.ok) return;
        if (role != NET_ROLE_CLIENT || !fromServer) {
            sendStatus(from, 0);
            return;
        }
        if (myIndex < 0 || frameTime < 0.0f || frameTime > MAX_FRAME_SECONDS) return;
        // Only the frames the history can hold: the next one needed and the 511 after it.
        const int64_t offset = int64_t(number) - players[myIndex].nextSimFrame;
        // Frames already simulated give a negative offset and are dropped; the 64-bit difference
        // can't overflow for any two frame numbers.
        if (offset < 0 || offset >= NET_SIM_HISTORY_FRAMES) return;
        const int held = findSimFrame(number);
        if (held < 0 && simFrameCount >= NET_SIM_HISTORY_FRAMES) return;
        // A frame sent twice overwrites its own entry and takes no second slot.
        SSimFrame* frame = held >= 0 ? &simFrames[held] : allocSimFrame(number);
        frame->seed = seed;
        frame->frameTime = frameTime;
        for (int i = 0; i < playerCount; ++i) frame->controls[i] = controls[i];
        return;
    }
    case eSimFrameAck: {
        const int32_t next = in.i32();
        const SPlayerControls controls = in.controls();
        if (!in.ok) return;
        if (role != NET_ROLE_SERVER) {
            sendStatus(from, 0);
            return;
        }
        if (phase != NET_PHASE_PLAYING || myIndex < 0) return;
        // A client never needs a frame the server has not made.
        if (next > players[myIndex].nextSimFrame) return;
        // Repeated acknowledgements count too: a client that is waiting for a frame is still
        // alive.
        lastFrameTime = netClockNow();
        // Controls come only with an acknowledgement that moves forward, so one that arrives late
        // can't bring back older input.
        if (next > players[sender].nextSimFrame) {
            players[sender].nextSimFrame = next;
            players[sender].controls = controls;
        }
        return;
    }
    default:
        return;
    }
}

// --- Starting ----------------------------------------------------------------------------------

int CNetGame::initNetwork() {
    gEdTools->showStatus("Initializing network...");
    socket.close();
    if (!socket.openUdp()) {
        gEdTools->error("Can't create datagram socket");
        return 0;
    }
    // The receive loops run until nothing is waiting; on a blocking socket they would stop the
    // program there.
    if (!socket.setBlocking(0)) {
        gEdTools->error("Can't turn off blocking mode for socket");
        return 0;
    }
    // Loopback tests bind one address each, so two program folders can play on one machine.
    CIpAddress bindAddress;
    const char* bindText = environmentValue("GRIM_BIND_ADDRESS");
    // A bind address that can't be parsed is reported as a failed bind, and doesn't fall back to
    // the default address.
    if ((bindText && !bindAddress.tryParse(bindText)) || !socket.bind(bindAddress, NET_PORT)) {
        gEdTools->error("Can't bind UDP socket");
        return 0;
    }
    CSocketAddress bound;
    if (!socket.getName(bound)) {
        gEdTools->error("Can't querry back for socket address");
        return 0;
    }
    // The real address replaces the provisional one that host and join gave our entry.
    if (myIndex >= 0) players[myIndex].address = bound;

    const int32_t savedSleep = gInactiveSleep;
    gInactiveSleep = 0;
    uint8_t buffer[NET_MAX_DATAGRAM];
    // Throws away datagrams left from an earlier session, which could otherwise be taken for this
    // one's. The page is presented after every 20, so a long queue doesn't freeze the screen.
    for (int dropped = 1;; ++dropped) {
        const int n = socket.receive(buffer, sizeof buffer, nullptr);
        if (n < 0 && errno != EMSGSIZE) break;
        if (dropped % 20 == 0) pagePresent();
    }
    gInactiveSleep = savedSleep;
    // Comes after the emptying, so the session's timing starts from here.
    netClockReset();
    gEdTools->showStatus("Initializing network...OK");
    return 1;
}

int CNetGame::host() {
    gEdTools->showStatus("Initializing network to host game");
    disconnect(0);
    playerCount = 0;
    // The host always takes place 0, and this order is what the settings packets give to the
    // clients.
    myIndex = serverIndex = addPlayer(CSocketAddress(gAnyAddress, NET_PORT), localName,
                                      gGame->heroNumber, gGame->aimMode);
    if (!initNetwork()) return 0;
    // The role is set only once the network works, so a failed start leaves the object idle.
    phase = NET_PHASE_LOBBY;
    role = NET_ROLE_SERVER;
    return 1;
}

int CNetGame::join(const CIpAddress& server) {
    disconnect(0);
    playerCount = 0;
    myIndex = addPlayer(CSocketAddress(gAnyAddress, NET_PORT), localName, gGame->heroNumber,
                        gGame->aimMode);
    if (!initNetwork()) return 0;
    const CSocketAddress serverAddress(server, NET_PORT);
    // A provisional name, replaced when the acceptance arrives. The entry must exist before the
    // first receive, or the server's answers would count as a stranger's.
    serverIndex = addPlayer(serverAddress, "TheServer", 0, 0);
    role = NET_ROLE_CLIENT;
    phase = NET_PHASE_LOBBY;
    joinResult = 0;
    gEdTools->showStatus("Contacting server.  Press ESC to give up...");
    const int32_t savedSleep = gInactiveSleep;
    gInactiveSleep = 0;
    NetTime lastRequest = 0;
    bool first = true;
    for (;;) {
        netClockUpdate();
        // The clock has just been reset, so the time since 0 would look like almost nothing; the
        // flag lets the first request go out at once.
        if (first || netSecondsSince(lastRequest) > 0.2f) {
            first = false;
            CPacketOut out(eJoinRequest);
            // The address we reach the server by. The server gives it back as its own in the
            // settings, so that we can find it there.
            out.address(serverAddress);
            out.chars(localName, NET_NAME_SIZE);
            out.i32(gGame->heroNumber);
            out.i32(gGame->aimMode);
            sendToAddress(serverAddress, out.finish());
            lastRequest = netClockNow();
        }
        pagePresentAgain();
        receive();
        if (joinResult == 1) {
            gInactiveSleep = savedSleep;
            return 1;
        }
        // The range test also keeps the index into the refusal texts valid.
        if (joinResult >= NET_REFUSED_NOT_SERVER && joinResult <= NET_REFUSED_IN_GAME) {
            static const char* const REFUSALS[] = {"Connection refused - computer is not a server",
                                                   "Connection refused - game is full",
                                                   "Connection refused - already in the game"};
            gEdTools->error("%s", REFUSALS[joinResult - NET_REFUSED_NOT_SERVER]);
            disconnect(0);
            gInactiveSleep = savedSleep;
            return 0;
        }
        if (gKeyboard->wasPressed(eScanEscape) || gQuitting) {
            disconnect(0);
            gInactiveSleep = savedSleep;
            return 0;
        }
        // A status from the server has ended the session inside receive; the handshake is skipped
        // because there is no server index left.
        if (serverIndex < 0) {
            disconnect(1);
            gInactiveSleep = savedSleep;
            return 0;
        }
    }
}

// --- Leaving -----------------------------------------------------------------------------------

void CNetGame::disconnect(int handshake) {
    netClockUpdate();
    // A client repeats its goodbye every 0.1 seconds for up to 3 seconds. The server's answer runs
    // disconnect(0) inside receive, which clears role and serverIndex and so ends the loop.
    if (handshake && role == NET_ROLE_CLIENT && serverIndex >= 0) {
        gEdTools->openPercentageWindow("Disconnecting from server...");
        const NetTime start = netClockNow();
        NetTime lastSent = 0;
        bool first = true;
        while (serverIndex >= 0 && role == NET_ROLE_CLIENT) {
            netClockUpdate();
            const float elapsed = netTimeDiff(start, netClockNow());
            if (elapsed >= 3.0f) {
                gEdTools->closeWindow();
                gEdTools->message("Couldn't contact server to disconnect.");
                break;
            }
            if (first || netSecondsSince(lastSent) > 0.1f) {
                first = false;
                sendStatus(players[serverIndex].address, 1);
                lastSent = netClockNow();
            }
            receive();
            gEdTools->updatePercentageWindow(elapsed * 1000.0f, 3000.0f);
            pagePresent();
        }
        // After a timeout the window is already closed, so this closes it only when the server has
        // answered.
        if (serverIndex < 0 || role != NET_ROLE_CLIENT) gEdTools->closeWindow();
    } else if (handshake && role == NET_ROLE_SERVER) {
        gEdTools->openPercentageWindow("Disconnecting...");
        const NetTime start = netClockNow();
        NetTime lastSent = 0;
        bool first = true;
        // Each answering client is removed from the list inside receive; the loop ends when the
        // server is alone or after 5 seconds.
        while (playerCount > 1 && role == NET_ROLE_SERVER) {
            netClockUpdate();
            const float elapsed = netTimeDiff(start, netClockNow());
            if (elapsed >= 5.0f) {
                gEdTools->closeWindow();
                gEdTools->message("Couldn't connect to all clients to disconnect.");
                break;
            }
            if (first || netSecondsSince(lastSent) > 0.1f) {
                first = false;
                for (int i = 0; i < playerCount; ++i)
                    if (i != myIndex) sendStatus(players[i].address, 1);
                lastSent = netClockNow();
            }
            receive();
            gEdTools->updatePercentageWindow(elapsed * 1000.0f, 5000.0f);
            pagePresent();
        }
        if (playerCount <= 1) gEdTools->closeWindow();
    }
    // The reset runs for all paths, with or without a handshake. The socket stays open;
    // initNetwork or shutdown closes it.
    phase = NET_PHASE_NONE;
    myIndex = serverIndex = -1;
    missionName[0] = 0;
    role = NET_ROLE_NONE;
    chatHistoryCount = 0;
    chatOutCount = 0;
    highestSyncStage = 0;
    playerCount = 0;
    settingsId = 0;
    nextFrameReady = 0;
    simFrameCount = 0;
    advertisedAddress = CSocketAddress();
}

// --- Synchronisation ---------------------------------------------------------------------------

int CNetGame::syncPlayers(int stage) {
    clearKeyboard();
    if (stage <= 0) GTFO("CNetGame::syncPlayers - don't use 0!");
    if (role == NET_ROLE_NONE) return 1;
    if (myIndex < 0) GTFO("CNetGame::syncPlayers - invalid mode");
    phase = NET_PHASE_STARTING;
    // Acknowledgements report this value, so setting it tells the server that this machine has
    // arrived.
    players[myIndex].syncStage = stage;
    if (role == NET_ROLE_SERVER) {
        NetTime lastSent = 0;
        bool first = true;
        for (;;) {
            netClockUpdate();
            clearFrameBuffer();
            char line[64];
            std::snprintf(line, sizeof line, "Syncing stage %d.", stage);
            drawStringAt(0, 11, line);
            drawStringAt(0, 22, "Waiting on:");
            int y = 33, waiting = 0;
            for (int i = 0; i < playerCount; ++i) {
                // A player who is further on than this stage counts as arrived.
                if (players[i].syncStage >= stage) continue;
                ++waiting;
                drawStringAt(0, y, players[i].name);
                std::snprintf(line, sizeof line, "%d", players[i].syncStage);
                drawStringAt(200, y, line);
                y += 11;
            }
            if (!waiting) break;
            pagePresent();
            receive();
            if (role != NET_ROLE_SERVER) return 0;
            if (first || netSecondsSince(lastSent) > 0.1f) {
                first = false;
                lastSent = netClockNow();
                for (int i = 0; i < playerCount; ++i) {
                    // Those still missing are asked again every 0.1 seconds or so, while the
                    // others are pinged during the wait.
                    if (players[i].syncStage < stage) {
                        CPacketOut out(eSyncStage);
                        out.i32(stage);
                        send(i, out.finish());
                    } else {
                        updatePing(i, 2.0f);
                    }
                }
            }
            if (gKeyboard->wasPressed(eScanEscape) || gQuitting) {
                clearKeyboard();
                // The phase stays at starting; the caller has to set it back if it wants to return
                // to the lobby.
                return 0;
            }
        }
    } else if (role == NET_ROLE_CLIENT) {
        // The client waits for the server's word at stages 1 to 3. From 4 on it passes straight
        // through and only its stage is reported.
        while (stage < 4 && highestSyncStage < stage) {
            clearFrameBuffer();
            char line[64];
            std::snprintf(line, sizeof line, "Waiting on sync code %d from server...", stage);
            drawStringAt(0, 11, line);
            pagePresent();
            receive();
            if (role != NET_ROLE_CLIENT) return 0;
            if (gKeyboard->wasPressed(eScanEscape) || gQuitting) return 0;
        }
    } else {
        GTFO("CNetGame::syncPlayers - invalid mode");
    }
    netClockUpdate();
    // The time spent loading and waiting must not count as silence when the first frames are run.
    lastFrameTime = netClockNow();
    return 1;
}

// --- The lobby ---------------------------------------------------------------------------------

void CNetGame::loadGameMission() {
    gEdTools->showStatus("Loading %s", missionName);
    // Both generators start from the seed in the settings before the mission loads, so random
    // choices made while loading come out the same on both machines.
    grimSrand(randomSeed);
    setSimRandomSeed(randomSeed);
    gSit->load(missionName, 0);
}

void CNetGame::drawLobby() {
    clearFrameBuffer();
    char line[128];
    std::snprintf(line, sizeof line, "Mission: %s", missionName);
    drawStringAt(0, 11, line);
    std::snprintf(line, sizeof line, "MyGameSettigsId: %d", settingsId);
    drawStringAt(400, 11, line);
    drawStringAt(0, 33, "Player");
    drawStringAt(100, 33, "IP");
    drawStringAt(200, 33, "Ping");
    drawStringAt(300, 33, "Ready");
    drawStringAt(400, 33, "heroType");
    drawStringAt(500, 33, "gameSettings");
    {
        // The inner block ends the colour's scope right after the line, before the rows are drawn.
        CColorScope colour(255);
        hLine(0, 49, gScreen.width - 1);
    }
    int y = 55;
    for (int i = 0; i < playerCount; ++i, y += 11) {
        const SNetPlayer& p = players[i];
        drawStringAt(0, y, p.name);
        if (p.address.ip.value() == 0)
            copyString(line, sizeof line, "(Local)");
        else
            p.address.ip.format(line);
        drawStringAt(100, y, line);
        if (i == myIndex)
            copyString(line, sizeof line, "(Local)");
        else if (p.ping < 0.0f)
            copyString(line, sizeof line, "?");
        else
            std::snprintf(line, sizeof line, "%dms", int(p.ping * 1000.0f));
        drawStringAt(200, y, line);
        drawStringAt(300, y, p.ready ? "Ready" : "Not ready");
        std::snprintf(line, sizeof line, "%d", p.heroType);
        drawStringAt(400, y, line);
        if (role == NET_ROLE_SERVER) {
            std::snprintf(line, sizeof line, "%d", p.settingsAcked);
            drawStringAt(500, y, line);
        }
    }
    // The most recent chat lines that fit, 44 pixels below the last row.
    const int top = y - 11 + 44;
    // With two players y ends at 77, so the chat starts at 110 and a screen 480 high has room for
    // (480 - 110) / 11 = 33 lines. A list reaching below the screen leaves none.
    const int fit = top < gScreen.height ? (gScreen.height - top) / 11 : 0;
    const int first = chatHistoryCount > fit ? chatHistoryCount - fit : 0;
    for (int i = first, row = top; i < chatHistoryCount; ++i, row += 11) {
        drawStringAt(0, row, chatHistory[i].name);
        drawStringAt(100, row, chatHistory[i].text);
    }
}

int CNetGame::lobby() {
    if (role == NET_ROLE_NONE) return 0;
    // A successful return leaves the sleep at 0 and the flag set. Saving again on the next visit
    // would store that 0 in place of the original value.
    if (!mPumpSleepHeld) {
        mPumpSleepSaved = gInactiveSleep;
        mPumpSleepHeld = true;
    }
    gInactiveSleep = 0;
    if (myIndex < 0) GTFO("CNetGame::lobby - I'm not in the player list!");
    players[myIndex].syncStage = 1;
    players[myIndex].ready = 0;
    phase = NET_PHASE_LOBBY;
    if (role == NET_ROLE_SERVER) {
        // A new seed for each visit, published with the settings, so that both machines load from
        // the same one.
        randomSeed = uint32_t(grimRand());
        gameSettingsChanged();
    } else {
        sendMyStateChanged();
    }

    for (;;) {
        netClockUpdate();
        if (role == NET_ROLE_NONE) {
            gEdTools->message("You have been disconnected from the game.");
            break;
        }
        drawLobby();
        pagePresent();
        receive();
        // Frames don't run in the lobby, so a leftover signal from the last game is cleared.
        nextFrameReady = 0;
        // Goes back to the top, where the lost connection is reported and the lobby left.
        if (role == NET_ROLE_NONE) continue;

        if (role == NET_ROLE_SERVER) {
            players[myIndex].settingsAcked = settingsId;
            bool allReady = true;
            for (int i = 0; i < playerCount; ++i) {
                SNetPlayer& p = players[i];
                // Readiness counts only from players who hold the present settings, so the game
                // can't start while one of them has an older seed or mission.
                if (p.settingsAcked == settingsId) {
                    allReady = allReady && p.ready;
                } else {
                    if (netSecondsSince(p.lastSettingsSent) > 0.2f) sendGameSettingsPacket(i);
                    allReady = false;
                }
            }
            if (allReady && playerCount >= 2) {
                // Leaving the lobby phase first makes processPacket refuse newcomers and ignore
                // changes of state during the start.
                phase = NET_PHASE_STARTING;
                clearKeyboard();
                // Stage 1 brings the clients out of their lobby; stage 2 is reached after the
                // mission has loaded, so neither side starts frames while the other is still
                // loading.
                if (syncPlayers(1)) {
                    loadGameMission();
                    if (gSit->createHeros() && gSit->prepare() && syncPlayers(2)) {
                        lastFrameTime = netClockNow();
                        return 1;
                    }
                }
                // A failed start returns to the lobby, or to the report at the top if the session
                // has ended meanwhile.
                if (role == NET_ROLE_NONE) continue;
                phase = NET_PHASE_LOBBY;
            }
        } else if (phase == NET_PHASE_STARTING) {
            loadGameMission();
            if (gSit->createHeros() && gSit->prepare() && syncPlayers(2)) {
                // Makes the first acknowledgement due at once; it tells the server which frame to
                // send and brings the first controls.
                lastAckTime = secondsAgo(30.0f);
                lastFrameTime = netClockNow();
                return 1;
            }
            // A client that fails to start leaves the lobby altogether, and the lobby phase lets
            // it say goodbye below.
            if (role != NET_ROLE_NONE) phase = NET_PHASE_LOBBY;
            break;
        }

        // Repeats our state until the server's settings show it, as the packet or the answer may
        // have been lost.
        if (role == NET_ROLE_CLIENT && myStateDirty &&
            netSecondsSince(players[myIndex].lastStateSent) > 0.2f)
            sendMyStateChanged();

        if (gKeyboard->wasPressed(eScanEscape) || gQuitting) break;
        if (gKeyboard->wasPressed(eScanEnter)) {
            // The client's change counts only when it returns in the settings; the server's takes
            // effect here and needs a new confirmation from the others.
            players[myIndex].ready = !players[myIndex].ready;
            if (role == NET_ROLE_SERVER)
                gameSettingsChanged();
            else
                sendMyStateChanged();
        }
        if (gKeyboard->wasPressed(eScanS)) {
            char text[NET_CHAT_SIZE] = {};
            if (gEdTools->inputString("Send chat", text, NET_CHAT_SIZE, 0) && text[0])
                processChatOut(text, -1);
        }
        for (int i = 0; i < playerCount; ++i) updatePing(i, 2.0f);
    }
    clearKeyboard();
    // Says goodbye if a session is still running; after a lost connection the role is empty and
    // only the reset happens.
    disconnect(1);
    clearKeyboard();
    // The sleep goes back to its saved value on this way out, and the cleared flag lets the next
    // visit save it afresh.
    gInactiveSleep = mPumpSleepSaved;
    mPumpSleepHeld = false;
    return 0;
}
