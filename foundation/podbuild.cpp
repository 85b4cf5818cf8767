// podbuild.cpp - writing a "POD2" archive through a temporary file: members copied in blocks
// with their CRCs, the audit trail extended, the whole-file CRC joined from the parts' CRCs so
// that nothing is read twice.
#include "foundation/podbuild.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "foundation/fileio.h"
#include "foundation/podcrc.h"
#include "foundation/strutil.h"

namespace {

constexpr size_t COMMENT_BYTES = 80;
constexpr size_t USER_BYTES = 32;
constexpr size_t MEMBER_BYTES = 256;
constexpr size_t COPY_BLOCK = 65536;
constexpr size_t COPY_FALLBACK = 4096;

void put32(std::string& out, uint32_t value) {
    unsigned char field[4];
    writeLe32(field, value);
    out.append(reinterpret_cast<const char*>(field), sizeof field);
}

// A text field of width bytes: at most width - 1 characters, zero-filled after them.
void putField(std::string& out, const char* text, size_t width) {
    char field[MEMBER_BYTES] = {};
    copyStringN(field, width, text, width);
    out.append(field, width);
}

// A name folded to lower case, the key under which names equal without regard to case meet.
std::string folded(const std::string& name) {
    std::string key = name;
    for (char& c : key) c = char(foldAscii(uint8_t(c)));
    return key;
}

// A record of this build: the old member's time and size (none for an add), the new member's
// (none for a remove).
SPodAuditRecord auditRecord(const SPodBuildInput& input, int32_t action, const std::string& name,
                            const SPodOldMember* was, const SPodBuildMember* now) {
    SPodAuditRecord record;
    std::memset(&record, 0, sizeof record);
    copyString(record.user, sizeof record.user, input.userName.c_str());
    record.time = input.buildTime;
    record.action = action;
    copyString(record.member, sizeof record.member, name.c_str());
    if (was) {
        record.oldTime = was->time;
        record.oldSize = was->size;
    }
    if (now) {
        record.newTime = now->time;
        record.newSize = now->size;
    }
    return record;
}

// The copy buffer: 64 KB from the heap, or a small one on the stack where none can be had.
class CCopyBuffer {
public:
    CCopyBuffer() : mHeap(static_cast<char*>(std::malloc(COPY_BLOCK))) {}
    ~CCopyBuffer() { std::free(mHeap); }
    CCopyBuffer(const CCopyBuffer&) = delete;
    CCopyBuffer& operator=(const CCopyBuffer&) = delete;
    char* data() { return mHeap ? mHeap : mFallback; }
    size_t size() const { return mHeap ? COPY_BLOCK : COPY_FALLBACK; }

private:
    char* mHeap;
    char mFallback[COPY_FALLBACK];
};

// The temporary file of one build: closed and removed unless it was renamed into place.
class CBuildFile {
public:
    CBuildFile(const SPodBuildIo& io, const std::string& target) : mIo(io), mTarget(target) {}
    ~CBuildFile() {
        if (mStream) mIo.closeFile(mIo.context, mStream);
        if (mMade && !mRenamed) mIo.removeFile(mIo.context, mPath.c_str());
    }
    CBuildFile(const CBuildFile&) = delete;
    CBuildFile& operator=(const CBuildFile&) = delete;

