// backend.cpp - the choice of backend, made once per run: the one place that knows which
// backends exist and when each is taken.
#include "platform/backend.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace plat::detail {
namespace {

// The record in use; null until the first call that needs a backend chooses it.
std::atomic<const SBackendOps*> sBackend{nullptr};
std::mutex sChoice;
const char* sClassName = "Grimholt Editor";

// Before the choice: no window, nothing happens.
constexpr SBackendOps NOT_CHOSEN{};

// The backends with a window, in the order they are tried; the headless backend takes over
// when none of them can start.
const SBackendOps* const WINDOWED[] = {&SDL_BACKEND};

// Makes the headless backend the one in use (it always starts). Called under sChoice.
const SBackendOps& useHeadless() {
    sBackend = &HEADLESS_BACKEND;
    HEADLESS_BACKEND.start(sClassName, nullptr, 0);
    return HEADLESS_BACKEND;
}

} // namespace

bool headlessRequested() {
    const char* v = std::getenv("GRIM_HEADLESS");
    return v && *v && std::strcmp(v, "0") != 0;
}

const SBackendOps& backendOps() {
    if (const SBackendOps* b = sBackend.load()) return *b;
    std::lock_guard<std::mutex> g(sChoice);
    if (const SBackendOps* b = sBackend.load()) return *b;
    if (headlessRequested()) return useHeadless();
    char why[256] = "";
    for (const SBackendOps* ops : WINDOWED) {
        if (ops->start(sClassName, why, sizeof(why))) {
            sBackend = ops;
            return *ops;
        }
    }
    std::fprintf(stderr, "grimedit: no display can be opened (%s); running headless\n", why);
    return useHeadless();
}

const SBackendOps& backendOpsIfChosen() {
    const SBackendOps* b = sBackend.load();
    return b ? *b : NOT_CHOSEN;
}

void nameWindowClass(const char* className) {
    std::lock_guard<std::mutex> g(sChoice);
    if (className && *className && !sBackend.load()) sClassName = className;
}

void fallBackToHeadless(const char* reason) {
    std::lock_guard<std::mutex> g(sChoice);
    if (sBackend.load() == &HEADLESS_BACKEND) return;
    std::fprintf(stderr, "grimedit: %s; running headless\n", reason);
    useHeadless();
}

} // namespace plat::detail
