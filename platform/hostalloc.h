// hostalloc.h - containers of the host layer that live for the whole run allocate from the C
// heap directly, not through the program's global operator new (which the debug allocator
// replaces in grimedit): the layer serves the allocator itself and must neither recurse into it
// nor show up in its leak report.
#pragma once

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace plat {

template <class T>
struct CHostAllocator {
    using value_type = T;
    CHostAllocator() = default;
    template <class U>
    CHostAllocator(const CHostAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (void* p = std::malloc(n * sizeof(T))) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t) { std::free(p); }
    template <class U>
    bool operator==(const CHostAllocator<U>&) const { return true; }
};

using HostString = std::basic_string<char, std::char_traits<char>, CHostAllocator<char>>;
template <class T>
using HostVector = std::vector<T, CHostAllocator<T>>;

} // namespace plat