    bool create() {
        mStream = mIo.createTemp(mIo.context, mTarget.c_str(), &mPath);
        mMade = mStream != nullptr;
        return mMade;
    }
    std::FILE* stream() const { return mStream; }
    // Flushes and closes; false when a write or the close failed.
    bool close() {
        const bool written = std::fflush(mStream) == 0 && !std::ferror(mStream);
        const bool closed = mIo.closeFile(mIo.context, mStream) == 0;
        mStream = nullptr;
        return written && closed;
    }
    bool replaceTarget() {
        mRenamed = mIo.replaceTarget(mIo.context, mPath.c_str(), mTarget.c_str()) == 0;
        return mRenamed;
    }

private:
    const SPodBuildIo& mIo;
    std::string mTarget;
    std::string mPath; // the temporary file, once made
    std::FILE* mStream = nullptr;
    bool mMade = false;
    bool mRenamed = false;
};

// Copies exactly size bytes of the source into out; the CRC of the bytes into *crc. 0 done,
// else the error.
EPodBuildError copyMember(std::FILE* in, std::FILE* out, int32_t size, CCopyBuffer& buffer,
                          uint32_t* crc) {
    uint32_t value = POD_CRC_INIT;
    int64_t left = size;
    while (left > 0) {
        const size_t want = left < int64_t(buffer.size()) ? size_t(left) : buffer.size();
        const size_t got = std::fread(buffer.data(), 1, want, in);
        if (got != want) return ePodBuildReadError;
        value = crcAddBuffer(buffer.data(), got, value);
        if (std::fwrite(buffer.data(), 1, got, out) != got) return ePodBuildWriteError;
        left -= int64_t(got);
    }
    if (std::ferror(in)) return ePodBuildReadError;
    *crc = value;
    return ePodBuildDone;
}

SPodBuildResult failed(SPodBuildResult& result, EPodBuildError error, const std::string& file) {
    result.error = error;
    result.file = file;
    return result;
}

} // namespace

void encodeAuditRecord(const SPodAuditRecord& record, unsigned char* out) {
    std::string bytes;
    putField(bytes, record.user, USER_BYTES);
    put32(bytes, uint32_t(record.time));
    put32(bytes, uint32_t(record.action));
    putField(bytes, record.member, MEMBER_BYTES);
    put32(bytes, uint32_t(record.oldTime));
    put32(bytes, uint32_t(record.oldSize));
    put32(bytes, uint32_t(record.newTime));
    put32(bytes, uint32_t(record.newSize));
    std::memcpy(out, bytes.data(), POD_AUDIT_SIZE);
}

SPodBuildIo hostPodBuildIo() {
    SPodBuildIo io;
    io.openSource = [](void*, const char* source) { return std::fopen(source, "rb"); };
    io.createTemp = [](void*, const char* target, std::string* temp) {
        return openHostSaveTemp(target, "wb", temp);
    };
    io.closeFile = [](void*, std::FILE* stream) { return std::fclose(stream); };
    io.replaceTarget = [](void*, const char* temp, const char* target) {
        return replaceWithSaveTemp(temp, target) ? 0 : -1;
    };
    io.removeFile = [](void*, const char* path) { return std::remove(path); };
    return io;
}

