// debugnew_app.cpp - the global operator new and delete of grimedit: every C++ allocation of
// the program goes through the debug allocator (the test programs keep the C++ library's).
//
// Only the program's own code is tracked: a block is the program's when the code calling
// operator new lies in the executable's text. Shared libraries (the host's, and the C++
// library's own out-of-line code) get host blocks, which the leak report never lists: their
// static objects are built before the program's leak checker and destroyed after it, and some
// keep what they allocate until the process ends. operator delete frees either kind.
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
    return calledByProgram(caller) ? operatorNew(size) : hostNew(size);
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
