// podfile_testwriter.h - builds archives of the four variants byte by byte from the format's
// tables, independently of the reader under test (its own bit-wise CRC).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace podwriter {

struct SMember {
    std::string name;
    std::string data;
    int32_t time = 0;
};

struct SDependency {
    std::string name;
    int32_t order = 0;
    int32_t required = 0;
};

struct SAudit {
    std::string user;
    int32_t time = 0;
    int32_t action = 0;
    std::string member;
    int32_t oldTime = 0, oldSize = 0, newTime = 0, newSize = 0;
};

// CRC-32/MPEG-2 straight from its definition, one bit at a time.
inline uint32_t referenceCrc(const std::string& bytes, size_t from = 0) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc ^= uint32_t(uint8_t(bytes[i])) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

inline void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 255);
}
inline void set32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = char((v >> (8 * i)) & 255);
}
inline uint32_t get32(const std::string& in, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(in[at + i])) << (8 * i);
    return v;
}
// A text field of width bytes, NUL-padded.
inline void putText(std::string& out, const std::string& text, size_t width) {
    std::string field = text.substr(0, width);
    field.resize(width, '\0');
    out += field;
}

// The name block of the members (each name NUL-terminated) and each name's offset in it.
inline std::string nameBlock(const std::vector<SMember>& members, std::vector<uint32_t>& nameAt) {
    std::string names;
    for (const SMember& m : members) {
        nameAt.push_back(uint32_t(names.size()));
        names += m.name;
        names += '\0';
    }
    return names;
}

// The 20-byte directory entries of POD2 and POD3: name offset, size, data offset, time, CRC.
inline void putEntries(std::string& out, const std::vector<SMember>& members,
                       const std::vector<uint32_t>& nameAt, const std::vector<uint32_t>& dataAt) {
    for (size_t i = 0; i < members.size(); ++i) {
        put32(out, nameAt[i]);
        put32(out, uint32_t(members[i].data.size()));
        put32(out, dataAt[i]);
        put32(out, uint32_t(members[i].time));
        put32(out, referenceCrc(members[i].data));
    }
}

// The 312-byte audit records of POD2 and POD3.
inline void putAudits(std::string& out, const std::vector<SAudit>& audits) {
    for (const SAudit& a : audits) {
        putText(out, a.user, 32);
        put32(out, uint32_t(a.time));
        put32(out, uint32_t(a.action));
        putText(out, a.member, 256);
        put32(out, uint32_t(a.oldTime));
        put32(out, uint32_t(a.oldSize));
        put32(out, uint32_t(a.newTime));
        put32(out, uint32_t(a.newSize));
    }
}

// First version: 84-byte header (count, comment, CRC over 84..end), 40-byte entries.
inline std::string buildPod1(const std::vector<SMember>& members,
                             const std::string& comment = "first version") {
    std::string out;
    put32(out, uint32_t(members.size()));
    putText(out, comment, 76);
    put32(out, 0);
    size_t dataAt = 84 + 40 * members.size();
    for (const SMember& m : members) {
        putText(out, m.name, 32);
        put32(out, uint32_t(m.data.size()));
        put32(out, uint32_t(dataAt));
        dataAt += m.data.size();
    }
    for (const SMember& m : members) out += m.data;
    set32(out, 80, referenceCrc(out, 84));
    return out;
}

// "POD2": 96-byte header, 20-byte entries, name block, data, audit records; CRC over 8..end.
inline std::string buildPod2(const std::vector<SMember>& members,
                             const std::vector<SAudit>& audits = {},
                             const std::string& comment = "volume two") {
    std::vector<uint32_t> nameAt;
    const std::string names = nameBlock(members, nameAt);
    std::string out = "POD2";
    put32(out, 0);
    putText(out, comment, 80);
    put32(out, uint32_t(members.size()));
    put32(out, uint32_t(audits.size()));
    std::vector<uint32_t> dataAt;
    size_t at = 96 + 20 * members.size() + names.size();
    for (const SMember& m : members) {
        dataAt.push_back(uint32_t(at));
        at += m.data.size();
    }
    putEntries(out, members, nameAt, dataAt);
    out += names;
    for (const SMember& m : members) out += m.data;
    putAudits(out, audits);
    set32(out, 4, referenceCrc(out, 8));
    return out;
}

// "POD3": 288-byte header, the members' data, then directory, name block, dependency and audit
// records (so the directory does not start right after the header); CRC over 8..end.
inline std::string buildPod3(const std::vector<SMember>& members, int32_t priority,
                             const std::vector<SDependency>& dependencies = {},
                             const std::vector<SAudit>& audits = {}) {
    std::string out = "POD3";
    put32(out, 0);
    putText(out, "volume three", 80);
    put32(out, 0);
    putText(out, "second text", 80);
    putText(out, "third text", 80);
    put32(out, uint32_t(members.size()));
    put32(out, 0);   // directory offset, set below
    put32(out, 0);
    put32(out, uint32_t(priority));
    put32(out, 0);   // name block size, set below
    put32(out, uint32_t(dependencies.size()));
    put32(out, 0);
    put32(out, uint32_t(audits.size()));
    put32(out, 0);
    std::vector<uint32_t> dataAt;
    for (const SMember& m : members) {
        dataAt.push_back(uint32_t(out.size()));
        out += m.data;
    }
    std::vector<uint32_t> nameAt;
    const std::string names = nameBlock(members, nameAt);
    set32(out, 256, uint32_t(out.size()));
    set32(out, 268, uint32_t(names.size()));
    putEntries(out, members, nameAt, dataAt);
    out += names;
    for (const SDependency& d : dependencies) {
        putText(out, d.name, 256);
        put32(out, uint32_t(d.order));
        put32(out, uint32_t(d.required));
    }
    putAudits(out, audits);
    set32(out, 4, referenceCrc(out, 8));
    return out;
}

// ".epd": 272-byte header (comment at 4, count at 260), 80-byte entries with a member CRC.
inline std::string buildEpd(const std::vector<SMember>& members) {
    std::string out;
    put32(out, 0);
    putText(out, "epd comment", 256);
    put32(out, uint32_t(members.size()));
    put32(out, 0);
    put32(out, 0);
    size_t dataAt = 272 + 80 * members.size();
    for (const SMember& m : members) {
        putText(out, m.name, 64);
        put32(out, uint32_t(m.data.size()));
        put32(out, uint32_t(dataAt));
        put32(out, 0);
        put32(out, referenceCrc(m.data));
        dataAt += m.data.size();
    }
    for (const SMember& m : members) out += m.data;
    return out;
}

// Members shared by the tests: mixed case, digits and "_" to exercise the name order.
inline std::vector<SMember> sampleMembers() {
    return {
        {"ART\\DOOR.RAW", "door texture bytes", 1000},
        {"ART\\_FIRST.ACT", std::string(768, '\x11'), 1001},
        {"MODELS\\SHIP.BIN", "ship model", 1002},
        {"ART\\9LIVES.RAW", "nine", 1003},
        {"DATA\\EMPTY.DAT", "", 1004},
    };
}

} // namespace podwriter
