// sysservices.h - thin wrappers over the host's mutexes, threads, sleeping, user and computer
// names and the registry-like value store. Other modules use these instead of the host.
//
// Mutexes are recursive. A null handle is never passed on to the host: the call fails at once.
// Every function here is thread-safe.
#pragma once

#include <cstdint>

using MutexHandle = void*;
using ThreadHandle = void*;
using ThreadStart = void (*)(void* param);

// An unnamed mutex, not owned; null when the host refuses.
MutexHandle createMutex();
// Waits without a time limit: 1 when obtained, 0 otherwise (null handle: 0 at once).
int waitMutex(MutexHandle mutex);
// Waits at most trunc(seconds * 1000) ms (a negative wait counts as 0): 1 when obtained, else 0.
int waitMutexTimeout(MutexHandle mutex, double seconds);
// 1 when released, 0 otherwise (null handle: 0).
int releaseMutex(MutexHandle mutex);

// A thread with the default stack size, started at once; null on failure.
ThreadHandle createThread(ThreadStart start, void* param);
// Level 0 below normal, 1 normal, 2 above normal, 3 highest; any other level normal. A request:
// a refusal is logged once by the host layer. Returns 1 when the host took it.
int setThreadPriority(ThreadHandle thread, int level);

// 0 or less yields the rest of the time slice; otherwise sleeps ceil(seconds * 1000) ms.
void sleepSeconds(double seconds);

// The rounding rules of the two waits above: trunc(seconds * 1000) for a mutex time-out
// (at least 0), ceil(seconds * 1000) for a sleep (0 for 0 or less); both clamped to their type.
int32_t timeoutToMilliseconds(double seconds);
uint32_t sleepToMilliseconds(double seconds);

constexpr int USER_AND_COMPUTER_SIZE = 512;
// Clears buffer (512 bytes), puts the user name at bytes 0..255 and the computer name at
// 256..511, each zero-terminated. An empty computer name becomes COMPUTERNAME, or the host name
// when that is unset; an empty user name USERNAME, then USER (when both are unset or empty the
// field stays empty).
void getUserAndComputer(char* buffer);
// The Windows variables the program reads, as this host answers them: USERNAME, with USER
// standing in when it is unset or empty; COMPUTERNAME, with the host name standing in. Each
// copies the value into out (size bytes, cut to fit) and returns true, or returns false with out
// empty when there is none.
bool userNameVariable(char* out, int size);
bool computerNameVariable(char* out, int size);

// Logging on as another account and acting as it (the version-control log-on): not available on
// this host, so logOnAsUser always answers 0 and logOffUser does nothing. No password is taken:
// the program keeps none.
int logOnAsUser(const char* user, const char* domain);
void logOffUser();

// Reads a string value of the program's value store: sets out[0] to 0, then returns 0 with the
// value in out (at most size bytes, zero-terminated) or the store's non-zero error code.
int readRegistry(const char* keyPath, const char* valueName, char* out, int size);
// Writes a string value; failures are silent.
void writeRegistry(const char* keyPath, const char* valueName, const char* text);
