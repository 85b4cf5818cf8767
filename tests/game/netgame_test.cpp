// netgame_test.cpp - the network game's packets, lobby rules, frames and clock, with sends
// caught by the test and strangers' datagrams injected through a loopback socket.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "foundation/socket.h"
#include "game/game.h"
#include "game/netgame.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

// --- A datagram built field by field, as the wire carries it (no length word) -------------

struct SDatagram {
    // The first byte is the kind, so the first field starts at offset 1.
    std::vector<uint8_t> bytes;
    explicit SDatagram(int kind) { bytes.push_back(uint8_t(kind)); }
    SDatagram& i32(int32_t v) {
        // The low byte goes first: 1234 (0x4D2) becomes D2 04 00 00. The cast to unsigned keeps
        // the shift well defined for negative values.
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    SDatagram& f32(float v) {
        uint32_t u;
        // Copies the bit pattern, so a not-a-number value goes out unchanged too.
        std::memcpy(&u, &v, 4);
        return i32(int32_t(u));
    }
    SDatagram& chars(const char* text, int size) {
        // The field has a fixed size: "duel.msn" in 80 bytes is followed by 72 zeros. A text that
        // fills the whole field gets no terminator.
        int i = 0;
        for (; i < size && text[i]; ++i) bytes.push_back(uint8_t(text[i]));
        for (; i < size; ++i) bytes.push_back(0);
        return *this;
    }
    SDatagram& address(const CSocketAddress& a) {
        for (uint8_t b : a.ip.bytes) bytes.push_back(b);
        bytes.push_back(uint8_t(a.port));
        bytes.push_back(uint8_t(a.port >> 8));
        // Eight bytes in all: four of IP, two of port with the low byte first, and two of padding.
        // Padding that is not zero would show up in a port read too wide.
        bytes.push_back(0xEE); // padding no receiver reads
        bytes.push_back(0xEE);
        return *this;
    }
    SDatagram& controls(int32_t forward, float turn) {
        // Eleven words, 44 bytes: the forward key, seven zero integers, then three floats with the
        // turn in the middle.
        i32(forward);
        for (int i = 0; i < 7; ++i) i32(0);
        f32(0.0f);
        f32(turn);
        return f32(0.0f);
    }
};

SDatagram joinRequest(const char* name, int heroType, int aimMode = 0) {
    SDatagram d(eJoinRequest);
    // The address written here differs from the sender the tests pass along, which shows which of
    // the two the server answers and publishes.
    d.address(CSocketAddress(CIpAddress(10, 0, 0, 1), NET_PORT)).chars(name, 20);
    d.i32(heroType).i32(aimMode);
    return d;
}

struct SGsEntry {
    const char* name;
    CSocketAddress address;
    int heroType, aimMode, ready;
};
SDatagram settings(int id, const char* mission, int count, const std::vector<SGsEntry>& entries) {
    SDatagram d(eGameSettingsChanged);
    // The count is written as given and need not match the entries, so a test can send a false
    // one. The 1234 is the random seed.
    d.i32(id).i32(1234).chars(mission, 80).i32(count);
    // Two entries of 40 bytes are written in any case, with zeros for a missing player, so the
    // datagram keeps its length of 1 + 4 + 4 + 80 + 4 + 2 * 40 = 173 bytes.
    for (size_t i = 0; i < 2; ++i) {
        if (i < entries.size()) {
            d.chars(entries[i].name, 20).address(entries[i].address);
            d.i32(entries[i].heroType).i32(entries[i].aimMode).i32(entries[i].ready);
        } else {
            for (int b = 0; b < 40; ++b) d.bytes.push_back(0);
        }
    }
    return d;
}

SDatagram simFrame(int number, float frameTime = 0.05f) {
    SDatagram d(eSimFrame);
    // After the frame number come the seed 77, the frame time and the controls of both players in
    // list order.
    d.i32(number).i32(77).f32(frameTime).controls(1, 0.5f).controls(0, -0.25f);
    return d;
}

// --- Sends caught --------------------------------------------------------------------------

struct SSent {
    CSocketAddress to;
    std::vector<uint8_t> bytes;
    // An empty datagram gives -1, which matches no kind.
    int kind() const { return bytes.empty() ? -1 : bytes[0]; }
    // Reads a little-endian word and needs at least at + 4 bytes. word(1) is the first field after
    // the kind byte.
    int32_t word(int at) const {
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= uint32_t(bytes[size_t(at + i)]) << (8 * i);
        return int32_t(u);
    }
};
// Grows with every caught send, so tests clear it before the step whose sends they count. A
// reference to an entry ends with the next send or clear.
std::vector<SSent> sSent;
void catchSend(const CSocketAddress& to, const uint8_t* datagram, int length) {
    // The bytes are copied, so an entry stays valid after the sender reuses its buffer.
    sSent.push_back({to, std::vector<uint8_t>(datagram, datagram + length)});
}
int countSent(int kind) {
    int n = 0;
    for (const SSent& s : sSent) n += s.kind() == kind;
    return n;
}

// --- A clock the test moves ----------------------------------------------------------------

uint64_t sTicks = 0;
uint64_t sStepPerRead = 0; // waits that watch the clock (clearKeyboard's) need it to move
// Moves first and then returns the new value. With a step of 0 time stands still until
// advanceSeconds.
uint64_t fakeCounter() { return sTicks += sStepPerRead; }
uint64_t fakeFrequency() { return CLOCK_TICKS_PER_SECOND; }
uint32_t fakeMilliseconds() { return uint32_t(sTicks / 1180); }
bool fakeBegin(uint32_t) { return true; }
void fakeEnd(uint32_t) {}
const SClockSource FAKE_CLOCK = {fakeCounter, fakeFrequency, fakeMilliseconds, fakeBegin, fakeEnd};
void advanceSeconds(double s) { sTicks += uint64_t(s * CLOCK_TICKS_PER_SECOND); }

// The three addresses share one port and differ in the last IP byte, so players are told apart by
// IP alone.
const CSocketAddress SERVER_ADDRESS(CIpAddress(127, 0, 0, 1), NET_PORT);
const CSocketAddress CLIENT_ADDRESS(CIpAddress(127, 0, 0, 2), NET_PORT);
const CSocketAddress THIRD_ADDRESS(CIpAddress(127, 0, 0, 3), NET_PORT);

class NetGame : public ::testing::Test {
protected:
    // This is the one global game, not a copy, so what a test changes lasts until reset() or
    // TearDown puts it back.
    CNetGame& g = gNetGame;
    void SetUp() override {
        // The fake source must be in place before both clocks are started, so that they take their
        // first reading from it.
        setClockSource(&FAKE_CLOCK);
        sTicks = 1000;
        sStepPerRead = 0;
        initClock();
        netClockReset();
        reset();
        g.sendTap = catchSend;
        // Settings are applied for a mission that exists in the world folder. Without this file
        // the good settings would be dropped like those naming gone.msn.
        testhome::writeFile("world/duel.msn", "1\n");
        mFrameSeconds = gGame->getFrameTime();
        std::memcpy(mLocalName, g.localName, sizeof mLocalName);
    }
    void TearDown() override {
        std::memcpy(g.localName, mLocalName, sizeof mLocalName);
        // Runs while the tap is still set, so a message sent on disconnecting would still go to
        // catchSend.
        reset();
        g.sendTap = nullptr;
        g.socket.close();
        setClockSource(nullptr);
        gGame->slamDT(mFrameSeconds); // applied frames force the game's frame time
    }
    float mFrameSeconds = 0.0f;
    char mLocalName[NET_NAME_SIZE] = {};
    void reset() {
        g.disconnect(0);
        g.randomSeed = 0;
        g.joinResult = 0;
        g.myStateDirty = 1;
        // Cleared last, so that nothing caught during the disconnect counts in the next test.
        sSent.clear();
    }
    void feed(const CSocketAddress& from, const SDatagram& d) {
        // Skips the socket, so the sender can be any address the test names.
        g.processPacket(from, d.bytes.data(), int(d.bytes.size()));
    }
    // A server in its lobby, alone.
    void makeServer() {
        // The list is empty after reset(), so the server becomes entry 0 and is both its own
        // player and the server.
        g.myIndex = g.serverIndex = g.addPlayer(SERVER_ADDRESS, "Host", 2, 0);
        g.role = NET_ROLE_SERVER;
        g.phase = NET_PHASE_LOBBY;
        std::strcpy(g.missionName, "duel.msn");
        std::strcpy(g.localName, "Host");
    }
    // A client that was accepted by its server.
    void makeClient() {
        // The guest comes first here, the reverse of the server's order, so that applying settings
        // visibly reorders the list.
        g.myIndex = g.addPlayer(CLIENT_ADDRESS, "Guest", 2, 0);
        g.serverIndex = g.addPlayer(SERVER_ADDRESS, "TheServer", 0, 0);
        g.role = NET_ROLE_CLIENT;
        g.phase = NET_PHASE_LOBBY;
        // Below every id the tests send, so the first settings count as newer.
        g.settingsId = -1;
    }
};

TEST_F(NetGame, PacketSizesAreTheWireSizesPlusTheLengthWord) {
    // Indexed by kind, with 0 for a kind that has no size. A simulation frame is 4 for the length
    // word, 1 for the kind, 12 for number, seed and time, and 2 * 44 for controls: 105.
    const int sizes[17] = {0, 41, 113, 9, 9, 9, 265, 9, 9, 9, 41, 177, 9, 9, 0, 105, 53};
    for (int kind = 0; kind < 17; ++kind) EXPECT_EQ(netPacketSize(kind), sizes[kind]) << kind;
    EXPECT_EQ(netPacketSize(17), 0);
    // The builders are checked against the table because later tests rely on their datagrams
    // having the right length.
    EXPECT_EQ(int(joinRequest("a", 0).bytes.size()), 41 - 4);
    EXPECT_EQ(int(settings(1, "duel.msn", 0, {}).bytes.size()), 177 - 4);
    EXPECT_EQ(int(simFrame(0).bytes.size()), 105 - 4);
}

TEST_F(NetGame, ServerTakesTwoPlayersAndRefusesAThird) {
    makeServer();
    feed(CLIENT_ADDRESS, joinRequest("Guest", 2));
    ASSERT_EQ(g.playerCount, 2);
    ASSERT_EQ(countSent(eJoinAccepted), 1);
    const SSent& accepted = sSent.back();
    EXPECT_EQ(accepted.to.port, CLIENT_ADDRESS.port);
    // The name takes 20 bytes from offset 1, the mission 80 bytes from 21 and the address begins
    // at 101, its port at 105.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&accepted.bytes[1])), "Host");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&accepted.bytes[21])), "duel.msn");
    // The client's address as the server sees it, port little-endian.
    EXPECT_EQ(accepted.bytes[101], 127);
    EXPECT_EQ(accepted.bytes[104], 2);
    EXPECT_EQ(accepted.bytes[105], NET_PORT & 0xFF);
    EXPECT_EQ(accepted.bytes[106], NET_PORT >> 8);
    // The server's own entry keeps its address; the request's address is only published.
    EXPECT_EQ(g.players[g.myIndex].address.ip.value(), SERVER_ADDRESS.ip.value());

    sSent.clear();
    feed(THIRD_ADDRESS, joinRequest("Third", 1));
    EXPECT_EQ(g.playerCount, 2);
    ASSERT_EQ(sSent.size(), 1u);
    EXPECT_EQ(sSent[0].kind(), eJoinRefused);
    EXPECT_EQ(sSent[0].word(1), NET_REFUSED_FULL);
    EXPECT_EQ(sSent[0].to.ip.value(), THIRD_ADDRESS.ip.value());
}

TEST_F(NetGame, RepeatedJoinRequestAddsNoEntryAndAChangedHeroPublishesSettings) {
    makeServer();
    feed(CLIENT_ADDRESS, joinRequest("Guest", 2));
    const int id = g.settingsId;
    feed(CLIENT_ADDRESS, joinRequest("Guest", 2));
    EXPECT_EQ(g.playerCount, 2);
    EXPECT_EQ(g.settingsId, id);
    // A repeated request is answered again, since the first answer may have been lost on the way.
    EXPECT_EQ(countSent(eJoinAccepted), 2);

    feed(CLIENT_ADDRESS, joinRequest("Guest", 5));
    EXPECT_EQ(g.playerCount, 2);
    EXPECT_EQ(g.players[1].heroType, 5);
    EXPECT_EQ(g.settingsId, id + 1);
    // The server's own entry counts as acknowledged at once, as it sends no settings to itself.
    EXPECT_EQ(g.players[0].settingsAcked, id + 1);
    // The clock stands still in this test, so such an age means the stamp itself was set into the
    // past, not that time went by.
    EXPECT_GE(netSecondsSince(g.players[1].lastSettingsSent), 29.0f);
}

TEST_F(NetGame, ChatReceivedTwiceShowsOnceAndIsAcknowledgedTwice) {
    makeClient();
    SDatagram chat(eChat);
    chat.i32(41).chars("hello there", 256);
    feed(SERVER_ADDRESS, chat);
    feed(SERVER_ADDRESS, chat);
    EXPECT_EQ(g.chatHistoryCount, 1);
    EXPECT_STREQ(g.chatHistory[0].text, "hello there");
    EXPECT_STREQ(g.chatHistory[0].name, "TheServer");
    // The second copy must be acknowledged too: the sender repeats the line when the first
    // acknowledgement was lost.
    ASSERT_EQ(countSent(eChatAck), 2);
    EXPECT_EQ(sSent[1].word(1), 41);
}

TEST_F(NetGame, PingReplyForAPingSentBeforeTheLastReplyIsIgnored) {
    makeClient();
    const NetTime early = netClockNow();
    advanceSeconds(0.5);
    netClockUpdate();
    const NetTime later = netClockNow();
    advanceSeconds(0.1);
    SDatagram reply(ePingReply);
    // A reply carries back the time its ping was sent, and the ping is the time since then, here
    // the 0.1 s just passed.
    reply.i32(later);
    feed(SERVER_ADDRESS, reply);
    SNetPlayer& server = g.players[g.serverIndex];
    ASSERT_GE(server.ping, 0.0f);
    EXPECT_NEAR(server.ping, 0.1f, 0.01f);
    const NetTime lastReply = server.lastPingReply;

    advanceSeconds(1.0);
    SDatagram stale(ePingReply);
    stale.i32(early);
    feed(SERVER_ADDRESS, stale);
    // Had the stale reply been taken, the ping would be 0.5 + 0.1 + 1.0 = 1.6 s.
    EXPECT_NEAR(server.ping, 0.1f, 0.01f);
    EXPECT_EQ(server.lastPingReply, lastReply);
}

TEST_F(NetGame, SettingsAreAppliedOnlyForANewerIdAndAlwaysAcknowledged) {
    makeClient();
    const std::vector<SGsEntry> both = {{"Host", SERVER_ADDRESS, 2, 0, 1},
                                        {"Guest", CLIENT_ADDRESS, 2, 0, 0}};
    feed(SERVER_ADDRESS, settings(3, "duel.msn", 2, both));
    EXPECT_STREQ(g.missionName, "duel.msn");
    EXPECT_EQ(g.settingsId, 3);
    EXPECT_EQ(g.randomSeed, 1234u);
    // The list takes the server's order.
    EXPECT_EQ(g.serverIndex, 0);
    EXPECT_EQ(g.myIndex, 1);
    EXPECT_STREQ(g.players[0].name, "Host");
    EXPECT_EQ(g.players[0].ready, 1);
    ASSERT_EQ(countSent(eGameSettingsAck), 1);
    EXPECT_EQ(sSent.back().word(1), 3);

    // Not newer: only acknowledged with the client's id.
    std::vector<SGsEntry> renamed = both;
    renamed[0].name = "Renamed";
    // The same id with another name shows that the content is not looked at unless the id is
    // newer.
    feed(SERVER_ADDRESS, settings(3, "duel.msn", 2, renamed));
    EXPECT_STREQ(g.players[0].name, "Host");
    EXPECT_EQ(countSent(eGameSettingsAck), 2);
    EXPECT_EQ(sSent.back().word(1), 3);

    // Newer but without the client: neither applied nor acknowledged with a new id.
    sSent.clear();
    feed(SERVER_ADDRESS, settings(9, "duel.msn", 1, {renamed[0]}));
    EXPECT_EQ(g.settingsId, 3);
    EXPECT_EQ(countSent(eGameSettingsAck), 0);
}

TEST_F(NetGame, ClientNeverWaitsAtStageFourAndAbove) {
    makeClient();
    // Each clock read now moves time, so a wait would run out instead of hanging the test.
    sStepPerRead = 4096;
    EXPECT_EQ(g.syncPlayers(4), 1);
    EXPECT_EQ(g.syncPlayers(7), 1);
    // No datagram from the server came, yet both calls report success and the own stage is the
    // last one asked for.
    EXPECT_EQ(g.players[g.myIndex].syncStage, 7);
    EXPECT_EQ(g.phase, NET_PHASE_STARTING);
}

TEST_F(NetGame, NetworkClockMovesAtMostTwoSecondsPerUpdate) {
    const NetTime before = netClockNow();
    advanceSeconds(10.0);
    netClockUpdate();
    // Network time counts 0x10000 per second, so 0x20000 is two seconds. The other eight are
    // dropped and not made up later: the next update adds just its own half second, 0x8000.
    EXPECT_EQ(netClockNow() - before, 0x20000);
    advanceSeconds(0.5);
    netClockUpdate();
    EXPECT_EQ(netClockNow() - before, 0x20000 + 0x8000);
    EXPECT_FLOAT_EQ(netTimeDiff(before, netClockNow()), 2.5f);
    EXPECT_FLOAT_EQ(netTimeDiff(netClockNow(), before), -2.5f);
    // A time one second ahead gives 0, not -1.
    EXPECT_FLOAT_EQ(netSecondsSince(netClockNow() + 0x10000), 0.0f);
}

TEST_F(NetGame, ServerSendsAtMostFiveFramesFromTheFirstTheClientNeeds) {
    makeServer();
    feed(CLIENT_ADDRESS, joinRequest("Guest", 2));
    g.phase = NET_PHASE_PLAYING;
    // Makes frames 0 to 7. The client has acknowledged none, so the server must keep them all and
    // start from frame 0 when it sends.
    for (int i = 0; i < 8; ++i) g.processServerFrame();
    EXPECT_EQ(g.players[g.myIndex].nextSimFrame, 8);
    sSent.clear();
    g.processServerFrame();
    std::vector<int> numbers;
    for (const SSent& s : sSent)
        if (s.kind() == eSimFrame) numbers.push_back(s.word(1));
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3, 4}));

    // The client's acknowledgement moves its first frame on and brings its controls.
    SDatagram ack(eSimFrameAck);
    // The number is the next frame the client needs, not the last one it received.
    ack.i32(7).controls(1, 0.75f);
    feed(CLIENT_ADDRESS, ack);
    EXPECT_EQ(g.players[1].nextSimFrame, 7);
    EXPECT_EQ(g.players[1].controls.forward, 1);
    EXPECT_FLOAT_EQ(g.players[1].controls.turn, 0.75f);
    sSent.clear();
    g.processServerFrame();
    numbers.clear();
    for (const SSent& s : sSent)
        if (s.kind() == eSimFrame) numbers.push_back(s.word(1));
    // The tenth call made frame 9, so three frames are left from number 7, fewer than the limit of
    // five.
    EXPECT_EQ(numbers, (std::vector<int>{7, 8, 9}));
}

