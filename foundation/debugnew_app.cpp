// debugnew_app.cpp - the global operator new and delete of grimedit: every C++ allocation of
// the program goes through the debug allocator (the test programs keep the C++ library's).
//
// The plain forms may not return null: they take at least one byte and stop with "Out of
// memory" when the allocator has none. Code that tests an allocation for null uses the
// nothrow forms, which return null as debugMalloc does. Over-aligned types (alignment above
// 16 bytes) keep the library's aligned operators.
#include <cstddef>
#include <new>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"

namespace {

void* allocateOrStop(std::size_t size) {
    void* pointer = operatorNew(size ? size : 1);
    if (!pointer) GTFO("Out of memory");
    return pointer;
}

} // namespace

void* operator new(std::size_t size) { return allocateOrStop(size); }
void* operator new[](std::size_t size) { return allocateOrStop(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return operatorNew(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return operatorNew(size ? size : 1);
}

void operator delete(void* pointer) noexcept { operatorDelete(pointer); }
void operator delete[](void* pointer) noexcept { operatorDelete(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { operatorDelete(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { operatorDelete(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { operatorDelete(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { operatorDelete(pointer); }
