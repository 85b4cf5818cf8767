// cpuprobe.h - the processor probe: family, model, stepping and the MMX flag that start-up
// insists on and that the 3D pipeline and the span fillers read to choose their routines.
#pragma once

#include <cstdint>

// What the probe found (getCpuInfo fills these in this order).
struct SCpuInfo {
    int32_t family;
    int32_t model;
    int32_t stepping;
    int32_t hasCpuid;    // 1 when the identification instruction is present
    int32_t hasMmx;      // 1 when the processor has the MMX unit
};

// The program-wide values copied from the probe by probeCpu.
extern int32_t gCpuFamily;
extern int32_t gCpuHasMmx;
extern int32_t gCpuHasCpuid;

// Runs the probe and copies the family, the MMX flag and the identification flag into the
// program-wide values. On x86-64 the values come from the identification instruction (MMX is
// part of every such processor). On any other processor the packed routines are portable code,
// so the probe reports MMX present, family 6 and no identification instruction.
void probeCpu();

// Clears the program-wide MMX flag, so the plain routines are chosen.
void disableMmx();

// Runs the probe and fills the record; returns 1, or 0 for a null record.
int getCpuInfo(SCpuInfo* info);
