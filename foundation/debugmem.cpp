// debugmem.cpp - the debug allocator and open-file tracker: guarded blocks in one live list,
// the open-file table, the heap check, the usage dump and the exit report to memdbg.txt.
//
// Block layout: [SMemHead][user bytes][tail guard]. The header ends with the head guard, so the
// user bytes follow it directly; its size is a multiple of the C library's allocation alignment
// (16 bytes on 64-bit), so user blocks keep that alignment. The tail guard after the user bytes
// may be unaligned and is read and written with memcpy. Host blocks (hostNew) have the same
// layout with a head guard of their own and are never linked into the live list.
#include "foundation/debugmem.h"
#include "foundation/memusage.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t HEAD_GUARD = 0xDEADBEEF;
constexpr uint32_t TAIL_GUARD = 0xBEEFDEAD;
constexpr uint32_t HOST_HEAD_GUARD = 0xB0575EED; // head guard of a block the host asked for
constexpr size_t FILE_NAME_SIZE = 20;
constexpr const char* UNKNOWN_FILE = "(unknown)";
constexpr const char* REPORT_FILE = "memdbg.txt";

struct SMemHead;

struct SMemFields {
    SMemHead* prev;            // previous header in the live list (null for the first)
    SMemHead* next;            // next header (null for the last)
    size_t size;               // user bytes
    char file[FILE_NAME_SIZE]; // allocating source file, no folder, no extension
    int32_t line;              // allocating source line
    uint64_t serial;           // order of allocation (debugMark)
};

constexpr size_t HEAD_ALIGN = alignof(std::max_align_t);
constexpr size_t HEAD_SIZE =
    (sizeof(SMemFields) + sizeof(uint32_t) + HEAD_ALIGN - 1) / HEAD_ALIGN * HEAD_ALIGN;
constexpr size_t GUARD_BYTES = HEAD_SIZE + sizeof(uint32_t); // header and tail per block

struct SMemHead : SMemFields {
    uint8_t pad[HEAD_SIZE - sizeof(SMemFields) - sizeof(uint32_t)];
    uint32_t headGuard; // directly before the user bytes
};
static_assert(sizeof(SMemHead) == HEAD_SIZE, "the head guard must touch the user bytes");
static_assert(sizeof(SMemHead::pad) >= sizeof(uint32_t), "the pad holds a placed block's shift");

static_assert(HEAD_SIZE % HEAD_ALIGN == 0, "user blocks keep the allocation alignment");

// One file opened through the tracker.
struct SOpenFile {
    char path[260];   // the file actually opened (a plain file, or the archive)
    char member[260]; // member name inside the archive, else empty
    char mode[20];
    char file[260]; // source file of the call site
    int32_t line;
    std::FILE* handle;
    uint64_t serial; // order of opening (debugMark)
};
constexpr int MAX_OPEN_FILES = 100;

// ---- State (guarded by the heap mutex, except while a fatal report runs) ----

SMemHead* sHead = nullptr;
const char* sLastCheckFile = "(none)";
int32_t sLastCheckLine = 0;

SOpenFile sOpenFiles[MAX_OPEN_FILES];
int sOpenCount = 0;

uint64_t sSerial = 0; // blocks allocated and files opened so far

// User bytes of the tracked blocks now, and the most they reached since the last peak reset.
size_t sLiveBytes = 0;
size_t sPeakBytes = 0;

void addLive(size_t bytes) {
    sLiveBytes += bytes;
    if (sLiveBytes > sPeakBytes) sPeakBytes = sLiveBytes;
}

// The pending delete site is per thread: it is set just before a release on the same thread.
thread_local const char* tDeleteFile = UNKNOWN_FILE;
thread_local int32_t tDeleteLine = 0;

// Deleting memdbg.txt once per run, once for the heap functions and once for the file
// functions and the report. The leak checker does both first thing, so memdbg.txt only ever
// holds the report of the last exit.
std::atomic<bool> sHeapFirstCall{true};
std::atomic<bool> sFileFirstCall{true};

void forgetLastReport(std::atomic<bool>& firstCall) {
    if (firstCall.exchange(false)) std::remove(plat::programFile(REPORT_FILE));
}

// ---- The heap mutex ----

// The platform's mutex is recursive. Creating it may itself allocate (through the global
// operators in the program): those nested calls run unlocked on the creating thread while any
// other thread waits for the creation to finish.
void* sMutex = nullptr;
std::once_flag sMutexOnce;
thread_local bool tCreatingMutex = false;

