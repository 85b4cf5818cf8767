// debugnew_app.cpp - the global operator new and delete of grimedit: every C++ allocation of
// the program goes through the debug allocator (the test programs keep the C++ library's).
//
// Only the program's own blocks are tracked. A block is the host's (untracked, never in the leak
// report, the heap check or the usage dump) when the code calling operator new lies outside the
// executable's text (the C++ library's own out-of-line code, a host library), when the thread
// is inside a call into a host library through the platform layer, or when the program did not
// start the thread. The last two matter because the executable's own template instances (its
// std::string, say) serve the host libraries as well: a video driver loaded at run time builds
// its static objects through them inside the call that loads it, allocates on threads of its
// own, and keeps what it allocates until after the leak checker has run. operator delete frees
// either kind.
//
// The plain forms may not return null: they take at least one byte and stop with "Out of
// memory" when the allocator has none. Code that tests an allocation for null uses the nothrow
// forms, which return null as debugMalloc does. Over-aligned types (alignment above 16 bytes)
// keep the library's aligned operators.
#include <cstddef>
#include <cstdint>
#include <new>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "platform/hostalloc.h"

// The bounds of the executable's code, set by the linker.
extern "C" const char __executable_start[];
extern "C" const char etext[];

namespace {

// True when the return address of an operator call lies in the program's own code.
bool calledByProgram(const void* returnAddress) {
    const auto at = reinterpret_cast<uintptr_t>(returnAddress);
    return at >= reinterpret_cast<uintptr_t>(__executable_start) &&
           at <= reinterpret_cast<uintptr_t>(etext);
}

void* allocate(std::size_t size, const void* caller) {
    if (size == 0) size = 1;
    return calledByProgram(caller) && !plat::hostOwnsAllocations() ? operatorNew(size)
                                                                   : hostNew(size);
}

void* allocateOrStop(std::size_t size, const void* caller) {
    void* pointer = allocate(size, caller);
    if (!pointer) GTFO("Out of memory");
    return pointer;
}

} // namespace

void* operator new(std::size_t size) {
    return allocateOrStop(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size) {
    return allocateOrStop(size, __builtin_return_address(0));
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, __builtin_return_address(0));
}

void operator delete(void* pointer) noexcept { operatorDelete(pointer); }
void operator delete[](void* pointer) noexcept { operatorDelete(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { operatorDelete(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { operatorDelete(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { operatorDelete(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { operatorDelete(pointer); }
