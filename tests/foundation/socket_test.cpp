// socket_test.cpp - the socket layer: address parsing and formatting, the fatal forms, UDP and
// TCP over the loopback address.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

#include "foundation/socket.h"
#include "platform/platform.h"
#include "tests/support/testhome.h"

// Checks IPv4 address values first as text and system structures, then sockets that exchange real
// packets within one process. Parsing that can fail is held to leave its target unchanged, while
// the fatal forms run in death-test children so that their exit does not end the program. The
// network tests bind to port 0, ask the socket which port it got, and send to that port over
// loopback. Because both ends live on one thread, waiting is done by polling with short sleeps,
// and each test opens sockets of its own.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

std::string text(const CIpAddress& address) {
    char buffer[16];
    address.format(buffer);
    return buffer;
}

std::string text(const CSocketAddress& address) {
    // 15 characters of address, a colon, up to five port digits and the NUL make 22.
    char buffer[22];
    address.format(buffer);
    return buffer;
}

// Receives on a non-blocking socket, waiting up to two seconds.
int receiveWithin(CSocket& socket, void* buffer, int size, CSocketAddress* from) {
    // 200 tries with 10 ms sleeps make the two seconds. Every negative result counts as "nothing
    // yet", so a lasting error also shows up as -1, but only after the last try.
    for (int tries = 0; tries < 200; ++tries) {
        const int result = socket.receive(buffer, size, from);
        if (result >= 0) return result;
        plat::sleepMilliseconds(10);
    }
    return -1;
}

const CIpAddress LOOPBACK(127, 0, 0, 1);

} // namespace

