// socket.cpp - the IPv4 socket layer over POSIX sockets.
#include "foundation/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "foundation/gtfo.h"

// Wraps the POSIX socket calls behind small address and handle classes. An address is kept as four
// bytes in dotted order, which is also network order in memory, so only the port is swapped on the
// way to and from sockaddr_in. Text passes through scanDotted and then trySet, which writes
// nothing until all four numbers have passed. A CSocket needs openTcp, openUdp or a successful
// accept before its other operations can work; both opens and accept first close what their target
// held, and the destructor closes the rest.
static_assert(AF_INET == 2, "the Internet family is 2");
static_assert(sizeof(sockaddr_in) == 16, "the system address is 16 bytes");

// Both are built at compile time, so static constructors in other files can already use them.
constinit const CIpAddress gBroadcastAddress(255, 255, 255, 255);
constinit const CIpAddress gAnyAddress(0, 0, 0, 0);

namespace {

bool inByteRange(int value) { return value >= 0 && value <= 255; }

// One "%d" conversion with overflow checks: blanks, an optional sign, at least one digit.
// Advances text past the number; false when there is none or it does not fit an int.
bool scanInt(const char*& text, int& value) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    long long magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        // Checked after every digit, so magnitude stays far below the long long limit however long
        // the digit string is. The bound is one above the largest int because -2147483648 is
        // valid; the same digits without a minus are refused after the loop.
        if (magnitude > 2147483648LL) return false;
    }
    if (!negative && magnitude > 2147483647LL) return false;
    value = int(negative ? -magnitude : magnitude);
    text = p;
    return true;
}

