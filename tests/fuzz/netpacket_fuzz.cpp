// netpacket_fuzz.cpp - fuzz target of the network game's packet reader: datagrams from the peer,
// a stranger and the game's own address fed to CNetGame::processPacket in every role and phase,
// between server and client frames. Input: one byte of set-up (role = b % 3, phase = b / 3 % 4,
// bit 6: the server already has its client), then steps of one byte (0 from the peer, 1 from a
// stranger, 2 from the own address, 3 a frame of the game) and, for a datagram, a u32 length and
// its bytes. No datagram may reach a fatal stop: a stopped input aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/netgame.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

const CSocketAddress SERVER(CIpAddress(127, 0, 0, 1), NET_PORT);
const CSocketAddress CLIENT(CIpAddress(127, 0, 0, 2), NET_PORT);
const CSocketAddress STRANGER(CIpAddress(127, 0, 0, 3), 40000);
constexpr int MAX_FRAMES_PER_INPUT = 64;

void dropSend(const CSocketAddress&, const uint8_t*, int) {}

void setUp(CNetGame& g, uint8_t b) {
    const int role = b % 3, phase = b / 3 % 4;
    if (role == NET_ROLE_SERVER) {
        g.myIndex = g.serverIndex = g.addPlayer(SERVER, "Host", 2, 0);
        if (b & 0x40) g.addPlayer(CLIENT, "Guest", 1, 0);
        std::strcpy(g.missionName, "duel.msn");
    } else if (role == NET_ROLE_CLIENT) {
        g.myIndex = g.addPlayer(CLIENT, "Guest", 2, 0);
        g.serverIndex = g.addPlayer(SERVER, "TheServer", 0, 0);
        g.settingsId = -1;
    }
    g.role = role;
    g.phase = role ? phase : 0;
    netClockUpdate();
    g.lastFrameTime = netClockNow();
}

// One frame of the game: the server's always; the client's only when its next frame is held
// (it would wait for the server otherwise).
void frame(CNetGame& g) {
    g.processServerFrame();
    if (g.role == NET_ROLE_CLIENT && g.myIndex >= 0 &&
        g.findSimFrame(g.players[g.myIndex].nextSimFrame) >= 0)
        g.processClientFrame();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool prepared = [] {
        fuzz::putFile("world/duel.msn", "1\n");
        return true;
    }();
    (void)prepared;
    CNetGame& g = gNetGame;
    const float frameSeconds = gGame->getFrameTime();
    const bool finished = fuzz::runInput([&] {
        g.disconnect(0);
        g.sendTap = dropSend;
        fuzz::CInput input(data, size);
        setUp(g, input.u8());
        int frames = 0;
        for (size_t step = 0; step < size; ++step) {
            const int op = input.u8() % 4;
            if (op == 3) {
                if (++frames <= MAX_FRAMES_PER_INPUT) frame(g);
                continue;
            }
            const std::string datagram = input.part();
            if (datagram.empty() && op == 0) break;
            const CSocketAddress& from =
                op == 0 ? (g.role == NET_ROLE_SERVER ? CLIENT : SERVER)
                        : (op == 1 ? STRANGER
                                   : (g.myIndex >= 0 ? g.players[g.myIndex].address : SERVER));
            g.processPacket(from, reinterpret_cast<const uint8_t*>(datagram.data()),
                            int(datagram.size()));
            if (g.playerCount < 0 || g.playerCount > MAX_NET_PLAYERS) std::abort();
            if (g.simFrameCount < 0 || g.simFrameCount > NET_SIM_HISTORY_FRAMES) std::abort();
            if (g.chatHistoryCount < 0 || g.chatHistoryCount > NET_CHAT_HISTORY_LINES) std::abort();
        }
    });
    g.disconnect(0);
    g.sendTap = nullptr;
    gGame->slamDT(frameSeconds);
    if (!finished) std::abort();
    return 0;
}

// The stranger table's datagrams, each after a set-up of each role in the lobby and in play.
std::vector<std::string> fuzzSeeds() {
    auto le = [](std::string& s, int32_t v) {
        for (int i = 0; i < 4; ++i) s += char(uint8_t(uint32_t(v) >> (8 * i)));
    };
    auto chars = [](std::string& s, const char* text, int n) {
        std::string field(size_t(n), '\0');
        std::memcpy(field.data(), text, std::min(std::strlen(text), size_t(n)));
        s += field;
    };
    auto address = [](std::string& s, const CSocketAddress& a) {
        for (uint8_t b : a.ip.bytes) s += char(b);
        s += char(a.port & 0xFF);
        s += char(a.port >> 8);
        s += std::string(2, '\0');
    };
    auto settings = [&](int count, const char* mission) {
        std::string s(1, char(eGameSettingsChanged));
        le(s, 5);
        le(s, 99);
        chars(s, mission, 80);
        le(s, count);
        chars(s, "Host", 20);
        address(s, SERVER);
        le(s, 2), le(s, 0), le(s, 1);
        chars(s, "Guest", 20);
        address(s, CLIENT);
        le(s, 2), le(s, 0), le(s, 0);
        return s;
    };
    auto simFrame = [&](int number) {
        std::string s(1, char(eSimFrame));
        le(s, number);
        le(s, 7);
        le(s, 0x3D4CCCCD); // 0.05f
        s += std::string(88, '\0');
        return s;
    };
    std::string join(1, char(eJoinRequest));
    address(join, SERVER);
    chars(join, "NoTerminatorHere!!!!", 20);
    le(join, 2), le(join, 0);
    std::string ack(1, char(eSimFrameAck));
    le(ack, 100000);
    ack += std::string(44, '\0');
    std::string status(1, char(eStatus));
    le(status, 1);
    const std::vector<std::pair<int, std::string>> table = {
        {0, settings(5, "duel.msn")},
        {0, settings(2, "../x.msn")},
        {0, settings(2, "duel.msn")},
        {0, simFrame(100000)},
        {0, simFrame(0)},
        {0, ack},
        {1, status},
        {1, join},
        {0, join},
        {2, status},
        {0, std::string(1, char(eChat))},
    };
    std::vector<std::string> seeds;
    for (int setup : {1 + 3 * 1 + 0x40, 2 + 3 * 1, 1 + 3 * 3 + 0x40, 2 + 3 * 3}) {
        for (const auto& [op, datagram] : table) {
            fuzz::COutput out;
            out.u8(uint32_t(setup)).u8(uint32_t(op)).part(datagram).u8(3).u8(3);
            seeds.push_back(out.bytes());
        }
    }
    return seeds;
}
