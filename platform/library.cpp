// library.cpp - shared libraries loaded at run time and their symbols.
#include "platform/platform.h"

#include <dlfcn.h>

namespace plat {

void* loadLibrary(const char* hostPath) {
    if (!hostPath || !*hostPath) return nullptr;
    return dlopen(hostPath, RTLD_NOW | RTLD_LOCAL);
}

void* findSymbol(void* library, const char* name) {
    if (!library || !name) return nullptr;
    return dlsym(library, name);
}

void freeLibrary(void* library) {
    if (library) dlclose(library);
}

} // namespace plat