void* heapMutex() {
    if (tCreatingMutex) return nullptr;
    std::call_once(sMutexOnce, [] {
        tCreatingMutex = true;
        sMutex = plat::createMutex();
        tCreatingMutex = false;
    });
    return sMutex;
}

bool reportInProgress() { return gGtfoActive.load(std::memory_order_acquire) != 0; }

// Holds the heap mutex for a scope unless a fatal report is in progress.
class CHeapLock {
public:
    CHeapLock() {
        if (reportInProgress()) return;
        void* mutex = heapMutex();
        if (mutex && plat::lockMutex(mutex, -1)) mMutex = mutex;
    }
    ~CHeapLock() {
        if (mMutex) plat::unlockMutex(mMutex);
    }
    CHeapLock(const CHeapLock&) = delete;
    CHeapLock& operator=(const CHeapLock&) = delete;

private:
    void* mMutex = nullptr;
};

// ---- Blocks ----

const char* orUnknown(const char* file) { return file ? file : UNKNOWN_FILE; }

// The allocating file's name without folder and extension, cut to the field.
void setFileName(char* out, const char* file) {
    if (!file || !*file) {
        copyString(out, FILE_NAME_SIZE, UNKNOWN_FILE);
        return;
    }
    const char* base = file;
    for (const char* p = file; *p; ++p) {
        if (*p == '/' || *p == '\\') base = p + 1;
    }
    const char* dot = std::strrchr(base, '.');
    copyStringN(out, FILE_NAME_SIZE, base, dot ? size_t(dot - base) : std::strlen(base));
}

uint8_t* userBytes(SMemHead* head) { return reinterpret_cast<uint8_t*>(head) + HEAD_SIZE; }

// The bytes between the start of the C library's block and the header, kept in the header's
// pad: 0, or what placing the user bytes took (debugMallocPlaced).
uint32_t shiftOf(const SMemHead* head) {
    uint32_t shift;
    std::memcpy(&shift, head->pad, sizeof shift);
    return shift;
}

// The C library's block that holds a header.
void* blockOf(SMemHead* head) { return reinterpret_cast<uint8_t*>(head) - shiftOf(head); }

uint32_t readTailGuard(SMemHead* head) {
    uint32_t guard;
    std::memcpy(&guard, userBytes(head) + head->size, sizeof guard);
    return guard;
}

void writeGuards(SMemHead* head) {
    head->headGuard = HEAD_GUARD;
    std::memcpy(userBytes(head) + head->size, &TAIL_GUARD, sizeof TAIL_GUARD);
}

void linkFront(SMemHead* head) {
    head->prev = nullptr;
    head->next = sHead;
    if (sHead) sHead->prev = head;
    sHead = head;
}

void unlink(SMemHead* head) {
    if (!head->prev) {
        if (sHead != head) GTFO("SMemHead::remove - list corruption!");
        sHead = head->next;
    } else {
        head->prev->next = head->next;
    }
    if (head->next) head->next->prev = head->prev;
    head->prev = head->next = nullptr;
}

SMemHead* headFromPtr(void* pointer) {
    if (!pointer) GTFO("headFromPtr - NULL ptr");
    return reinterpret_cast<SMemHead*>(static_cast<uint8_t*>(pointer) - HEAD_SIZE);
}

// Checks one block's guards and links; returns the next header. Every fault is fatal.
SMemHead* checkBlock(SMemHead* head, const char* file, int line) {
    file = orUnknown(file);
    if (head->headGuard != HEAD_GUARD) {
        head->file[FILE_NAME_SIZE - 1] = 0;
        GTFO("Head memory corruption detected in %zu-byte block (%p), allocated %s, line %d, "
             "detected at %s line %d.\n(Last ok check was at %s line %d)",
             head->size, static_cast<void*>(userBytes(head)), head->file, head->line, file, line,
             sLastCheckFile, sLastCheckLine);
    }
    if (readTailGuard(head) != TAIL_GUARD) {
        GTFO("Tail memory corruption detected in %zu-byte block (%p), allocated %s, line %d, "
             "detected at %s line %d\n(Last ok check was at %s line %d)",
             head->size, static_cast<void*>(userBytes(head)), head->file, head->line, file, line,
             sLastCheckFile, sLastCheckLine);
    }
    bool linked = (head->prev ? head->prev->next == head : sHead == head) &&
                  (!head->next || head->next->prev == head);
    if (!linked) {
        GTFO("List memory corruption detected in %zu-byte block (%p), allocated %s, line %d, "
             "detected at %s line %d\n(Last ok check was at %s line %d)",
             head->size, static_cast<void*>(userBytes(head)), head->file, head->line, file, line,
             sLastCheckFile, sLastCheckLine);
    }
    return head->next;
}