// The four numbers of the dotted form (each range-checked by the caller).
bool scanDotted(const char* text, int parts[4]) {
    if (!text) return false;
    for (int i = 0; i < 4; ++i) {
        // The dot must follow the number directly, while scanInt skips blanks before the next one:
        // "1. 2.3.4" is read, "1 .2.3.4" is not. On failure, parts may be partly filled and must
        // not be used.
        if (i > 0 && *text++ != '.') return false;
        if (!scanInt(text, parts[i])) return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CIpAddress
// ---------------------------------------------------------------------------------------------

void CIpAddress::invalidValues(int a, int b, int c, int d) {
    GTFO("Invalid IP values: %d, %d, %d, %d", a, b, c, d);
}

void CIpAddress::fromString(const char* text) {
    if (!tryParse(text)) GTFO("Invalid dotted decimal string: %s", text ? text : "(null)");
}

int CIpAddress::tryParse(const char* text) {
    int parts[4];
    if (!scanDotted(text, parts)) return 0;
    return trySet(parts[0], parts[1], parts[2], parts[3]);
}

int CIpAddress::trySet(int a, int b, int c, int d) {
    // All four are tested before the first byte is written, so a refused set such as 10, 0, 0, 256
    // leaves the old address whole.
    if (!inByteRange(a) || !inByteRange(b) || !inByteRange(c) || !inByteRange(d)) return 0;
    bytes[0] = uint8_t(a);
    bytes[1] = uint8_t(b);
    bytes[2] = uint8_t(c);
    bytes[3] = uint8_t(d);
    return 1;
}

void CIpAddress::format(char* buffer) const {
    std::snprintf(buffer, 16, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

void CIpAddress::getParts(int* a, int* b, int* c, int* d) const {
    if (a) *a = bytes[0];
    if (b) *b = bytes[1];
    if (c) *c = bytes[2];
    if (d) *d = bytes[3];
}

uint32_t CIpAddress::value() const {
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

// ---------------------------------------------------------------------------------------------
// CSocketAddress
// ---------------------------------------------------------------------------------------------

void CSocketAddress::fromSystem(const sockaddr* system) {
    if (system->sa_family != AF_INET) GTFO("sockaddr is not of AF_INET family!");
    sockaddr_in in;
    // Copied out instead of read through a cast pointer, so the source needs no particular
    // alignment.
    std::memcpy(&in, system, sizeof in);
    port = ntohs(in.sin_port);
    std::memcpy(ip.bytes, &in.sin_addr.s_addr, 4);
}

void CSocketAddress::toSystem(sockaddr_in* system) const {
    std::memset(system, 0, sizeof *system);
    system->sin_family = AF_INET;
    system->sin_port = htons(port);
    // No htonl here: value() already has the bytes in network order, and a swap would reverse the
    // address on a little-endian host.
    system->sin_addr.s_addr = ip.value();
}

void CSocketAddress::format(char* buffer) const {
    std::snprintf(buffer, 22, "%d.%d.%d.%d:%d", ip.bytes[0], ip.bytes[1], ip.bytes[2], ip.bytes[3],
                  port);
}

// ---------------------------------------------------------------------------------------------
// CSocket
// ---------------------------------------------------------------------------------------------

CSocket::~CSocket() { close(); }

CSocket::CSocket(const CSocket&) { GTFO("Should never be called!"); }

CSocket& CSocket::operator=(const CSocket&) { GTFO("Should never be called!"); }

int CSocket::openTcp() {
    close();
    mHandle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return mHandle != -1;
}

int CSocket::openUdp() {
    close();
    mHandle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return mHandle != -1;
}

int CSocket::close() {
    if (mHandle == -1) return 1;
    const int result = ::close(mHandle);
    // The handle is forgotten even when the system reports an error. A second close of the same
    // number could hit a descriptor opened since then.
    mHandle = -1;
    return result == 0;
}

int CSocket::bind(uint16_t port) { return bind(gAnyAddress, port); }

int CSocket::bind(const CIpAddress& local, uint16_t port) {
    sockaddr_in address;
    CSocketAddress(local, port).toSystem(&address);
    return ::bind(mHandle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

int CSocket::listen() { return ::listen(mHandle, 1) == 0; }

// out must not be the listening socket itself, since it is closed before the wait. On a
// non-blocking listener with nobody pending this returns 0, and out stays closed.
int CSocket::accept(CSocket& out, CSocketAddress* peer) {
    sockaddr_in address;
    socklen_t length = sizeof address;
    out.close();
    out.mHandle = ::accept4(mHandle, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    if (out.mHandle == -1) return 0;
    if (peer) peer->fromSystem(reinterpret_cast<const sockaddr*>(&address));
    return 1;
}

// On a non-blocking TCP socket, 0 can also mean that the connection is still being made; errno is
// then EINPROGRESS.
int CSocket::connect(const CSocketAddress& address) {
    sockaddr_in system;
    address.toSystem(&system);
    return ::connect(mHandle, reinterpret_cast<const sockaddr*>(&system), sizeof system) == 0;
}

// After a bind to port 0 this tells which port the system picked.
int CSocket::getName(CSocketAddress& out) const {
    sockaddr_in address;
    socklen_t length = sizeof address;
    if (::getsockname(mHandle, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    out.fromSystem(reinterpret_cast<const sockaddr*>(&address));
    return 1;
}

int CSocket::setBlocking(int blocking) {
    // The current flags are read first so that only O_NONBLOCK changes and the others survive.
    const int flags = ::fcntl(mHandle, F_GETFL, 0);
    if (flags == -1) return 0;
    const int wanted = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
    return ::fcntl(mHandle, F_SETFL, wanted) == 0;
}

// Without this option the system refuses a datagram sent to gBroadcastAddress.
int CSocket::setBroadcast(int enable) {
    const int32_t value = enable;
    return ::setsockopt(mHandle, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
}

int CSocket::send(const void* data, int length, const CSocketAddress* to) {
    // A negative length would turn into a huge size_t in the calls below.
    if (length < 0) return -1;
    ssize_t result;
    if (to) {
        sockaddr_in address;
        to->toSystem(&address);
        result = ::sendto(mHandle, data, size_t(length), MSG_NOSIGNAL,
                          reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } else {
        // With no address the socket must already be connected. A stream socket may accept fewer
        // bytes than asked, so the caller has to compare the result with length.
        result = ::send(mHandle, data, size_t(length), MSG_NOSIGNAL);
    }
    return int(result);
}

int CSocket::receive(void* buffer, int size, CSocketAddress* from) {
    if (size < 0) return -1;
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    iovec part{buffer, size_t(size)};
    msghdr message{};
    message.msg_name = &address;
    // Holds the room for the address going in; recvmsg replaces it with the length of the sender's
    // address, which the last test relies on.
    message.msg_namelen = sizeof address;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // recvmsg is used because it reports truncation in msg_flags. A 600-byte datagram read into
    // 512 bytes gives a result of 512 with MSG_TRUNC set, which becomes -1 below. A result of 0
    // means an orderly close on a stream, but an empty datagram on UDP.
    const ssize_t result = ::recvmsg(mHandle, &message, 0);
    // A datagram longer than the buffer is an error, as the message-size error of the sockets
    // the network game was written for: its cut-off head must never pass for the whole packet.
    if (result >= 0 && (message.msg_flags & MSG_TRUNC)) {
        // The call itself succeeded and left errno alone, so the reason has to be set by hand.
        errno = EMSGSIZE;
        return -1;
    }
    // A connected stream socket reports no sender; the address is then left as it was.
    if (from && result > 0 && message.msg_namelen >= socklen_t(sizeof address))
        from->fromSystem(reinterpret_cast<const sockaddr*>(&address));
    return int(result);
}

int startWinsock() {
    return 0; // POSIX sockets need no library start-up
}

int stopWinsock() { return 0; }
