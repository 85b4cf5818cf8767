// services_test.cpp - mutexes with time-outs, threads and priorities, time and libraries.
#include "platform/platform.h"

#include "tests/support/testhome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

// Helper "unprivileged": drops root, then asks for priorities the host refuses.
int unprivilegedHelper() {
    if (setgid(65534) != 0 || setuid(65534) != 0) return 2;
    rlimit none{0, 0};
    setrlimit(RLIMIT_NICE, &none);
    bool high = plat::setCurrentThreadPriority(plat::ePriorityHighest);
    bool above = plat::setCurrentThreadPriority(plat::ePriorityAboveNormal);
    // Lowering is refused too: the thread could never come back to normal.
    bool idle = plat::setCurrentThreadPriority(plat::ePriorityIdle);
    bool normal = plat::setCurrentThreadPriority(plat::ePriorityNormal);
    std::printf("%d%d%d%d nice=%d\n", high, above, idle, normal, getpriority(PRIO_PROCESS, 0));
    return 0;
}

[[maybe_unused]] const int gHelper = [] {
    if (std::strcmp(testhome::helperName(), "unprivileged") == 0)
        plat::exitNow(unprivilegedHelper());
    // Helper "millis": the millisecond time as a freshly started process reads it.
    if (std::strcmp(testhome::helperName(), "millis") == 0) {
        std::printf("%u\n", plat::milliseconds());
        plat::exitNow(0);
    }
    return 0;
}();

struct SHolder {
    void* mutex;
    std::atomic<int> stage{0};   // 1 locked, 2 asked to release, 3 released
};

void holdUntilAsked(void* p) {
    SHolder* h = static_cast<SHolder*>(p);
    plat::lockMutex(h->mutex, -1);
    h->stage = 1;
    while (h->stage.load() != 2) plat::sleepMilliseconds(1);
    plat::unlockMutex(h->mutex);
    h->stage = 3;
}

uint64_t elapsedMs(uint64_t since) {
    return (plat::counter() - since) * 1000 / plat::counterFrequency();
}

TEST(Mutex, RecursiveForItsOwner) {
    void* m = plat::createMutex();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(plat::lockMutex(m, 0));
    EXPECT_TRUE(plat::lockMutex(m, 0));
    EXPECT_TRUE(plat::lockMutex(m, -1));
    EXPECT_TRUE(plat::unlockMutex(m));
    EXPECT_TRUE(plat::unlockMutex(m));
    EXPECT_TRUE(plat::unlockMutex(m));
    EXPECT_FALSE(plat::unlockMutex(m));   // not held any more
    plat::destroyMutex(m);
}

TEST(Mutex, NullHandlesFail) {
    EXPECT_FALSE(plat::lockMutex(nullptr, -1));
    EXPECT_FALSE(plat::lockMutex(nullptr, 10));
    EXPECT_FALSE(plat::unlockMutex(nullptr));
    plat::destroyMutex(nullptr);
}

TEST(Mutex, TimeOutsWhileAnotherThreadHoldsIt) {
    SHolder h{plat::createMutex()};
    ASSERT_NE(plat::createThread(holdUntilAsked, &h), nullptr);
    while (h.stage.load() != 1) plat::sleepMilliseconds(1);

    uint64_t t0 = plat::counter();
    EXPECT_FALSE(plat::lockMutex(h.mutex, 0));          // a zero time-out does not wait
    EXPECT_LT(elapsedMs(t0), 50u);
    t0 = plat::counter();
    EXPECT_FALSE(plat::lockMutex(h.mutex, 30));
    EXPECT_GE(elapsedMs(t0), 30u);
    EXPECT_FALSE(plat::unlockMutex(h.mutex));           // only the owner may release

    h.stage = 2;
    EXPECT_TRUE(plat::lockMutex(h.mutex, 5000));        // obtained once it is released
    while (h.stage.load() != 3) plat::sleepMilliseconds(1);
    EXPECT_TRUE(plat::unlockMutex(h.mutex));
    plat::destroyMutex(h.mutex);
}

TEST(Mutex, GuardsACounterAcrossThreads) {
    struct SShared {
        void* mutex;
        int counter = 0;
        std::atomic<int> done{0};
    } s{plat::createMutex()};
    auto work = [](void* p) {
        SShared* s = static_cast<SShared*>(p);
        for (int i = 0; i < 10000; ++i) {
            plat::lockMutex(s->mutex, -1);
            plat::lockMutex(s->mutex, -1);
            ++s->counter;
            plat::unlockMutex(s->mutex);
            plat::unlockMutex(s->mutex);
        }
        ++s->done;
    };
    for (int i = 0; i < 4; ++i) ASSERT_NE(plat::createThread(work, &s), nullptr);
    while (s.done.load() != 4) plat::sleepMilliseconds(1);
    EXPECT_EQ(s.counter, 40000);
    plat::destroyMutex(s.mutex);
}

