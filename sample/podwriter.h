// podwriter.h - the sample archive enemy.pod, a "POD2" archive written field by field.
//
// Its presence tells shutdown that the program is complete, so a normal run ends without the
// exit screen. The member is a short text under a name no other file of the program uses, so
// mounting the archive shadows nothing on the disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sample/samplefiles.h"

struct SPodMember {
    std::string name;    // upper-case relative path, at most 255 characters
    std::string bytes;
    uint32_t time;       // calendar seconds
};

// The bytes of a "POD2" archive: the 96-byte header (magic, whole-file CRC over bytes 8 to the
// end, comment, member count, audit count 0), the 20-byte directory entries, the name block,
// the members' data in directory order. CRC-32/MPEG-2 throughout.
std::string makePod2(const std::string& comment, const std::vector<SPodMember>& members);

// CRC-32/MPEG-2 (polynomial 0x04C11DB7, most significant bit first, initial 0xFFFFFFFF, no
// final XOR) of a byte range, continuing from crc.
uint32_t crcMpeg2(const char* bytes, size_t length, uint32_t crc = 0xFFFFFFFFu);

void addEnemyPod(SampleFiles& files);
