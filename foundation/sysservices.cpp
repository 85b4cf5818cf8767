// sysservices.cpp - mutex, thread, sleep, name and value-store wrappers over the host layer.
#include "foundation/sysservices.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/strutil.h"
#include "platform/platform.h"

// Checks handles and buffers, passes each call to the plat layer and turns its answer into the 1
// or 0 that callers test. Waits given in seconds become whole milliseconds through two converters
// that round in opposite directions. Both name lookups share one environment search, which
// getUserAndComputer falls back on only for a field the host left empty.
MutexHandle createMutex() {
    return plat::createMutex();
}

int waitMutex(MutexHandle mutex) {
    if (!mutex) return 0;
    return plat::lockMutex(mutex, -1) ? 1 : 0;
}

// NaN fails the test for above zero and so becomes 0 as well. 0.0019 s is 1.9 ms and gives 1;
// 0.0005 s gives 0.
int32_t timeoutToMilliseconds(double seconds) {
    double ms = std::trunc(seconds * 1000.0);
    // The host reads a negative time-out as "no limit": keep every wait finite.
    if (!(ms > 0.0)) return 0;
    // Clamped before the cast, because converting a double outside the int32 range is undefined.
    if (ms > 2147483647.0) return INT32_MAX;
    return int32_t(ms);
}

uint32_t sleepToMilliseconds(double seconds) {
    if (!(seconds > 0.0)) return 0;
    // Rounds up so that a tiny positive wait does not become 0, which merely yields: 0.0001 s is
    // 0.1 ms and gives 1.
    double ms = std::ceil(seconds * 1000.0);
    if (ms > 4294967295.0) return UINT32_MAX;
    return uint32_t(ms);
}

int waitMutexTimeout(MutexHandle mutex, double seconds) {
    if (!mutex) return 0;
    return plat::lockMutex(mutex, timeoutToMilliseconds(seconds)) ? 1 : 0;
}

int releaseMutex(MutexHandle mutex) {
    if (!mutex) return 0;
    return plat::unlockMutex(mutex) ? 1 : 0;
}

ThreadHandle createThread(ThreadStart start, void* param) {
    if (!start) return nullptr;
    return plat::createThread(start, param);
}

int setThreadPriority(ThreadHandle thread, int level) {
    if (!thread) return 0;
    int priority;
    switch (level) {
    case 0: priority = plat::ePriorityBelowNormal; break;
    case 2: priority = plat::ePriorityAboveNormal; break;
    case 3: priority = plat::ePriorityHighest; break;
    // Level 1 lands here together with the unknown levels.
    default: priority = plat::ePriorityNormal; break;
    }
    return plat::setThreadPriority(thread, priority) ? 1 : 0;
}

void sleepSeconds(double seconds) {
    plat::sleepMilliseconds(sleepToMilliseconds(seconds));
}

namespace {

constexpr int NAME_FIELD = 256;

// Copies the first set and non-empty environment variable of the list into out; false, with out
// empty, when none is set.
bool fillFromEnvironment(char* out, int size, const char* const* names) {
    if (!out || size <= 0) return false;
    out[0] = 0;
    for (; *names; ++names) {
        const char* value = std::getenv(*names);
        // A variable that is set but empty is skipped, so USER gets its turn when USERNAME is
        // empty.
        if (value && *value) {
            copyString(out, size_t(size), value);
            return true;
        }
    }
    return false;
}

} // namespace

bool userNameVariable(char* out, int size) {
    static const char* const USER_VARIABLES[] = {"USERNAME", "USER", nullptr};
    return fillFromEnvironment(out, size, USER_VARIABLES);
}

bool computerNameVariable(char* out, int size) {
    static const char* const COMPUTER_VARIABLES[] = {"COMPUTERNAME", nullptr};
    if (fillFromEnvironment(out, size, COMPUTER_VARIABLES)) return true;
    // The search also answers false for a null or zero-sized buffer, so this is tested again
    // before the host name is written.
    if (!out || size <= 0) return false;
    plat::hostName(out, size);
    out[size - 1] = 0;
    return out[0] != 0;
}

void getUserAndComputer(char* buffer) {
    // Clearing both 256-byte fields first leaves a field empty when the host writes nothing into
    // it.
    std::memset(buffer, 0, USER_AND_COMPUTER_SIZE);
    char* user = buffer;
    char* computer = buffer + NAME_FIELD;
    plat::computerName(computer, NAME_FIELD);
    computer[NAME_FIELD - 1] = 0;
    plat::userName(user, NAME_FIELD);
    user[NAME_FIELD - 1] = 0;
    // An empty system answer falls back to the Windows variables.
    if (!computer[0]) computerNameVariable(computer, NAME_FIELD);
    if (!user[0]) userNameVariable(user, NAME_FIELD);
}

int logOnAsUser(const char*, const char*) { return 0; }

void logOffUser() {}

int readRegistry(const char* keyPath, const char* valueName, char* out, int size) {
    if (!out || size <= 0) return -1;
    out[0] = 0;
    int result = plat::readValue(keyPath, valueName, out, size);
    out[size - 1] = 0;
    // A failed read leaves an empty text, whatever the host had put in out.
    if (result != 0) out[0] = 0;
    return result;
}

void writeRegistry(const char* keyPath, const char* valueName, const char* text) {
    plat::writeValue(keyPath, valueName, text ? text : "");
}