TEST_F(NetGame, ClientStoresFramesAndReportsTheNextOneReady) {
    makeClient();
    g.phase = NET_PHASE_PLAYING;
    // Frame 1 arrives before frame 0 and must be kept until its turn.
    feed(SERVER_ADDRESS, simFrame(1));
    feed(SERVER_ADDRESS, simFrame(0, 0.125f));
    g.processClientFrame();
    EXPECT_EQ(g.players[g.myIndex].nextSimFrame, 1);
    EXPECT_EQ(g.randomSeed, 77u);
    EXPECT_EQ(g.nextFrameReady, 1);
    ASSERT_EQ(countSent(eSimFrameAck), 1);
    // One call applies one frame and acknowledges with the number it needs next.
    EXPECT_EQ(sSent.back().word(1), 1);
    g.processClientFrame();
    EXPECT_EQ(g.nextFrameReady, 0);
    // Applied frames leave the store, so none are held after the second call.
    EXPECT_EQ(g.simFrameCount, 0);
}

// --- Strangers -----------------------------------------------------------------------------

// Datagrams from an injector socket reach the game's socket on 127.0.0.1 (ephemeral ports).
class NetStrangers : public NetGame {
protected:
    // Tests enter the peer in the player list and leave the stranger out.
    CSocket peer, stranger;
    CSocketAddress peerAddress, strangerAddress;
    void SetUp() override {
        NetGame::SetUp();
        ASSERT_TRUE(g.socket.openUdp());
        ASSERT_TRUE(g.socket.setBlocking(0));
        // Port 0 lets the system pick a free port, and getName then reads which one it was. The
        // socket does not block, so receive() can return when nothing is waiting.
        ASSERT_TRUE(g.socket.bind(CIpAddress(127, 0, 0, 1), 0));
        ASSERT_TRUE(g.socket.getName(mGame));
        for (auto [s, a] :
             {std::pair{&peer, &peerAddress}, std::pair{&stranger, &strangerAddress}}) {
            ASSERT_TRUE(s->openUdp());
            ASSERT_TRUE(s->bind(CIpAddress(127, 0, 0, 1), 0));
            ASSERT_TRUE(s->getName(*a));
        }
    }
    void inject(CSocket& from, const std::vector<uint8_t>& bytes) {
        // A failed assertion leaves this helper but not the calling test.
        ASSERT_EQ(from.send(bytes.data(), int(bytes.size()), &mGame), int(bytes.size()));
        g.receive();
    }
    CSocketAddress mGame;
};

