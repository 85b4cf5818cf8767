// debugmem.h - the debug allocator and open-file tracker: every heap block and every C-library
// file handle of the program passes through here, tagged with the source file and line.
//
// Blocks carry guard words on both sides and sit in one live list, so the heap can be checked
// (checkHeap), dumped (dumpMemoryUsage) and audited for leaks at exit (memdbg.txt). Allocation
// failures return null; corruption and misuse are fatal. Thread-safe (one recursive mutex).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

void* debugMalloc(size_t size, const char* file, int line);
// debugMalloc with the user bytes placed: their address lies pageOffset bytes (rounded down to
// the allocation alignment) into a 4 KB page, at the cost of up to a page more. The block is
// freed and reallocated as any other (a reallocation moves it into a plain block).
void* debugMallocPlaced(size_t size, size_t pageOffset, const char* file, int line);
void* debugCalloc(size_t count, size_t size, const char* file, int line);
void* debugRealloc(void* pointer, size_t size, const char* file, int line);
void debugFree(void* pointer, const char* file, int line);
void* debugNew(size_t size, const char* file, int line);
void* debugNewArray(size_t size, const char* file, int line);

// The global allocation operators of the program: operatorNew is debugMalloc with no source
// site ("(unknown)", line 0); operatorDelete ignores null and otherwise frees with the pending
// delete site; both paths then reset the pending site to "(unknown)", line 0.
//
// hostNew serves the global operator new when the code asking is not the program's own (a host
// library or the C++ library, whose static objects may be built before the leak checker and
// destroyed after it, or never): the block has the same layout and guards but is marked as the
// host's, stays out of the live list, the heap check, the usage dump and the leak report, and
// takes no lock. operatorDelete tells the two kinds apart by the mark and frees either; a host
// block whose guards are damaged is fatal as a tracked one is.
void* operatorNew(size_t size);
void* hostNew(size_t size);
void operatorDelete(void* pointer);

// Heap audit: checks every live block; (file, line) becomes the last good check.
void checkHeap(const char* file, int line);
void dumpMemoryUsage(std::FILE* out);

// One live block as walkHeap reports it.
struct SHeapBlockInfo {
    size_t size;      // user bytes
    const char* file; // allocating source file (no folder, no extension)
    int line;         // allocating source line
};
// Visits every live tracked block under the heap lock, newest first; visit returns false to stop
// early. Unlike checkHeap a damaged block does not stop the program: the walk ends at the first
// block whose head guard, tail guard or links are wrong (it is not visited, and nothing after
// it can be trusted) and returns false; otherwise true. The visitor must not allocate or free
// through this allocator.
bool walkHeap(bool (*visit)(const SHeapBlockInfo& block, void* context), void* context);
void lockDebugHeap();
void unlockDebugHeap();

// The pending delete site: a caller may record it just before a release so that a damaged
// block is reported with the releasing site. It is kept per thread.
void setDeleteSite(const char* file, int line);

// Fuzz targets only: a moment of the allocator and the file tracker, and the release of every
// tracked block allocated and every tracked file opened after it (what an input left behind
// when a fatal stop ended it: its owners are gone). Blocks allocated before the moment stay,
// also when they were reallocated after it.
struct SDebugMark {
    uint64_t serial;
};
SDebugMark debugMark();
void debugReleaseSince(SDebugMark mark);

// Tracked file open: path is a program path (mapped to the host by the file layer); member is
// the archive member's name when the handle reads from inside an archive, else null.
std::FILE* debugFopen(const char* path, const char* member, const char* mode, const char* file,
                      int line);
// Tracks a handle the file layer opened itself, as debugFopen would have opened it (path and
// mode not null): the handle, or null (and the handle closed) when the table is full during a
// report.
std::FILE* debugTrackFile(std::FILE* handle, const char* path, const char* member, const char* mode,
                          const char* file, int line);
int debugFclose(std::FILE* handle, const char* file, int line);

#define DEBUG_MALLOC(size) debugMalloc((size), __FILE__, __LINE__)
#define DEBUG_MALLOC_PLACED(size, pageOffset)                                                      \
    debugMallocPlaced((size), (pageOffset), __FILE__, __LINE__)
#define DEBUG_CALLOC(count, size) debugCalloc((count), (size), __FILE__, __LINE__)
#define DEBUG_REALLOC(p, size) debugRealloc((p), (size), __FILE__, __LINE__)
#define DEBUG_FREE(p) debugFree((p), __FILE__, __LINE__)
#define DEBUG_FOPEN(path, mode) debugFopen((path), nullptr, (mode), __FILE__, __LINE__)
#define DEBUG_FCLOSE(handle) debugFclose((handle), __FILE__, __LINE__)
#define CHECK_HEAP() checkHeap(__FILE__, __LINE__)
