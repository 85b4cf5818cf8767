// cpuprobe.cpp - the processor probe over the identification instruction.
#include "foundation/cpuprobe.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

int32_t gCpuFamily = 0;
int32_t gCpuHasMmx = 0;
int32_t gCpuHasCpuid = 0;

namespace {

constexpr uint32_t FEATURE_MMX = 1u << 23;

// The full result of one probe.
struct SCpuRecord {
    SCpuInfo info{};
    char vendor[13] = {};
    uint32_t features = 0;
};

SCpuRecord probe() {
    SCpuRecord r;
#if defined(__x86_64__) || defined(__i386__)
    // On these processors the alignment-check and identification flags can always be
    // toggled, so the identification instruction answers every question.
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0, &a, &b, &c, &d)) {
        r.info.family = 4;
        return r;
    }
    r.info.family = 4;
    r.info.hasCpuid = 1;
    std::memcpy(r.vendor + 0, &b, 4);
    std::memcpy(r.vendor + 4, &d, 4);
    std::memcpy(r.vendor + 8, &c, 4);
    unsigned highest = a;
    if (highest >= 1 && __get_cpuid(1, &a, &b, &c, &d)) {
        r.info.stepping = int32_t(a & 0xF);
        r.info.model = int32_t((a >> 4) & 0xF);
        r.info.family = int32_t((a >> 8) & 0xF);
        r.features = d;
        r.info.hasMmx = (d & FEATURE_MMX) ? 1 : 0;
    }
#else
    // No identification instruction here; the packed-pixel routines are written portably.
    r.info.family = 6;
    r.info.hasMmx = 1;
#endif
    return r;
}

} // namespace

void probeCpu() {
    SCpuRecord r = probe();
    gCpuFamily = r.info.family;
    gCpuHasMmx = r.info.hasMmx;
    gCpuHasCpuid = r.info.hasCpuid;
}

void disableMmx() { gCpuHasMmx = 0; }

int getCpuInfo(SCpuInfo* info) {
    if (!info) return 0;
    *info = probe().info;
    return 1;
}
