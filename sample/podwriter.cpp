// podwriter.cpp - "POD2" archives for the sample folder, written field by field.
#include "sample/podwriter.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr size_t HEADER_SIZE = 96;
constexpr size_t ENTRY_SIZE = 20;
constexpr size_t COMMENT_SIZE = 80;

// 2024-01-01 00:00:00 UTC: a fixed member time, so that every build writes the same bytes.
constexpr uint32_t SAMPLE_TIME = 1704067200u;

void putU32(std::string& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = char(value >> (8 * i));
}

void appendU32(std::string& out, uint32_t value) {
    out.resize(out.size() + 4);
    putU32(out, out.size() - 4, value);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "gensample: enemy.pod: %s\n", what);
    std::exit(1);
}

} // namespace

uint32_t crcMpeg2(const char* bytes, size_t length, uint32_t crc) {
    for (size_t i = 0; i < length; ++i) {
        crc ^= uint32_t(uint8_t(bytes[i])) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

std::string makePod2(const std::string& comment, const std::vector<SPodMember>& members) {
    if (members.empty()) fail("an archive needs at least one member");
    if (comment.size() >= COMMENT_SIZE) fail("comment too long");
    std::string names;
    for (const SPodMember& m : members) {
        if (m.name.empty() || m.name.size() > 255) fail("bad member name");
        names += m.name;
        names += '\0';
    }
    const size_t dataStart = HEADER_SIZE + ENTRY_SIZE * members.size() + names.size();

    std::string out(HEADER_SIZE, '\0');
    out.replace(0, 4, "POD2");
    out.replace(8, comment.size(), comment);
    putU32(out, 88, uint32_t(members.size()));
    putU32(out, 92, 0);   // audit records

    size_t nameOffset = 0, dataOffset = dataStart;
    for (const SPodMember& m : members) {
        appendU32(out, uint32_t(nameOffset));
        appendU32(out, uint32_t(m.bytes.size()));
        appendU32(out, uint32_t(dataOffset));
        appendU32(out, m.time);
        appendU32(out, crcMpeg2(m.bytes.data(), m.bytes.size()));
        nameOffset += m.name.size() + 1;
        dataOffset += m.bytes.size();
    }
    out += names;
    for (const SPodMember& m : members) out += m.bytes;
    putU32(out, 4, crcMpeg2(out.data() + 8, out.size() - 8));
    return out;
}

void addEnemyPod(SampleFiles& files) {
    const SPodMember member{"ENEMY.TXT",
                            "Grimholt sample archive.\n"
                            "Its presence marks a complete installation: the program ends\n"
                            "without the exit screen.\n",
                            SAMPLE_TIME};
    addSampleFile(files, "enemy.pod", makePod2("Grimholt sample", {member}));
}
