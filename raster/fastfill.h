// fastfill.h - byte fill, block copy and string copy that move the bulk of their data in wide
// aligned units, with exact head and tail stores (used by the scene cameras and lights to clear
// and copy their frame and depth buffers).
//
// Every routine writes exactly the bytes asked for and nothing around them. Re-entrant: no
// global state is written.
#pragma once

#include <cstddef>

// Sets count bytes at destination to the low byte of value (0x1234 fills with 0x34).
void fastFill(void* destination, int value, size_t count);
// Copies count bytes from source to destination; the two areas must not overlap.
void fastCopy(void* destination, const void* source, size_t count);
// Copies a zero-terminated string including its terminator. Reads no source byte past the
// terminator; destination must hold strlen(source) + 1 bytes.
void fastStrCopy(char* destination, const char* source);