TEST(Threads, RunAndTakePriorityRequests) {
    std::atomic<int> ran{0};
    void* t =
        plat::createThread([](void* p) { static_cast<std::atomic<int>*>(p)->store(1); }, &ran);
    ASSERT_NE(t, nullptr);
    while (!ran.load()) plat::sleepMilliseconds(1);
    EXPECT_EQ(plat::createThread(nullptr, nullptr), nullptr);
    EXPECT_FALSE(plat::setThreadPriority(nullptr, plat::ePriorityHighest));

    // Requests may be refused by the host; they never fail the caller in any other way. The
    // worker says when it has ended: the test waits for it, since its flags live on this stack.
    struct SWorker {
        std::atomic<bool> stop{false}, ended{false};
    } w;
    void* worker = plat::createThread(
        [](void* p) {
            SWorker* w = static_cast<SWorker*>(p);
            while (!w->stop.load()) plat::sleepMilliseconds(1);
            w->ended = true;
        },
        &w);
    ASSERT_NE(worker, nullptr);
    for (int level : {plat::ePriorityIdle, plat::ePriorityBelowNormal, plat::ePriorityNormal,
                      plat::ePriorityAboveNormal, plat::ePriorityHighest})
        plat::setThreadPriority(worker, level);
    w.stop = true;
    while (!w.ended.load()) plat::sleepMilliseconds(1);
    plat::setCurrentThreadPriority(plat::ePriorityAboveNormal);
    plat::setCurrentThreadPriority(plat::ePriorityNormal);
}

TEST(Threads, RefusedPrioritiesAreLoggedOnceAndNeverStick) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to drop privileges";
    testhome::SChildRun run = testhome::runHelper("unprivileged", {});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "0001 nice=0\n");
    size_t first = run.err.find("grimedit: the host refused the thread priority \"highest\"");
    EXPECT_NE(first, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("grimedit:", first + 1), std::string::npos) << run.err;   // once
}

// The millisecond time counts from the host's start, not the process's: a process started
// later reads a later time (start-up seeds the random generator with it, so two starts draw
// different values).
TEST(Time, MillisecondsCountFromTheHostsStartNotTheProcesss) {
    plat::sleepMilliseconds(300);
    const uint32_t before = plat::milliseconds();
    const testhome::SChildRun run = testhome::runHelper("millis", {});
    const uint32_t after = plat::milliseconds();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const uint32_t child = uint32_t(std::stoul(run.out));
    EXPECT_GE(int32_t(child - before), 0) << before << " " << child;
    EXPECT_LE(int32_t(child - after), 0) << after << " " << child;
}

TEST(Time, CounterMillisecondsAndSleep) {
    EXPECT_EQ(plat::counterFrequency(), 1000000000u);
    uint64_t c0 = plat::counter();
    uint32_t m0 = plat::milliseconds();
    plat::sleepMilliseconds(25);
    uint64_t c1 = plat::counter();
    EXPECT_GE((c1 - c0) / 1000000, 25u);
    EXPECT_GE(plat::milliseconds() - m0, 24u);
    c0 = plat::counter();
    plat::sleepMilliseconds(0);   // only yields
    EXPECT_LT((plat::counter() - c0) / 1000000, 20u);
    EXPECT_TRUE(plat::beginTimerPeriod(1));
    plat::endTimerPeriod(1);
}

TEST(Library, LoadsAndFindsSymbols) {
    void* lib = plat::loadLibrary("libm.so.6");
    ASSERT_NE(lib, nullptr);
    auto cosine = reinterpret_cast<double (*)(double)>(plat::findSymbol(lib, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(plat::findSymbol(lib, "no_such_symbol_here"), nullptr);
    plat::freeLibrary(lib);
    EXPECT_EQ(plat::loadLibrary("/nonexistent/driver.so"), nullptr);
    EXPECT_EQ(plat::loadLibrary(""), nullptr);
    EXPECT_EQ(plat::findSymbol(nullptr, "cos"), nullptr);
    plat::freeLibrary(nullptr);
}

} // namespace
