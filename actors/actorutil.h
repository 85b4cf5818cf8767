// actorutil.h - small helpers of the actor framework: the angle wrapper that keeps every actor
// angle in [-pi, pi], the running checksum that fingerprints actor state, and the blank trimmer.
//
// A checksum is a plain 32-bit value owned by the caller, updated in place with the archive's
// CRC step (crcAddByte of foundation/podcrc.h: most significant bit first, polynomial
// 0x04C11DB7); the start value is the caller's. Thread-safe (no state).
#pragma once

#include <cstddef>
#include <cstdint>

class CVector;

// The angle (radians) brought into [-pi, pi], computed in double precision with pi as
// 3.1415926535 and 2 pi as 6.283185307 and rounded to single precision; -pi and pi themselves
// (and every angle between) come back unchanged. The bounds are tested in single precision,
// where pi is 3.14159274.
float wrapAngle(float angle);

// count bytes of data.
void crcAddBytes(uint32_t& crc, const void* data, size_t count);
// The 4 bytes of the value, low byte first.
void crcAddInt(uint32_t& crc, int32_t value);
// The 12 bytes of the three floats x, y, z (each low byte first).
void crcAddVector(uint32_t& crc, const CVector& v);
// Each character of the text up to its terminator.
void crcAddString(uint32_t& crc, const char* text);

// Removes the leading blanks (spaces, tabs, line ends) of a text in place, moving the rest down.
void trimLeadingBlanks(char* text);