// Makes a tracked block of the header at head, shift bytes into the C library's block.
void* trackBlock(SMemHead* head, uint32_t shift, size_t size, const char* file, int line) {
    head->size = size;
    setFileName(head->file, file);
    head->line = line;
    head->serial = ++sSerial;
    std::memset(head->pad, 0, sizeof head->pad);
    std::memcpy(head->pad, &shift, sizeof shift);
    writeGuards(head);
    linkFront(head);
    addLive(size);
    return userBytes(head);
}

void* allocateLocked(size_t size, const char* file, int line) {
    if (size == 0) return nullptr;
    if (size > SIZE_MAX - GUARD_BYTES) return nullptr;
    auto* head = static_cast<SMemHead*>(std::malloc(size + GUARD_BYTES));
    return head ? trackBlock(head, 0, size, file, line) : nullptr;
}

// A host block: the tracked layout with the host's head guard, never linked into the list.
void* allocateHost(size_t size) {
    if (size == 0) return nullptr;
    if (size > SIZE_MAX - GUARD_BYTES) return nullptr;
    auto* head = static_cast<SMemHead*>(std::malloc(size + GUARD_BYTES));
    if (!head) return nullptr;
    head->prev = head->next = nullptr;
    head->size = size;
    setFileName(head->file, nullptr);
    head->line = 0;
    head->serial = 0;
    std::memset(head->pad, 0, sizeof head->pad);
    head->headGuard = HOST_HEAD_GUARD;
    std::memcpy(userBytes(head) + size, &TAIL_GUARD, sizeof TAIL_GUARD);
    return userBytes(head);
}

void freeHost(SMemHead* head, const char* file, int line) {
    if (readTailGuard(head) != TAIL_GUARD) {
        GTFO("Tail memory corruption detected in %zu-byte block (%p), allocated %s, line %d, "
             "detected at %s line %d\n(Last ok check was at %s line %d)",
             head->size, static_cast<void*>(userBytes(head)), head->file, head->line,
             orUnknown(file), line, sLastCheckFile, sLastCheckLine);
    }
    std::free(head);
}

void freeLocked(void* pointer, const char* file, int line) {
    if (!pointer) GTFO("Tried to free NULL pointer at %s line %d", orUnknown(file), line);
    SMemHead* head = headFromPtr(pointer);
    checkBlock(head, file, line);
    unlink(head);
    sLiveBytes -= head->size;
    std::free(blockOf(head));
}

// ---- The exit report ----

// Appends the open files or the leaked blocks to memdbg.txt and stops; nothing when clean.
void reportLeaks() {
    CHeapLock lock;
    forgetLastReport(sFileFirstCall);
    if (sOpenCount > 0) {
        std::FILE* out = std::fopen(plat::programFile(REPORT_FILE), "a");
        if (!out) GTFO("Files left open, but can't log them.");
        for (int i = 0; i < sOpenCount; ++i) {
            const SOpenFile& f = sOpenFiles[i];
            if (f.member[0])
                std::fprintf(out, "%s in %s, opened %s line %d\n", f.member, f.path, f.file,
                             f.line);
            else
                std::fprintf(out, "%s, opened %s line %d\n", f.path, f.file, f.line);
        }
        std::fclose(out);
        GTFO("Files were left open.  Check %s", REPORT_FILE);
    }
    if (sHead) {
        std::FILE* out = std::fopen(plat::programFile(REPORT_FILE), "a");
        if (!out) GTFO("Memory leaks detected, but can't log them.");
        for (SMemHead* head = sHead; head; head = head->next)
            std::fprintf(out, "%zu bytes, %s line %d\n", head->size, head->file, head->line);
        std::fclose(out);
        GTFO("Memory leaks detected.  Check %s", REPORT_FILE);
    }
}

// The leak checker: constructed before every other static object of the program (priority
// 101 runs first) and therefore destroyed after all of them, so what they free is not reported.
// Static objects of shared libraries are built before the program's (or, for a library loaded
// at run time, inside the host call that loads it) and destroyed after this check; what they
// allocate through the global operators are host blocks, never in the list (debugnew_app.cpp
// tells the two kinds apart).
// A process that ends through a fatal report never runs the destructor.
class CLeakChecker {
public:
    CLeakChecker() {
        plat::keepFreedHeapMemory();
        forgetLastReport(sHeapFirstCall);
        forgetLastReport(sFileFirstCall);
    }
    ~CLeakChecker() {
        if (!reportInProgress()) reportLeaks();
    }
};

