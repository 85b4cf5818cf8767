// socket.h - the IPv4 socket layer of the network game: addresses, addresses with ports and a
// socket handle with TCP and UDP operations, broadcast and non-blocking mode.
//
// Every operation returns a success flag or the system's result; only malformed addresses of
// the program's own constants (the fatal forms), a foreign address family and copying a socket
// are fatal. Addresses typed by a user or received from the network go through the non-fatal
// tryParse. Main thread only.
#pragma once

#include <cstdint>

struct sockaddr;
struct sockaddr_in;

class CIpAddress {
public:
    constexpr CIpAddress() = default;   // 0.0.0.0
    // Each value must lie in 0..255 (fatal otherwise).
    constexpr CIpAddress(int a, int b, int c, int d)
        : bytes{uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d)}
    {
        if ((a | b | c | d) & ~0xFF)
            invalidValues(a, b, c, d);
    }

    // The dotted form "%d.%d.%d.%d" with four values in 0..255, else fatal. Only for the
    // program's own constants.
    void fromString(const char* text);
    // The same checks without stopping: 1 on success, 0 (address unchanged) otherwise. Numbers
    // are read with overflow checks; as with a "%d.%d.%d.%d" scan, blanks before a number and
    // text after the fourth number are allowed.
    int tryParse(const char* text);
    int trySet(int a, int b, int c, int d);

    // Writes "%d.%d.%d.%d" (at most 16 bytes with the terminator).
    void format(char* buffer) const;
    // Any output may be null.
    void getParts(int* a, int* b, int* c, int* d) const;
    // The four bytes as one 32-bit word, a in its lowest-addressed byte (network order in
    // memory, as the system's address field holds it).
    uint32_t value() const;

    uint8_t bytes[4] = {0, 0, 0, 0};   // a, b, c, d in the order of the dotted form

private:
    [[noreturn]] static void invalidValues(int a, int b, int c, int d);
};

extern const CIpAddress gBroadcastAddress;   // 255.255.255.255
extern const CIpAddress gAnyAddress;         // 0.0.0.0

class CSocketAddress {
public:
    CSocketAddress() = default;
    CSocketAddress(const CIpAddress& address, uint16_t port) : ip(address), port(port) {}

    // From a system address; its family must be the Internet family (fatal otherwise).
    void fromSystem(const sockaddr* system);
    // The 16-byte system form: family, port in network order, address, eight zero bytes.
    void toSystem(sockaddr_in* system) const;
    // Writes "%d.%d.%d.%d:%d" (at most 22 bytes with the terminator).
    void format(char* buffer) const;

    CIpAddress ip;
    uint16_t port = 0;   // host byte order
};

class CSocket {
public:
    CSocket() = default;
    ~CSocket();
    // A socket owns its handle: copying or assigning one is fatal.
    CSocket(const CSocket& other);
    CSocket& operator=(const CSocket& other);

    // Each of these returns 1 on success and 0 on failure.
    int openTcp();    // closes first
    int openUdp();    // closes first
    int isOpen() const { return mHandle != -1; }
    int close();      // 1 also for a socket that was closed
    int bind(uint16_t port);   // on every local address
    int bind(const CIpAddress& local, uint16_t port);   // on that local address only
    int listen();              // a queue of one pending connection
    // The new handle goes into out (closed first), also when it is invalid; the peer's address
    // is filled in when asked for.
    int accept(CSocket& out, CSocketAddress* peer);
    int connect(const CSocketAddress& address);
    int getName(CSocketAddress& out) const;
    int setBlocking(int blocking);    // 1 blocking, 0 non-blocking
    int setBroadcast(int enable);

    // The system's result: bytes sent, or -1. A send to a closed peer gives -1, never a signal.
    int send(const void* data, int length, const CSocketAddress* to);
    // The system's result: bytes received, 0, or -1. A datagram longer than size is -1 with
    // errno EMSGSIZE (its bytes are gone), never a cut-off packet. With an address, the sender
    // is filled in when at least one byte arrived.
    int receive(void* buffer, int size, CSocketAddress* from);

    int handle() const { return mHandle; }

private:
    int mHandle = -1;
};

// Starts and stops the socket library; the start returns 0 on success.
int startWinsock();
int stopWinsock();