// Every kind one byte short and one byte long: nothing happens, nothing is answered.
TEST_F(NetStrangers, DatagramsOfTheWrongLengthAreDropped) {
    makeServer();
    // The sender is a known player, so the datagrams cannot be dropped merely for coming from a
    // stranger.
    g.addPlayer(peerAddress, "Peer", 1, 0);
    for (int kind = 1; kind <= 16; ++kind) {
        const int size = netPacketSize(kind);
        if (!size) continue;
        for (int delta : {-1, 1}) {
            // The table counts the length word, which is not sent: a kind of size 9 has 5 bytes on
            // the wire and goes out here with 4 and 6.
            std::vector<uint8_t> bytes(size_t(size - 4 + delta), 0);
            bytes[0] = uint8_t(kind);
            // A status of 1 from its client makes the server remove that player, so a wrongly
            // accepted one would show in the player count.
            if (kind == eStatus && bytes.size() > 1) bytes[1] = 1;
            inject(peer, bytes);
        }
    }
    inject(peer, std::vector<uint8_t>(1028, 13));
    inject(peer, std::vector<uint8_t>(1, 0));
    EXPECT_TRUE(sSent.empty());
    EXPECT_EQ(g.playerCount, 2);
    EXPECT_EQ(g.role, NET_ROLE_SERVER);
}

