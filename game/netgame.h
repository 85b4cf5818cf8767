// netgame.h - the network game: a lockstep game of two players over datagrams on port 7647.
//
// One machine hosts (the server), the other joins (the client). The server chooses each frame's
// seed and frame time, applies the frame with both players' latest controls and sends it; the
// client applies the frames strictly in order and acknowledges each with its own controls.
// Before play both meet in a lobby where the server publishes the game settings (mission,
// seed, players with hero type, aim mode and ready flag), players chat and mark themselves
// ready; then both load the mission and pass numbered synchronisation stages.
//
// Packets are built and read field by field, little-endian, at fixed sizes (NET_PACKET_SIZE).
// Peers are strangers: a datagram whose length is not its kind's, whose names are not
// terminated inside their fields, whose counts, frame numbers, hero types or floats are out of
// range, or that comes from an address that is not a player (other than a join request, a ping
// or a status) is dropped; no packet can reach a fatal stop. The fatal stops guard only the
// program's own call order. Times are values of the network clock (16.16 seconds, wrapping:
// compare them only through netTimeDiff and netSecondsSince). Main thread only.
//
// Test-only environment: GRIM_BIND_ADDRESS (dotted address) makes initNetwork bind port 7647
// on that address instead of every address; GRIM_NET_TRACE (set) writes one line per applied
// frame with a hash of the simulation state to standard error.
#pragma once

#include <cstdint>

#include "foundation/socket.h"
#include "game/controls.h"

// The machine's role and the game's phase.
constexpr int32_t NET_ROLE_NONE = 0;
constexpr int32_t NET_ROLE_SERVER = 1;
constexpr int32_t NET_ROLE_CLIENT = 2;
constexpr int32_t NET_PHASE_NONE = 0;
constexpr int32_t NET_PHASE_LOBBY = 1;
constexpr int32_t NET_PHASE_STARTING = 2;
constexpr int32_t NET_PHASE_PLAYING = 3;

constexpr uint16_t NET_PORT = 7647;
constexpr int NET_NAME_SIZE = 20;         // player names, with the terminator
constexpr int NET_MISSION_NAME_SIZE = 80; // mission names, with the terminator
constexpr int NET_CHAT_SIZE = 256;        // chat texts, with the terminator
constexpr int MAX_NET_PLAYERS = 2;
constexpr int NET_CHAT_OUT_SLOTS = 50;
constexpr int NET_CHAT_HISTORY_LINES = 400;
constexpr int NET_SIM_HISTORY_FRAMES = 512;
constexpr int NET_MAX_DATAGRAM = 1028; // the receive buffer takes this much behind the length
constexpr int NET_FRAMES_PER_SEND = 5; // at most this many frames per client per server frame
// Where the Part leaves a silent peer open: the client gives up after this many seconds without
// a frame, the server after this many seconds without an acknowledgement or with this many
// frames held for its client.
constexpr float NET_SILENCE_SECONDS = 10.0f;
constexpr int NET_MAX_HELD_FRAMES = 500;

// Packet kinds and their in-memory sizes (a 32-bit length that counts itself, the kind byte and
// the fields); a datagram carries the packet from the kind byte on, size - 4 bytes.
enum ENetPacketKind : uint8_t {
    eJoinRequest = 1,
    eJoinAccepted = 2,
    eJoinRefused = 3,
    ePing = 4,
    ePingReply = 5,
    eChat = 6,
    eChatAck = 7,
    eSyncStage = 8,
    eSyncStageAck = 9,
    eMyStateChanged = 10,
    eGameSettingsChanged = 11,
    eGameSettingsAck = 12,
    eStatus = 13,
    eSimFrame = 15,
    eSimFrameAck = 16,
};
// The size of a kind, 0 for the kinds that are ignored (0, 14, above 16).
int netPacketSize(int kind);

// Join refusal codes.
constexpr int32_t NET_REFUSED_NOT_SERVER = 2;
constexpr int32_t NET_REFUSED_FULL = 3;
constexpr int32_t NET_REFUSED_IN_GAME = 4;