TEST(SocketTest, TryParseAcceptsOnlyFourNumbersInRange) {
    // A rejected text has a null formatted field, which is never read: the check then expects the
    // preset address instead.
    struct SCase {
        const char* text;
        bool valid;
        const char* formatted;
    };
    const SCase cases[] = {
        {"192.168.0.1", true, "192.168.0.1"},
        {"0.0.0.0", true, "0.0.0.0"},
        {"255.255.255.255", true, "255.255.255.255"},
        {" 10. 1.2.3", true, "10.1.2.3"},     // blanks before a number, as a %d scan
        {"10.1.2.3:27015", true, "10.1.2.3"}, // text after the fourth number is ignored
        {"192.168.0.300", false, nullptr},
        {"10.0.0", false, nullptr},
        {"256.1.1.1", false, nullptr},
        {"-1.1.1.1", false, nullptr},
        {"1..2.3", false, nullptr},
        {"1.2.3.4294967297", false, nullptr}, // would wrap to 1 in 32 bits
        {"99999999999999999999.1.1.1", false, nullptr},
        {"a.b.c.d", false, nullptr},
        {"", false, nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        CIpAddress address(9, 8, 7, 6);
        EXPECT_EQ(address.tryParse(c.text), c.valid ? 1 : 0);
        EXPECT_EQ(text(address), c.valid ? c.formatted : "9.8.7.6");
    }
    // One address goes through all three refusals, and the single check at the end shows that none
    // of them altered it.
    CIpAddress address(9, 8, 7, 6);
    EXPECT_EQ(address.tryParse(nullptr), 0);
    EXPECT_EQ(address.trySet(1, 2, 3, 256), 0);
    EXPECT_EQ(address.trySet(1, 2, -3, 4), 0);
    EXPECT_EQ(text(address), "9.8.7.6");
}

TEST(SocketTest, AddressesFormatAndConvert) {
    const CSocketAddress address(CIpAddress(192, 0, 2, 1), 27015);
    EXPECT_EQ(text(address), "192.0.2.1:27015");
    // The longest possible text, 21 characters, fills the helper's buffer exactly.
    EXPECT_EQ(text(CSocketAddress(gBroadcastAddress, 65535)), "255.255.255.255:65535");
    EXPECT_EQ(text(gAnyAddress), "0.0.0.0");

    int a = 0, c = 0;
    // Null pointers stand for the parts the caller does not want.
    address.ip.getParts(&a, nullptr, &c, nullptr);
    EXPECT_EQ(a, 192);
    EXPECT_EQ(c, 2);

    sockaddr_in system;
    address.toSystem(&system);
    EXPECT_EQ(system.sin_family, AF_INET);
    EXPECT_EQ(system.sin_port, htons(27015));
    // The parts in hex are C0, 00, 02 and 01 for 192.0.2.1. The system structure holds them in
    // network byte order, hence htonl, and value() below returns that same order rather than the
    // host's.
    EXPECT_EQ(system.sin_addr.s_addr, htonl(0xC0000201));
    EXPECT_EQ(address.ip.value(), htonl(0xC0000201));
    CSocketAddress back;
    back.fromSystem(reinterpret_cast<const sockaddr*>(&system));
    EXPECT_EQ(text(back), "192.0.2.1:27015");
}

TEST(SocketTest, MalformedConstantsAndCopiesAreFatal) {
    // The same text makes tryParse return 0, but fromString ends the process with code 1. The dots
    // are escaped because the expected message is a regular expression.
    EXPECT_EXIT(CIpAddress().fromString("192.168.0.300"), testing::ExitedWithCode(1),
                "Invalid dotted decimal string: 192\\.168\\.0\\.300");
    // Being volatile, the value is read at run time, so the compiler cannot treat 256 as a known
    // constant.
    volatile int big = 256;
    EXPECT_EXIT(CIpAddress(1, 2, 3, big), testing::ExitedWithCode(1),
                "Invalid IP values: 1, 2, 3, 256");
    // Everything but the family is zero, so the family alone must cause the refusal.
    EXPECT_EXIT(
        {
            sockaddr_in6 foreign;
            std::memset(&foreign, 0, sizeof foreign);
            foreign.sin6_family = AF_INET6;
            CSocketAddress address;
            address.fromSystem(reinterpret_cast<const sockaddr*>(&foreign));
        },
        testing::ExitedWithCode(1), "sockaddr is not of AF_INET family!");
    EXPECT_EXIT(
        {
            CSocket original;
            CSocket copy(original);
        },
        testing::ExitedWithCode(1), "Should never be called!");
    // Both sockets exist before the assignment, so this reaches the assignment operator, whereas
    // the case above reaches the copy constructor.
    EXPECT_EXIT(
        {
            CSocket first;
            CSocket second;
            second = first;
        },
        testing::ExitedWithCode(1), "Should never be called!");
}

TEST(SocketTest, FromStringSetsAValidAddress) {
    CIpAddress address;
    address.fromString("10.20.30.40");
    EXPECT_EQ(text(address), "10.20.30.40");
}

TEST(SocketTest, CloseOnAClosedSocketSucceeds) {
    // startWinsock reports success as 0, unlike the socket methods, which return 1.
    ASSERT_EQ(startWinsock(), 0);
    CSocket socket;
    EXPECT_EQ(socket.isOpen(), 0);
    EXPECT_EQ(socket.close(), 1);
    ASSERT_EQ(socket.openUdp(), 1);
    EXPECT_EQ(socket.isOpen(), 1);
    EXPECT_EQ(socket.close(), 1);
    EXPECT_EQ(socket.isOpen(), 0);
    EXPECT_EQ(socket.close(), 1);
}

TEST(SocketTest, DatagramArrivesWithItsSendersAddressAndPort) {
    CSocket receiver, sender;
    ASSERT_EQ(receiver.openUdp(), 1);
    // Port 0 lets the system pick a free port, so the test cannot collide with one in use; getName
    // below finds out which it was.
    ASSERT_EQ(receiver.bind(0), 1);
    // Without this, the receive on the still empty socket below would wait instead of failing at
    // once.
    ASSERT_EQ(receiver.setBlocking(0), 1);
    ASSERT_EQ(sender.openUdp(), 1);
    ASSERT_EQ(sender.bind(0), 1);
    EXPECT_EQ(sender.setBroadcast(1), 1);
    CSocketAddress receiverName, senderName;
    ASSERT_EQ(receiver.getName(receiverName), 1);
    ASSERT_EQ(sender.getName(senderName), 1);
    ASSERT_NE(senderName.port, 0);

    char buffer[64];
    EXPECT_LT(receiver.receive(buffer, sizeof buffer, nullptr), 0); // nothing waiting yet

    const CSocketAddress to(LOOPBACK, receiverName.port);
    ASSERT_EQ(sender.send("grimholt", 8, &to), 8);
    // Preset to an address and port that the sender does not have, so the checks below pass only
    // if receive fills it in.
    CSocketAddress from(CIpAddress(1, 1, 1, 1), 1);
    ASSERT_EQ(receiveWithin(receiver, buffer, sizeof buffer, &from), 8);
    EXPECT_EQ(std::string(buffer, 8), "grimholt");
    EXPECT_EQ(text(from.ip), "127.0.0.1");
    EXPECT_EQ(from.port, senderName.port);
}

// Bound to one local address, a socket reports that address and takes datagrams sent to it.
TEST(SocketTest, BindToOneAddressReportsIt) {
    CSocket socket, sender;
    ASSERT_EQ(socket.openUdp(), 1);
    ASSERT_EQ(socket.bind(LOOPBACK, 0), 1);
    CSocketAddress name;
    ASSERT_EQ(socket.getName(name), 1);
    EXPECT_EQ(text(name.ip), "127.0.0.1");
    ASSERT_NE(name.port, 0);
    // The same address and port cannot be bound twice.
    CSocket again;
    ASSERT_EQ(again.openUdp(), 1);
    // The first socket still holds the port here, and the refusal must not disturb it: the
    // datagram sent next has to reach it.
    EXPECT_EQ(again.bind(LOOPBACK, name.port), 0);
    ASSERT_EQ(sender.openUdp(), 1);
    ASSERT_EQ(sender.send("net", 3, &name), 3);
    char buffer[8];
    EXPECT_EQ(receiveWithin(socket, buffer, sizeof buffer, nullptr), 3);
}

// A datagram one byte longer than the buffer is an error (-1, EMSGSIZE), with or without the
// sender's address asked for; the next datagram that fits arrives whole.
TEST(SocketTest, DatagramLongerThanTheBufferIsAnError) {
    CSocket receiver, sender;
    ASSERT_EQ(receiver.openUdp(), 1);
    ASSERT_EQ(receiver.bind(0), 1);
    ASSERT_EQ(receiver.setBlocking(0), 1);
    ASSERT_EQ(sender.openUdp(), 1);
    CSocketAddress receiverName;
    ASSERT_EQ(receiver.getName(receiverName), 1);
    const CSocketAddress to(LOOPBACK, receiverName.port);
    // Waits for the next datagram; the result and errno of the receive that saw it.
    auto receiveNext = [&](char* buffer, int size, CSocketAddress* from, int* error) {
        for (int tries = 0; tries < 200; ++tries) {
            // Cleared first so that the value saved after the call cannot be left over from an
            // earlier one.
            errno = 0;
            const int result = receiver.receive(buffer, size, from);
            *error = errno;
            // Only "nothing waiting" is tried again. receiveWithin would retry after EMSGSIZE too
            // and so lose the error this test looks for.
            if (result >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return result;
            plat::sleepMilliseconds(10);
        }
        // Differs from -1, so a datagram that never came is not taken for the expected error.
        return -2;
    };
    // With size 63 the long packet has 64 bytes, and receive is told of 63 although the array
    // holds 64.
    for (int size : {1, 8, 63}) {
        for (bool withAddress : {false, true}) {
            const std::string packet(size_t(size) + 1, 'p');
            ASSERT_EQ(sender.send(packet.data(), size + 1, &to), size + 1);
            char buffer[64] = {};
            CSocketAddress from(CIpAddress(1, 1, 1, 1), 1);
            int error = 0;
            EXPECT_EQ(receiveNext(buffer, size, withAddress ? &from : nullptr, &error), -1)
                << size << " " << withAddress;
            EXPECT_EQ(error, EMSGSIZE) << size;
            // Sent after the failed receive: getting exactly size bytes next shows that the long
            // datagram was dropped whole, with no remainder left in the queue.
            ASSERT_EQ(sender.send(packet.data(), size, &to), size);
            EXPECT_EQ(receiveNext(buffer, size, withAddress ? &from : nullptr, &error), size);
            // The packet is one letter repeated, so dropping its first character gives the same
            // text as the size bytes sent.
            EXPECT_EQ(std::string(buffer, size_t(size)), packet.substr(1)) << size;
            if (withAddress) {
                EXPECT_EQ(text(from.ip), "127.0.0.1");
            }
        }
    }
}

TEST(SocketTest, StreamToAClosedPeerFailsWithoutASignal) {
    CSocket listener, client, server;
    ASSERT_EQ(listener.openTcp(), 1);
    ASSERT_EQ(listener.bind(0), 1);
    ASSERT_EQ(listener.listen(), 1);
    CSocketAddress listenName;
    ASSERT_EQ(listener.getName(listenName), 1);

    ASSERT_EQ(client.openTcp(), 1);
    // This can finish before accept is called, since the system completes connections for a
    // listening socket by itself; one thread can therefore play both sides.
    ASSERT_EQ(client.connect(CSocketAddress(LOOPBACK, listenName.port)), 1);
    CSocketAddress peer;
    ASSERT_EQ(listener.accept(server, &peer), 1);
    EXPECT_EQ(text(peer.ip), "127.0.0.1");

    ASSERT_EQ(client.send("ping", 4, nullptr), 4);
    char buffer[8];
    ASSERT_EQ(server.receive(buffer, sizeof buffer, nullptr), 4);
    EXPECT_EQ(std::string(buffer, 4), "ping");

    // Once the peer has gone, sends fail with -1 (no SIGPIPE ends the process).
    ASSERT_EQ(server.close(), 1);
    int result = 0;
    // The first send after the close may still succeed, because the bytes are only queued locally
    // until the peer's refusal comes back. The loop therefore repeats until a send fails, for at
    // most 100 tries 5 ms apart.
    for (int tries = 0; tries < 100 && result >= 0; ++tries) {
        result = client.send("lost", 4, nullptr);
        plat::sleepMilliseconds(5);
    }
    EXPECT_EQ(result, -1);
}
