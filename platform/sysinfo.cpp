// sysinfo.cpp - memory status, user and computer names.
#include "platform/sysinfo.h"

#include "platform/backend.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace plat {
namespace {

// The value in kB of "Name:" in meminfo text, or false when absent.
bool field(const char* text, const char* name, uint64_t* out) {
    // A match counts only at the start of a line and only when the colon follows directly, so a
    // search for "Cached" passes over "SwapCached:". On failure *out is left alone, which lets
    // callers preset a default.
    size_t n = std::strlen(name);
    for (const char* p = text; p && *p;) {
        if (std::strncmp(p, name, n) == 0 && p[n] == ':') {
            char* end = nullptr;
            unsigned long long v = std::strtoull(p + n + 1, &end, 10);
            // strtoull skips the blanks after the colon; an end that has not moved means there
            // were no digits.
            if (end == p + n + 1) return false;
            *out = uint64_t(v) * 1024;
            return true;
        }
        p = std::strchr(p, '\n');
        if (p) ++p;
    }
    return false;
}

// An unsigned decimal count at p (digits only, at least one) followed by the byte `end`; the
// position of that byte in *next. False on anything else or beyond 64 bits.
bool decimalCount(const char* p, char end, uint64_t* out, const char** next) {
    // strtoull would accept leading blanks and a sign, so the first character is tested before it
    // runs.
    if (*p < '0' || *p > '9') return false;
    // strtoull sets errno only on failure, so an old ERANGE left here would reject a good count.
    errno = 0;
    char* stop = nullptr;
    const unsigned long long v = std::strtoull(p, &stop, 10);
    if (errno == ERANGE || *stop != end) return false;
    *out = uint64_t(v);
    *next = stop;
    return true;
}

// Returns the length actually stored: a 10-character name copied with size 4 gives 3. A null name
// stores an empty string and returns 0.
int copyName(const char* name, char* out, int size) {
    if (!out || size <= 0) return 0;
    std::snprintf(out, size_t(size), "%s", name ? name : "");
    return int(std::strlen(out));
}

// The names a test set in place of the host's (main thread, tests only).
struct SNameOverride {
    // Kept apart from the text so that an empty name can also be an override.
    bool set = false;
    char text[256] = "";
};
SNameOverride sUserOverride, sComputerOverride;

void setOverride(SNameOverride& o, const char* text) {
    // Null lifts the override, while "" sets an empty name.
    o.set = text != nullptr;
    copyName(text, o.text, sizeof(o.text));
}

} // namespace

uint32_t clampMemoryFigure(uint64_t bytes) {
    // Without the clamp, exactly 4 GiB (0x100000000) would be cut down to 0.
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(bytes);
}

bool parseMemInfo(const char* text, uint64_t* totalPhysical, uint64_t* committable) {
    // The zeros stand in for missing lines: without SwapFree, only the available memory counts.
    // For example, MemAvailable 1000 kB and SwapFree 500 kB give 1536000 bytes.
    uint64_t total = 0, avail = 0, swapFree = 0;
    if (!text || !field(text, "MemTotal", &total)) return false;
    if (!field(text, "MemAvailable", &avail)) {
        uint64_t freeMem = 0, buffers = 0, cached = 0;
        field(text, "MemFree", &freeMem);
        field(text, "Buffers", &buffers);
        field(text, "Cached", &cached);
        avail = freeMem + buffers + cached;
    }
    field(text, "SwapFree", &swapFree);
    if (totalPhysical) *totalPhysical = total;
    if (committable) *committable = avail + swapFree;
    return true;
}

bool parseMemoryOverride(const char* text, uint64_t* totalPhysical, uint64_t* committable) {
    uint64_t total = 0, free = 0;
    const char* p = text;
    // For "1024,512" the first call leaves p on the comma and the second starts just after it,
    // where the count must run to the terminator. The outputs are written only once both counts
    // have parsed.
    if (!p || !decimalCount(p, ',', &total, &p) || !decimalCount(p + 1, 0, &free, &p)) return false;
    if (totalPhysical) *totalPhysical = total;
    if (committable) *committable = free;
    return true;
}

bool memoryOverrideFromEnvironment(uint64_t* totalPhysical, uint64_t* committable) {
    const char* value = std::getenv("GRIM_MEMORY");
    if (!value) return false;
    if (parseMemoryOverride(value, totalPhysical, committable)) return true;
    std::fprintf(originalStderr(),
                 "GRIM_MEMORY=%s is not \"TOTAL,FREE\" in bytes; the host's figures count\n",
                 value);
    return false;
}

void memoryStatus(uint32_t* totalPhysical, uint32_t* freePageFile) {
    uint64_t total = 0, commit = 0;
    // Figures from the backend take precedence; /proc/meminfo is read only when it reports none.
    if (detail::backendOps().memoryFigures(&total, &commit)) {
        if (totalPhysical) *totalPhysical = clampMemoryFigure(total);
        if (freePageFile) *freePageFile = clampMemoryFigure(commit);
        return;
    }
    char text[8192];
    size_t n = 0;
    if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
        // One byte is held back for the terminator, since fread adds none. Text past 8191 bytes is
        // not looked at.
        n = std::fread(text, 1, sizeof(text) - 1, f);
        std::fclose(f);
    }
    text[n] = 0;
    // The result is not checked: if the file could not be opened, n is 0, the parse fails on the
    // empty text, and total and commit keep the values they had.
    parseMemInfo(text, &total, &commit);
    if (totalPhysical) *totalPhysical = clampMemoryFigure(total);
    if (freePageFile) *freePageFile = clampMemoryFigure(commit);
}

int userName(char* out, int size) {
    if (sUserOverride.set) return copyName(sUserOverride.text, out, size);
    char buf[1024];
    passwd pw;
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, leaving found null, so both are
    // tested. The name's storage is buf, so it must be copied out before returning.
    if (getpwuid_r(getuid(), &pw, buf, sizeof(buf), &found) == 0 && found && found->pw_name &&
        *found->pw_name)
        return copyName(found->pw_name, out, size);
    const char* env = std::getenv("USER");
    // An empty USER counts as unset. If LOGNAME is missing too, copyName receives null and yields
    // an empty name.
    if (!env || !*env) env = std::getenv("LOGNAME");
    return copyName(env, out, size);
}

int computerName(char* out, int size) {
    // The override applies here only; hostName called directly still gives the host's own name.
    if (sComputerOverride.set) return copyName(sComputerOverride.text, out, size);
    return hostName(out, size);
}

int hostName(char* out, int size) {
    char host[256] = "";
    if (gethostname(host, sizeof(host) - 1) != 0) host[0] = 0;
    // gethostname need not terminate a name it had to cut short, so the last byte is forced to
    // zero.
    host[sizeof(host) - 1] = 0;
    return copyName(host, out, size);
}

// Both overrides are replaced on every call, so passing null for one name lifts that override even
// if it was set earlier.
void overrideNames(const char* user, const char* computer) {
    setOverride(sUserOverride, user);
    setOverride(sComputerOverride, computer);
}

} // namespace plat