TEST_F(NetStrangers, TheStrangerTableIsDroppedOrAnsweredAndTheGameGoesOn) {
    // A client in its lobby whose server is the peer socket.
    g.myIndex = g.addPlayer(CLIENT_ADDRESS, "Guest", 2, 0);
    g.serverIndex = g.addPlayer(peerAddress, "TheServer", 0, 0);
    g.role = NET_ROLE_CLIENT;
    g.phase = NET_PHASE_LOBBY;
    g.settingsId = -1;
    const CSocketAddress server = peerAddress;
    const std::vector<SGsEntry> both = {{"Host", server, 2, 0, 1},
                                        {"Guest", CLIENT_ADDRESS, 2, 0, 0}};

    // One datagram, who sends it, and the kind of the answer expected.
    struct SCase {
        const char* what;
        bool fromStranger;
        SDatagram datagram;
        int answerKind; // -1 none
    };
    SDatagram unterminated(eChat);
    unterminated.i32(5);
    for (int i = 0; i < 256; ++i) unterminated.bytes.push_back('x');
    SDatagram gsUnterminated = settings(5, "duel.msn", 2, both);
    // The first entry starts at 1 + 4 + 4 + 80 + 4 = 93. Filling all 20 bytes of its name leaves
    // no zero in the field.
    std::memset(&gsUnterminated.bytes[93], 'N', 20); // the first player's name, no terminator
    SDatagram farAck(eSimFrameAck);
    farAck.i32(1000000).controls(0, 0.0f);
    SDatagram status(eStatus);
    status.i32(1);
    SDatagram nanFrame(eSimFrame);
    // Not-a-number fails every ordered comparison, so a check for negative values alone would let
    // it through.
    nanFrame.i32(0).i32(1).f32(std::nanf("")).controls(0, 0.0f).controls(0, 0.0f);
    SDatagram badRefusal(eJoinRefused);
    badRefusal.i32(1);
    const SCase cases[] = {
        {"playerCount 5", false, settings(5, "duel.msn", 5, both), -1},
        {"mission name ../x.msn", false, settings(5, "../x.msn", 2, both), -1},
        {"mission name not in world", false, settings(5, "gone.msn", 2, both), -1},
        {"mission name without .msn", false, settings(5, "duel.txt", 2, both), -1},
        {"name without terminator", false, gsUnterminated, -1},
        {"chat without terminator", false, unterminated, -1},
        {"frame 100000", false, simFrame(100000), -1},
        {"frame before the next needed", false, simFrame(-1), -1},
        {"negative frame time", false, simFrame(0, -1.0f), -1},
        {"not-a-number frame time", false, nanFrame, -1},
        {"a refusal code that means accepted", false, badRefusal, -1},
        {"settings from a stranger", true, settings(5, "duel.msn", 2, both), -1},
        {"frame from a stranger", true, simFrame(0), -1},
        {"ack to a client", false, farAck, eStatus},
        {"status 1 from a stranger", true, status, eStatus},
    };
    for (const SCase& c : cases) {
        // Cleared for each case so that an answer belongs to this datagram. The state checks below
        // hold after each case, so every case starts from the same client.
        sSent.clear();
        inject(c.fromStranger ? stranger : peer, c.datagram.bytes);
        if (c.answerKind < 0) {
            EXPECT_TRUE(sSent.empty()) << c.what;
        } else {
            ASSERT_EQ(sSent.size(), 1u) << c.what;
            EXPECT_EQ(sSent[0].kind(), c.answerKind) << c.what;
            EXPECT_EQ(sSent[0].word(1), 0) << c.what;
        }
        EXPECT_EQ(g.role, NET_ROLE_CLIENT) << c.what;
        EXPECT_EQ(g.playerCount, 2) << c.what;
        EXPECT_EQ(g.settingsId, -1) << c.what;
        EXPECT_EQ(g.simFrameCount, 0) << c.what;
        EXPECT_EQ(g.joinResult, 0) << c.what;
        EXPECT_EQ(g.chatHistoryCount, 0) << c.what;
    }
    // The session goes on: good settings from the server still apply.
    inject(peer, settings(5, "duel.msn", 2, both).bytes);
    EXPECT_EQ(g.settingsId, 5);
}