// --- The network clock ---------------------------------------------------------------------
// A signed 32-bit count of 1/65536 seconds.
using NetTime = int32_t;
// The clock becomes 1 and remembers the program clock's ticks / 18.
void netClockReset();
// Adds the ticks / 18 since the previous call: nothing for a negative difference, at most
// 0x20000 (2 s) however long the program stood still.
void netClockUpdate();
// The clock's value (no update).
NetTime netClockNow();
// (b - a) in seconds, clamped to -30..30.
float netTimeDiff(NetTime a, NetTime b);
// (now - t) in seconds, clamped to 0..30.
float netSecondsSince(NetTime t);

// One player of the game, zeroed when added.
struct SNetPlayer {
    char name[NET_NAME_SIZE];
    int32_t heroType;       // the heroNumber setting of that machine
    int32_t aimMode;        // the aimMode setting of that machine
    CSocketAddress address; // where its machine's packets come from
    NetTime lastHeard;
    float ping; // round trip in seconds; -1 unknown
    NetTime lastPingSent;
    NetTime lastPingReply;
    int32_t settingsAcked; // the last game-settings id it acknowledged
    NetTime lastSettingsSent;
    int32_t syncStage;
    NetTime lastStateSent; // client, own entry: its lobby state last sent
    int32_t ready;
    int32_t nextSimFrame; // the next simulation frame it needs
    SPlayerControls controls;
};

// A queued outgoing chat message.
struct SChatOut {
    NetTime created;
    int32_t id;
    uint8_t acked[MAX_NET_PLAYERS];
    NetTime lastSent[MAX_NET_PLAYERS];
    char text[NET_CHAT_SIZE];
};

// One line of the chat history.
struct SChatHistory {
    CIpAddress address;
    int32_t port;
    int32_t id;
    char name[NET_NAME_SIZE];
    char text[NET_CHAT_SIZE];
};

// One simulation frame of the history.
struct SSimFrame {
    int32_t number;
    int32_t seed;
    float frameTime; // seconds
    SPlayerControls controls[MAX_NET_PLAYERS];
};

class CNetGame {
public:
    // No game, "MyComputer", a closed socket.
    CNetGame();

    // Deletes "netlog.txt", resets the network clock, starts the socket library, takes the
    // player name (USERNAME, else USER, else COMPUTERNAME, else the host name, else
    // "MyComputer"; cut to 19 characters), empties the chat and leaves any game.
    void startup();
    // Leaves any game without handshake, closes the socket and ends the socket library.
    void shutdown();

    // --- Starting ------------------------------------------------------------------------------
    // The local player alone, as the server; the socket opened. 1 ok, 0 failed (after a box).
    int host();
    // Joins the server at that address (port 7647), waiting with the status line until it
    // accepts, refuses (a box) or Escape. 1 accepted, 0 not.
    int join(const CIpAddress& server);
    // Opens, binds (port 7647, every address or GRIM_BIND_ADDRESS) and drains the socket;
    // the bound address becomes the local player's. 1 ok, 0 after an error box.
    int initNetwork();
    // The lobby screen until the game starts (the mission loaded, the heroes created and
    // prepared: 1) or the player leaves or is dropped (0, disconnected with handshake).
    int lobby();
    // Waits until every player reached the stage (1 or more; fatal for 0 or less). 1 reached
    // (at once without a game, and for a client at stage 4 and above), 0 Escape.
    int syncPlayers(int stage);

    // --- Playing -------------------------------------------------------------------------------
    // Once per frame on every machine: on the server in play one frame chosen, applied and sent
    // (at most 5 frames per client). Without a game nothing: the step seeds itself then.
    void processServerFrame();
    // Once per frame: on the client in play the next frame waited for and applied.
    void processClientFrame();
    // Where the local input is written: without a game the local hero's record (a record of its
    // own while there is none), else the own player entry's.
    SPlayerControls& getMyControls();
    // Leaves or ends the game (handshake: tell the other side and wait for its answer).
    void disconnect(int handshake);

    // --- Packets -------------------------------------------------------------------------------
    // Reads and processes every waiting datagram, then resends chat.
    void receive();
    // One datagram (from its kind byte on, length bytes) from that address. Never fatal.
    void processPacket(const CSocketAddress& from, const uint8_t* datagram, int length);
    // Sends a built packet (in-memory form: length word first) to a player (fatal for an index
    // outside the list) or an address.
    void send(int index, const uint8_t* packet);
    void sendToAddress(const CSocketAddress& to, const uint8_t* packet);
    void sendStatus(const CSocketAddress& to, int32_t value);

