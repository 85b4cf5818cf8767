// threads.cpp - recursive mutexes with millisecond time-outs, threads and thread priorities.
#include "platform/platform.h"
#include "platform/hostalloc.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace plat {
namespace {

// Mutexes and thread records live on the C heap: the debug allocator's own mutex is one of them.
struct SMutex {
    std::mutex lock;
    std::condition_variable freed;
    std::thread::id owner;
    int count = 0;
};

struct SThread {
    void (*start)(void*) = nullptr;
    void* param = nullptr;
    std::atomic<pid_t> tid{0};
    SThread* next = nullptr;
};

std::atomic<bool> sRefusePriorities{false};

// Every thread record, kept for the whole run (a handle stays valid after its thread ends).
std::atomic<SThread*> gThreads{nullptr};

// The nice value of each priority level.
int niceOf(int priority) {
    switch (priority) {
    case ePriorityIdle: return 19;
    case ePriorityBelowNormal: return 5;
    case ePriorityAboveNormal: return -5;
    case ePriorityHighest: return -10;
    default: return 0;
    }
}

pid_t currentTid() { return pid_t(syscall(SYS_gettid)); }

// A thread lowered below normal can only come back when the process may raise priorities again
// (unprivileged processes may not); such a lowering is refused rather than made permanent.
bool mayRaiseTo(int nice) {
    if (geteuid() == 0) return true;
    rlimit r;
    if (getrlimit(RLIMIT_NICE, &r) != 0) return false;
    return r.rlim_cur != RLIM_INFINITY ? 20 - int(r.rlim_cur) <= nice : true;
}

bool applyPriority(pid_t tid, int priority) {
    static std::atomic<bool> logged{false};
    int nice = niceOf(priority);
    bool ok = false;
    int err = 0;
    if (sRefusePriorities.load()) {
        err = EPERM;
    } else if (nice > 0 && !mayRaiseTo(0)) {
        err = EPERM;
    } else if (setpriority(PRIO_PROCESS, id_t(tid), nice) == 0) {
        ok = true;
    } else {
        err = errno;
    }
    static const char* const NAMES[] = {"idle", "below normal", "normal", "above normal",
                                        "highest"};
    if (!ok && !logged.exchange(true))
        std::fprintf(stderr,
                     "grimedit: the host refused the thread priority \"%s\" (%s); running on\n",
                     priority >= 0 && priority <= 4 ? NAMES[priority] : "normal",
                     std::strerror(err));
    return ok;
}

// Whose allocations this thread makes: the depth of host calls it is in, and whether the program
// started it (-1: not known yet).
thread_local int tHostCalls = 0;
thread_local int tProgramThread = -1;

void* trampoline(void* p) {
    markProgramThread();
    SThread* t = static_cast<SThread*>(p);
    t->tid = currentTid();
    t->start(t->param);
    return nullptr;
}

} // namespace

CHostCall::CHostCall() { ++tHostCalls; }
CHostCall::~CHostCall() { --tHostCalls; }

void markProgramThread() { tProgramThread = 1; }

bool hostOwnsAllocations() {
    if (tHostCalls > 0) return true;
    // A thread not marked is the program's only when it is the main thread.
    if (tProgramThread < 0) tProgramThread = currentTid() == getpid() ? 1 : 0;
    return tProgramThread == 0;
}

void* createMutex() {
    void* p = std::malloc(sizeof(SMutex));
    return p ? new (p) SMutex : nullptr;
}

bool lockMutex(void* handle, int timeoutMs) {
    if (!handle) return false;
    SMutex* m = static_cast<SMutex*>(handle);
    std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> g(m->lock);
    if (m->count > 0 && m->owner == self) {
        ++m->count;
        return true;
    }
    auto isFree = [m] { return m->count == 0; };
    if (timeoutMs < 0) {
        m->freed.wait(g, isFree);
    } else if (!m->freed.wait_for(g, std::chrono::milliseconds(timeoutMs), isFree)) {
        return false;
    }
    m->owner = self;
    m->count = 1;
    return true;
}

bool unlockMutex(void* handle) {
    if (!handle) return false;
    SMutex* m = static_cast<SMutex*>(handle);
    std::lock_guard<std::mutex> g(m->lock);
    if (m->count == 0 || m->owner != std::this_thread::get_id()) return false;
    if (--m->count == 0) {
        m->owner = std::thread::id();
        m->freed.notify_one();
    }
    return true;
}

void destroyMutex(void* handle) {
    if (!handle) return;
    SMutex* m = static_cast<SMutex*>(handle);
    m->~SMutex();
    std::free(m);
}

void* createThread(void (*start)(void*), void* param) {
    if (!start) return nullptr;
    void* mem = std::malloc(sizeof(SThread));
    if (!mem) return nullptr;
    SThread* t = new (mem) SThread;
    t->start = start;
    t->param = param;
    pthread_t id;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    int rc = pthread_create(&id, &attr, trampoline, t);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        t->~SThread();
        std::free(t);
        return nullptr;
    }
    t->next = gThreads.load();
    while (!gThreads.compare_exchange_weak(t->next, t)) {
    }
    return t;
}

bool setThreadPriority(void* thread, int priority) {
    if (!thread) return false;
    SThread* t = static_cast<SThread*>(thread);
    // The new thread records its id as its first act.
    for (int i = 0; i < 1000 && t->tid.load() == 0; ++i) std::this_thread::yield();
    pid_t tid = t->tid.load();
    if (tid == 0) return false;
    return applyPriority(tid, priority);
}

bool setCurrentThreadPriority(int priority) { return applyPriority(currentTid(), priority); }

void setPriorityRefusalForTest(bool refuse) { sRefusePriorities.store(refuse); }

} // namespace plat