TEST_F(NetStrangers, ServerDropsAcksAheadOfItAndLeavesForAStatusOfItsClientOnly) {
    makeServer();
    const int client = g.addPlayer(peerAddress, "Peer", 1, 0);
    g.phase = NET_PHASE_PLAYING;
    for (int i = 0; i < 3; ++i) g.processServerFrame();
    SDatagram farAck(eSimFrameAck);
    // The server has made frames 0 to 2, so this claims frames that do not exist. The controls
    // that come with it must be dropped as well.
    farAck.i32(100000).controls(1, 0.0f);
    inject(peer, farAck.bytes);
    EXPECT_EQ(g.players[client].nextSimFrame, 0);
    EXPECT_EQ(g.players[client].controls.forward, 0);
    g.processServerFrame(); // would stop "player is ahead of the server" had the ack been taken

    // A join request never moves the server's own entry.
    SDatagram request = joinRequest("Mallory", 1);
    inject(stranger, request.bytes);
    EXPECT_EQ(g.players[g.myIndex].address.ip.value(), SERVER_ADDRESS.ip.value());
    EXPECT_EQ(g.playerCount, 2);
    ASSERT_FALSE(sSent.empty());
    EXPECT_EQ(sSent.back().kind(), eJoinRefused);

    SDatagram status(eStatus);
    status.i32(1);
    inject(stranger, status.bytes);
    EXPECT_EQ(g.playerCount, 2);
    // The same bytes that did nothing from the stranger remove the player when its own address
    // sends them.
    inject(peer, status.bytes);
    EXPECT_EQ(g.playerCount, 1);
    EXPECT_EQ(g.role, NET_ROLE_SERVER);
}

} // namespace

