// sounderror.h - the sound error report: where the sound system's soft failures go.
#pragma once

// Formats the message and prints it as a line of the debug console. Never fails its caller.
// Callable from the main thread and the sound thread.
void logSoundError(const char* format, ...) __attribute__((format(printf, 1, 2)));