__attribute__((init_priority(101))) CLeakChecker sLeakChecker;

} // namespace

void* debugMalloc(size_t size, const char* file, int line) {
    CHeapLock lock;
    forgetLastReport(sHeapFirstCall);
    return allocateLocked(size, file, line);
}

void* debugMallocPlaced(size_t size, size_t pageOffset, const char* file, int line) {
    CHeapLock lock;
    forgetLastReport(sHeapFirstCall);
    if (size == 0 || size > SIZE_MAX - GUARD_BYTES - READ_PAGE_BYTES) return nullptr;
    auto* block = static_cast<uint8_t*>(std::malloc(size + GUARD_BYTES + READ_PAGE_BYTES));
    if (!block) return nullptr;
    const uintptr_t wanted = pageOffset % READ_PAGE_BYTES / HEAD_ALIGN * HEAD_ALIGN;
    const auto shift =
        uint32_t((wanted - (reinterpret_cast<uintptr_t>(block) + HEAD_SIZE)) % READ_PAGE_BYTES);
    return trackBlock(reinterpret_cast<SMemHead*>(block + shift), shift, size, file, line);
}

void* debugCalloc(size_t count, size_t size, const char* file, int line) {
    CHeapLock lock;
    forgetLastReport(sHeapFirstCall);
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    void* pointer = allocateLocked(count * size, file, line);
    if (pointer) std::memset(pointer, 0, count * size);
    return pointer;
}

void* debugRealloc(void* pointer, size_t size, const char* file, int line) {
    CHeapLock lock;
    forgetLastReport(sHeapFirstCall);
    if (!pointer) return allocateLocked(size, file, line);
    if (size == 0) {
        freeLocked(pointer, file, line);
        return nullptr;
    }
    SMemHead* head = headFromPtr(pointer);
    checkBlock(head, file, line);
    if (size > SIZE_MAX - GUARD_BYTES) return nullptr; // the old block stays as it was
    if (shiftOf(head) != 0) {
        // A placed block moves into a plain one, which keeps its place in the order of
        // allocation (debugMark) as a block that realloc moves does.
        void* moved = allocateLocked(size, file, line);
        if (!moved) return nullptr;
        headFromPtr(moved)->serial = head->serial;
        std::memcpy(moved, pointer, std::min(size, head->size));
        freeLocked(pointer, file, line);
        return moved;
    }
    unlink(head);
    auto* moved = static_cast<SMemHead*>(std::realloc(head, size + GUARD_BYTES));
    if (!moved) {
        linkFront(head); // the old block is unchanged and still valid
        return nullptr;
    }
    sLiveBytes -= moved->size;
    addLive(size);
    moved->size = size;
    setFileName(moved->file, file);
    moved->line = line;
    writeGuards(moved);
    linkFront(moved);
    return userBytes(moved);
}

void debugFree(void* pointer, const char* file, int line) {
    CHeapLock lock;
    forgetLastReport(sHeapFirstCall);
    freeLocked(pointer, file, line);
}

void* debugNew(size_t size, const char* file, int line) { return debugMalloc(size, file, line); }

void* debugNewArray(size_t size, const char* file, int line) {
    return debugMalloc(size, file, line);
}

void* operatorNew(size_t size) { return debugMalloc(size, nullptr, 0); }

void* hostNew(size_t size) { return allocateHost(size); }

void operatorDelete(void* pointer) {
    if (pointer) {
        // The header belongs to the block being released, which only its owner touches now.
        SMemHead* head = headFromPtr(pointer);
        if (head->headGuard == HOST_HEAD_GUARD)
            freeHost(head, tDeleteFile, tDeleteLine);
        else
            debugFree(pointer, tDeleteFile, tDeleteLine);
    }
    tDeleteFile = UNKNOWN_FILE;
    tDeleteLine = 0;
}

void setDeleteSite(const char* file, int line) {
    tDeleteFile = orUnknown(file);
    tDeleteLine = line;
}

void checkHeap(const char* file, int line) {
    // The list must stand still while it is walked: the sound mixer thread allocates too.
    CHeapLock lock;
    for (SMemHead* head = sHead; head;) head = checkBlock(head, file, line);
    sLastCheckFile = orUnknown(file);
    sLastCheckLine = line;
}