// --- Two machines in lockstep over loopback ------------------------------------------------

namespace {

class NetLockstep : public ::testing::Test {
protected:
    // Two separate games in one process. They share the network clock and gGame's frame time, so
    // each frame's result must be recorded before the other machine runs.
    std::unique_ptr<CNetGame> server = std::make_unique<CNetGame>();
    std::unique_ptr<CNetGame> client = std::make_unique<CNetGame>();
    float mFrameSeconds = 0.0f;

    void SetUp() override {
        mFrameSeconds = gGame->getFrameTime();
        netClockReset();
        CSocketAddress serverAddress, clientAddress;
        for (auto [game, address] :
             {std::pair{server.get(), &serverAddress}, std::pair{client.get(), &clientAddress}}) {
            ASSERT_TRUE(game->socket.openUdp());
            ASSERT_TRUE(game->socket.setBlocking(0));
            ASSERT_TRUE(game->socket.bind(CIpAddress(127, 0, 0, 1), 0));
            ASSERT_TRUE(game->socket.getName(*address));
        }
        // Both lists in the server's order: the server first.
        for (CNetGame* game : {server.get(), client.get()}) {
            game->addPlayer(serverAddress, "Host", 2, 0);
            game->addPlayer(clientAddress, "Guest", 2, 0);
            game->serverIndex = 0;
            game->phase = NET_PHASE_PLAYING;
        }
        server->role = NET_ROLE_SERVER;
        server->myIndex = 0;
        client->role = NET_ROLE_CLIENT;
        client->myIndex = 1;
        // Both start as if a frame had just been seen, so set-up time does not count as waiting.
        server->lastFrameTime = client->lastFrameTime = netClockNow();
    }
    void TearDown() override {
        server->disconnect(0);
        client->disconnect(0);
        gGame->slamDT(mFrameSeconds);
    }

