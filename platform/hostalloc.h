// hostalloc.h - containers of the host layer that live for the whole run allocate from the C
// heap directly, not through the program's global operator new (which the debug allocator
// replaces in grimedit): the layer serves the allocator itself and must neither recurse into it
// nor show up in its leak report. And whose blocks the global operator new serves: the
// program's, or the host libraries' (the debug allocator tracks only the program's).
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

// A call into a host library (SDL and the drivers it loads) on this thread, for the scope's
// life: what is allocated meanwhile is the host's. Calls nest. The C++ code of a host library
// may reach the program's operator new through template code that the program instantiated
// itself (its std::string, say), so the calling address alone does not tell whose block it is.
class CHostCall {
public:
    CHostCall();
    ~CHostCall();
    CHostCall(const CHostCall&) = delete;
    CHostCall& operator=(const CHostCall&) = delete;
};

// True while this thread is inside a host call, or when the program did not start this thread
// (a driver's or a sound server's worker): its allocations are the host's. The main thread and
// the threads started through this layer are the program's.
bool hostOwnsAllocations();
// Marks the calling thread as one the program started (the layer's own threads do it first
// thing).
void markProgramThread();

// A function of the layer, called as a host call: SHostCallOf<f>::call(args...) is f(args...)
// inside a CHostCall scope.
template <auto Fn>
struct SHostCallOf;
template <class R, class... A, R (*Fn)(A...)>
struct SHostCallOf<Fn> {
    static R call(A... args) {
        CHostCall host;
        return Fn(args...);
    }
};

} // namespace plat