SPodBuildResult writePod2Archive(const SPodBuildInput& input, const SPodBuildIo& io,
                                 const SPodBuildProgress* progress) {
    SPodBuildResult result;
    const size_t count = input.members.size();

    // The old archive's members by folded name, and the listed names.
    std::unordered_map<std::string, size_t> oldByName;
    for (size_t i = 0; i < input.oldMembers.size(); ++i)
        oldByName.emplace(folded(input.oldMembers[i].name), i);
    std::unordered_map<std::string, size_t> listed;
    for (size_t i = 0; i < count; ++i) listed.emplace(folded(input.members[i].name), i);

    // The audit trail: the old records, then the members that are no longer listed.
    result.audit = input.oldAudit;
    for (const SPodOldMember& old : input.oldMembers) {
        if (listed.count(folded(old.name))) continue;
        result.audit.push_back(auditRecord(input, ePodAuditRemove, old.name, &old, nullptr));
        ++result.removed;
    }

    // The layout: header, directory, names, then the data in directory order.
    std::string names;
    for (const SPodBuildMember& member : input.members) {
        names += member.name;
        names += '\0';
    }
    const int64_t dataStart =
        POD2_HEADER_SIZE + int64_t(POD_ENTRY_SIZE) * int64_t(count) + int64_t(names.size());
    for (const SPodBuildMember& member : input.members) result.dataBytes += member.size;
    // Every record this build can add is counted, so the check holds whatever it adds.
    const int64_t maxAudit = int64_t(result.audit.size() + count) * POD_AUDIT_SIZE;
    if (dataStart + result.dataBytes + maxAudit > INT32_MAX)
        return failed(result, ePodBuildTooLarge, input.target);

    CBuildFile temp(io, input.target);
    if (!temp.create()) return failed(result, ePodBuildCannotCreate, input.target);
    std::FILE* out = temp.stream();
    if (std::fseek(out, long(dataStart), SEEK_SET) != 0)
        return failed(result, ePodBuildWriteError, input.target);

    // The members, each with its CRC, compared with the old archive.
    std::vector<uint32_t> crcs(count);
    CCopyBuffer buffer;
    int64_t done = 0;
    for (size_t i = 0; i < count; ++i) {
        const SPodBuildMember& member = input.members[i];
        if (progress && progress->member)
            progress->member(progress->context, done, result.dataBytes);
        std::FILE* in = io.openSource(io.context, member.source.c_str());
        if (!in) return failed(result, ePodBuildCannotOpen, member.source);
        const EPodBuildError copied = copyMember(in, out, member.size, buffer, &crcs[i]);
        io.closeFile(io.context, in);
        if (copied != ePodBuildDone)
            return failed(result, copied,
                          copied == ePodBuildReadError ? member.source : input.target);
        done += member.size;

        const auto old = oldByName.find(folded(member.name));
        if (old == oldByName.end()) {
            result.audit.push_back(auditRecord(input, ePodAuditAdd, member.name, nullptr, &member));
            ++result.added;
        } else if (input.oldMembers[old->second].crc != crcs[i]) {
            const SPodOldMember* was = &input.oldMembers[old->second];
            result.audit.push_back(auditRecord(input, ePodAuditChange, member.name, was, &member));
            ++result.changed;
        }
    }

    // The audit records after the data.
    std::string audit;
    for (const SPodAuditRecord& record : result.audit) {
        unsigned char bytes[POD_AUDIT_SIZE];
        encodeAuditRecord(record, bytes);
        audit.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    if (std::fwrite(audit.data(), 1, audit.size(), out) != audit.size())
        return failed(result, ePodBuildWriteError, input.target);

    // Header, directory and names at the start.
    std::string head;
    head += "POD2";
    put32(head, 0); // the whole-file CRC, below
    putField(head, input.volumeName.c_str(), COMMENT_BYTES);
    put32(head, uint32_t(count));
    put32(head, uint32_t(result.audit.size()));
    int64_t nameOffset = 0, dataOffset = dataStart;
    for (size_t i = 0; i < count; ++i) {
        const SPodBuildMember& member = input.members[i];
        put32(head, uint32_t(nameOffset));
        put32(head, uint32_t(member.size));
        put32(head, uint32_t(dataOffset));
        put32(head, uint32_t(member.time));
        put32(head, crcs[i]);
        nameOffset += int64_t(member.name.size()) + 1;
        dataOffset += member.size;
    }
    head += names;

    // The whole-file CRC over bytes 8 to the end, joined from the parts' CRCs.
    uint32_t crc = crcAddBuffer(head.data() + 8, head.size() - 8, POD_CRC_INIT);
    for (size_t i = 0; i < count; ++i)
        crc = crcConcat(crc, crcs[i], uint64_t(input.members[i].size));
    crc = crcAddBuffer(audit.data(), audit.size(), crc);
    writeLe32(reinterpret_cast<unsigned char*>(&head[4]), crc);

    if (std::fseek(out, 0, SEEK_SET) != 0 ||
        std::fwrite(head.data(), 1, head.size(), out) != head.size())
        return failed(result, ePodBuildWriteError, input.target);
    if (!temp.close()) return failed(result, ePodBuildWriteError, input.target);
    if (!temp.replaceTarget()) return failed(result, ePodBuildCannotReplace, input.target);
    result.podSize = dataStart + result.dataBytes + int64_t(audit.size());
    return result;
}