    // What must agree on both machines. The comparison is exact, also for the frame time, since
    // any difference would let the simulations drift apart.
    struct SApplied {
        int32_t number;
        uint32_t seed;
        float frameTime;
        bool operator==(const SApplied&) const = default;
    };
    std::vector<SApplied> serverFrames, clientFrames;

    // One server frame with scripted controls and frame time.
    void serverFrame() {
        // The next number is the frame about to be made. Periods of 3, 7 and 5 vary the input:
        // frame 6 has forward 1, turn 6 / 8 = 0.75 and 0.01 + 0.01 = 0.02 s.
        const int n = server->players[0].nextSimFrame;
        server->players[0].controls.forward = n % 3 == 0;
        server->players[0].controls.turn = float(n % 7) / 8.0f;
        gGame->slamDT(0.01f + float(n % 5) / 100.0f);
        server->processServerFrame();
        serverFrames.push_back({n, server->randomSeed, gGame->getFrameTime()});
    }
    // One client frame; the client's own controls change every frame.
    void clientFrame() {
        const int n = client->players[1].nextSimFrame;
        // Set before the call, because the acknowledgement sent during it carries these controls
        // to the server.
        client->players[1].controls.strafe = float(n % 4) / 4.0f;
        client->processClientFrame();
        // Applying a frame forces gGame's frame time to the one received, so it is read here
        // before the next server frame changes it.
        clientFrames.push_back({n, client->randomSeed, gGame->getFrameTime()});
    }
};

TEST_F(NetLockstep, BothMachinesApplyTheSameFramesAndAStalledClientCatchesUp) {
    for (int i = 0; i < 300; ++i) {
        serverFrame();
        clientFrame();
    }
    // The client stops for 20 server frames; then it takes at most 5 more frames per server
    // frame, running the ones it holds at once.
    for (int i = 0; i < 20; ++i) serverFrame();
    int serverFramesToCatchUp = 0;
    // Ends once the client is at most one frame behind.
    while (client->players[1].nextSimFrame < server->players[0].nextSimFrame - 1) {
        serverFrame();
        ++serverFramesToCatchUp;
        int applied = 0;
        // Runs at least one frame and goes on while the next one is already held.
        do {
            clientFrame();
            ++applied;
        } while (client->nextFrameReady);
        EXPECT_LE(applied, NET_FRAMES_PER_SEND);
        // Stops the test if the client never catches up, as the loop would otherwise not end.
        ASSERT_LT(serverFramesToCatchUp, 20);
    }
    // Each round makes one frame and applies at most five, so 20 frames of delay shrink to 16, 12,
    // 8 and 4, and a fifth round is needed.
    EXPECT_GE(serverFramesToCatchUp, 5);
    for (int i = 0; i < 300; ++i) {
        serverFrame();
        clientFrame();
    }
    ASSERT_GE(clientFrames.size(), 600u);
    for (size_t i = 0; i < clientFrames.size(); ++i) {
        // The numbers must run without a gap or repeat. The client applies only frames the server
        // has already recorded, so the same index exists in both lists.
        ASSERT_EQ(clientFrames[i].number, int32_t(i));
        ASSERT_EQ(clientFrames[i], serverFrames[i]) << "frame " << i;
    }
    // The server simulates with the client's latest acknowledged controls.
    server->receive();
    // The client's next frame is one past the last it applied, hence the - 1 to get the number its
    // strafe value was made from.
    EXPECT_FLOAT_EQ(server->players[1].controls.strafe,
                    float((client->players[1].nextSimFrame - 1) % 4) / 4.0f);
    EXPECT_EQ(client->role, NET_ROLE_CLIENT);
    EXPECT_EQ(server->role, NET_ROLE_SERVER);
}

} // namespace