    // --- Players -------------------------------------------------------------------------------
    // The player with that address and port, or -1.
    int findPlayer(const CSocketAddress& address) const;
    // Appends a zeroed player (ping unknown, times 30 s ago, settingsAcked settingsId - 1);
    // fatal with two already. Returns its index.
    int addPlayer(const CSocketAddress& address, const char* name, int32_t heroType,
                  int32_t aimMode);
    // Removes a player (fatal for an invalid index or the own one); later players move down.
    void removePlayer(int index);
    // Pings the player when due (0.4 s apart at least; again when the ping is unknown or
    // interval seconds passed since the last reply); the own entry gets ping 0.
    void updatePing(int index, float intervalSeconds);

    // --- Chat ----------------------------------------------------------------------------------
    // Queues a message for a player (-1 all) and adds it to the own history.
    void processChatOut(const char* text, int to);
    // Drops answered and stale messages and resends the others when due.
    void resendChat();
    // Appends a history line (the oldest dropped at 400) and shows the text for 5 s.
    void addChatHistory(const CIpAddress& address, int32_t port, int32_t id, const char* name,
                        const char* text);
    void removeChatOut(int index);

    // --- Lobby settings ------------------------------------------------------------------------
    void gameSettingsChanged();
    void sendGameSettingsPacket(int index);
    void sendMyStateChanged();
    // Applies a settings packet (datagram form, already checked); 1 applied, 0 not.
    int applyNewGameSettings(const uint8_t* datagram);

    // --- Frames --------------------------------------------------------------------------------
    void applySimFrameHistory(const SSimFrame& frame);
    void sendSimFrameAck();
    // A free history entry, zeroed and numbered; fatal when 512 are held.
    SSimFrame* allocSimFrame(int32_t number);
    // The history entry of that number, or -1.
    int findSimFrame(int32_t number) const;
    void discardSimFramesBefore(int32_t number);

    // --- The game's fields ---------------------------------------------------------------------
    int32_t role = NET_ROLE_NONE;
    int32_t phase = NET_PHASE_NONE;
    char localName[NET_NAME_SIZE] = {};
    int32_t playerCount = 0;
    SNetPlayer players[MAX_NET_PLAYERS] = {};
    int32_t serverIndex = -1;
    int32_t myIndex = -1;
    char missionName[NET_MISSION_NAME_SIZE] = {};
    int32_t nextFrameReady = 0;
    uint32_t randomSeed = 0;
    CSocket socket;

    // --- Module state --------------------------------------------------------------------------
    int32_t joinResult = 0;       // 0 waiting, 1 accepted, 2..4 refused
    int32_t highestSyncStage = 0; // client: the highest stage the server announced
    int32_t settingsId = 0;
    int32_t myStateDirty = 1;
    NetTime lastAckTime = 0;   // client: the last frame acknowledgement sent
    NetTime lastFrameTime = 0; // client: the last frame applied; server: the last ack heard
    // Server: the address under which the client reaches it (from the join request); it is
    // published as the server's address in the settings, never taken as its own.
    CSocketAddress advertisedAddress;
    int32_t chatOutCount = 0;
    SChatOut chatOut[NET_CHAT_OUT_SLOTS] = {};
    int32_t chatHistoryCount = 0;
    SChatHistory chatHistory[NET_CHAT_HISTORY_LINES] = {};
    int32_t simFrameCount = 0;
    SSimFrame simFrames[NET_SIM_HISTORY_FRAMES] = {};

    // Tests: where sends go instead of the socket (null: the socket).
    void (*sendTap)(const CSocketAddress& to, const uint8_t* datagram, int length) = nullptr;

    // Compatibility for the start-up test: the local name and whether a game runs.
    const char* playerName() const { return localName; }
    bool inSession() const { return role != NET_ROLE_NONE; }

private:
    void loadGameMission();
    void drawLobby();
    void checkClientSilence();
    void checkServerSilence();
    void traceFrame(const SSimFrame& frame);

    SPlayerControls mNoHeroControls;
    int32_t mChatCounter = 0;
    int32_t mPumpSleepSaved = 1;
    bool mPumpSleepHeld = false;
};

extern CNetGame gNetGame;