void dumpMemoryUsage(std::FILE* out) {
    if (!out) return;
    CHeapLock lock;
    std::fputs("================================\n", out);
    std::fputs("memory usage summary\n", out);
    std::fputs("================================\n", out);
    long blocks = 0;
    size_t bytes = 0;
    for (SMemHead* head = sHead; head; head = head->next) {
        std::fprintf(out, "%zu bytes, %s line %d\n", head->size, head->file, head->line);
        ++blocks;
        bytes += head->size;
    }
    std::fputs("--------------------------------\n", out);
    std::fprintf(out, "Total %ld blocks, %zu bytes\n", blocks, bytes);
}

SDebugUsage debugUsage() {
    CHeapLock lock;
    return {sLiveBytes, sPeakBytes};
}

void resetDebugPeak() {
    CHeapLock lock;
    sPeakBytes = sLiveBytes;
}

bool walkHeap(bool (*visit)(const SHeapBlockInfo& block, void* context), void* context) {
    CHeapLock lock;
    for (SMemHead* head = sHead; head; head = head->next) {
        // The head guard first: without it the size that locates the tail guard is not trusted.
        const bool intact = head->headGuard == HEAD_GUARD && readTailGuard(head) == TAIL_GUARD &&
                            (head->prev ? head->prev->next == head : sHead == head) &&
                            (!head->next || head->next->prev == head);
        if (!intact) return false;
        if (!visit({head->size, head->file, head->line}, context)) break;
    }
    return true;
}

void lockDebugHeap() {
    if (reportInProgress()) return;
    if (void* mutex = heapMutex()) plat::lockMutex(mutex, -1);
}

void unlockDebugHeap() {
    if (sMutex) plat::unlockMutex(sMutex);
}

namespace {

// Enters an open handle in the table of open files (the heap lock held).
std::FILE* trackLocked(std::FILE* handle, const char* path, const char* member, const char* mode,
                       const char* file, int line) {
    if (sOpenCount >= MAX_OPEN_FILES) {
        if (reportInProgress()) {
            std::fclose(handle); // untracked handles are never closed during a report
            return nullptr;
        }
        GTFO("Too many open files trying to open %s, %s line %d", path, orUnknown(file), line);
    }
    SOpenFile& f = sOpenFiles[sOpenCount++];
    copyString(f.path, sizeof f.path, path);
    copyString(f.member, sizeof f.member, member);
    copyString(f.mode, sizeof f.mode, mode);
    copyString(f.file, sizeof f.file, orUnknown(file));
    f.line = line;
    f.handle = handle;
    f.serial = ++sSerial;
    return handle;
}

} // namespace

std::FILE* debugFopen(const char* path, const char* member, const char* mode, const char* file,
                      int line) {
    CHeapLock lock;
    forgetLastReport(sFileFirstCall);
    if (!path || !mode) return nullptr;
    std::FILE* handle = openHostFile(path, mode);
    return handle ? trackLocked(handle, path, member, mode, file, line) : nullptr;
}

std::FILE* debugTrackFile(std::FILE* handle, const char* path, const char* member, const char* mode,
                          const char* file, int line) {
    CHeapLock lock;
    forgetLastReport(sFileFirstCall);
    return handle ? trackLocked(handle, path, member, mode, file, line) : nullptr;
}

int debugFclose(std::FILE* handle, const char* file, int line) {
    CHeapLock lock;
    forgetLastReport(sFileFirstCall);
    if (!handle) {
        if (reportInProgress()) return 0;
        GTFO("Tried to close NULL file pointer at %s line %d", orUnknown(file), line);
    }
    int index = 0;
    while (index < sOpenCount && sOpenFiles[index].handle != handle) ++index;
    if (index == sOpenCount) {
        if (reportInProgress()) return 0;
        GTFO("Tried to close file which which was never opened.  (Possibly closing a file "
             "twice?)\n%s line %d",
             orUnknown(file), line);
    }
    for (int i = index; i + 1 < sOpenCount; ++i) sOpenFiles[i] = sOpenFiles[i + 1];
    --sOpenCount;
    return std::fclose(handle);
}

SDebugMark debugMark() {
    CHeapLock lock;
    return SDebugMark{sSerial};
}

void debugReleaseSince(SDebugMark mark) {
    CHeapLock lock;
    for (SMemHead* head = sHead; head;) {
        SMemHead* next = head->next;
        if (head->serial > mark.serial) {
            unlink(head);
            sLiveBytes -= head->size;
            std::free(blockOf(head));
        }
        head = next;
    }
    int kept = 0;
    for (int i = 0; i < sOpenCount; ++i) {
        if (sOpenFiles[i].serial > mark.serial)
            std::fclose(sOpenFiles[i].handle);
        else
            sOpenFiles[kept++] = sOpenFiles[i];
    }
    sOpenCount = kept;
}
