// podfile_exercise.h - runs one archive image through everything that reads an archive: the
// open, lookups, member information, member streams, records and the CRC checks. Shared by the
// replay driver over damaged archives and the libFuzzer target. Expects a program folder of its
// own (GRIM_TEST_PROGRAM_FOLDER() of tests/support/testhome.h); the checks run without windows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/podfile.h"
#include "tests/support/testhome.h"

namespace podexercise {

// The archive opened by exercise(), answered by this hook like the mount table would.
inline CPodFile* gExercised = nullptr;

inline int exerciseHook(SFileInfo* info) {
    if (!gExercised) return 0;
    int32_t index = gExercised->findMember(info->name);
    return index >= 0 && gExercised->getMemberInfo(index, info);
}

// Returns a description of the first broken invariant, or "" when everything held. A crash or
// a sanitizer report is the other way to fail.
inline std::string exercise(const std::string& bytes, const char* fileName) {
    testhome::writeFile(fileName, bytes);
    static bool hooked = false;
    if (!hooked) {
        addGetFileInfoHook(exerciseHook);
        hooked = true;
    }
    CPodFile pod;
    if (!pod.openPodFile(fileName)) {
        if (pod.count != 0 || pod.directory || pod.nameBlock) return "failed open left data";
        // Every refusal says why, naming the archive.
        const std::string reason = pendingFailReason();
        if (reason.rfind(std::string(fileName) + ": ", 0) != 0)
            return "refused without a reason naming the archive: \"" + reason + "\"";
        return "";
    }
    const int64_t fileSize = int64_t(bytes.size());
    for (int32_t i = 0; i < pod.count; ++i) {
        const SPodEntry& e = pod.directory[i];
        if (e.offset < 0 || e.size < 0 || int64_t(e.offset) + e.size > fileSize)
            return "member outside the file";
        if (e.name < pod.nameBlock || e.name >= pod.nameBlock + pod.nameBlockSize)
            return "name outside the name block";
        if (!std::memchr(e.name, 0, size_t(pod.nameBlock + pod.nameBlockSize - e.name)))
            return "name without NUL in its block";
        if (i > 0 && podNameCompare(pod.directory[i - 1].name, e.name) > 0)
            return "directory not sorted";
    }
    // Lookups, member information and member streams (bounded work per image).
    gExercised = &pod;
    std::string problem;
    for (int32_t i = 0; i < pod.count && i < 64 && problem.empty(); ++i) {
        int32_t found = pod.findMember(pod.directory[i].name);
        if (found < 0 || podNameCompare(pod.directory[found].name, pod.directory[i].name) != 0) {
            problem = "lookup missed a member";
            break;
        }
        if (found != pod.searchMember(pod.directory[i].name)) {
            problem = "the name index and the binary search disagree";
            break;
        }
        pod.computeOneFileCRC(i);
        if (std::strlen(pod.directory[i].name) >= size_t(MAX_PATH_SIZE - 1)) continue;
        if (std::FILE* f = openInDir(nullptr, pod.directory[i].name, "rb")) {
            std::fseek(f, 0, SEEK_END);
            if (std::ftell(f) != pod.directory[found].size) problem = "member stream size";
            DEBUG_FCLOSE(f);
        } else {
            problem = "member stream did not open";
        }
    }
    gExercised = nullptr;
    if (!problem.empty()) return problem;
    for (int32_t i = 0; i < pod.dependencyCount && i < 16; ++i) {
        SPodDependencyRecord d;
        pod.getDependencyRecord(&d, i);
        if (std::strlen(d.name) >= sizeof d.name) return "dependency name unterminated";
    }
    for (int32_t i = 0; i < pod.auditCount && i < 16; ++i) {
        SPodAuditRecord a;
        pod.getAuditRecord(&a, i);
        if (std::strlen(a.user) >= sizeof a.user) return "audit user unterminated";
    }
    SPodCrcCheck check;
    pod.checkCrc(&check, nullptr);
    for (int32_t index : check.failedMembers)
        if (index < 0 || index >= pod.count) return "failing member outside the directory";
    return "";
}

} // namespace podexercise
