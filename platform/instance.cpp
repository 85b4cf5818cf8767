// instance.cpp - one grimedit per program folder. The claim is an abstract local socket whose
// name is derived from the program folder's path: binding it is the lock (the kernel drops it
// when the process ends, however it ends), and a second process connects to it to ask the first
// to raise its window.
#include "platform/backend.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace plat {
namespace {

int gListenFd = -1;

uint64_t fnv1a(const char* s, uint64_t basis) {
    uint64_t h = basis;
    for (; *s; ++s) {
        h ^= static_cast<unsigned char>(*s);
        h *= 0x100000001B3ull;
    }
    return h;
}

socklen_t instanceAddress(sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    const char* folder = programFolder();
    // Two independent 64-bit hashes of the folder: a collision needs both to match.
    int n = std::snprintf(addr.sun_path + 1, sizeof(addr.sun_path) - 1,
                          "grimholt-instance-%016llx%016llx",
                          static_cast<unsigned long long>(fnv1a(folder, 0xCBF29CE484222325ull)),
                          static_cast<unsigned long long>(fnv1a(folder, 0x84222325CBF29CE4ull)));
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(n));
}

void pause10ms() {
    timespec t{0, 10 * 1000 * 1000};
    nanosleep(&t, nullptr);
}

} // namespace

EInstance claimSingleInstance() {
    if (gListenFd >= 0) return eInstanceFirst;
    sockaddr_un addr;
    socklen_t len = instanceAddress(addr);
    // The first instance may be between its bind and its listen, or just ending: try for ~1 s.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return eInstanceError;
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) {
            if (listen(fd, 16) == 0) {
                gListenFd = fd;
                return eInstanceFirst;
            }
            close(fd);
            return eInstanceError;
        }
        int bindErr = errno;
        close(fd);
        if (bindErr != EADDRINUSE) return eInstanceError;
        int c = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (c < 0) return eInstanceError;
        if (connect(c, reinterpret_cast<sockaddr*>(&addr), len) == 0) {
            static const char REQUEST[] = "raise\n";
            ssize_t w = send(c, REQUEST, sizeof(REQUEST) - 1, MSG_NOSIGNAL);
            close(c);
            if (w == ssize_t(sizeof(REQUEST) - 1)) return eInstanceRaised;
        } else {
            close(c);
        }
        pause10ms();
    }
    return eInstanceError;
}

namespace detail {

void pollRaiseRequests() {
    if (gListenFd < 0) return;
    bool raise = false;
    for (;;) {
        int c = accept4(gListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0) break;
        // Any connection is a raise request; its bytes carry nothing more.
        char buf[16];
        while (recv(c, buf, sizeof(buf), MSG_DONTWAIT) > 0) {
        }
        close(c);
        raise = true;
    }
    if (raise) backendOps().raiseRequested();
}

} // namespace detail
} // namespace plat
