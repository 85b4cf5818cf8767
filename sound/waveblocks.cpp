// waveblocks.cpp - the wave devices' block memory and the close of their streams.
#include "sound/waveblocks.h"

#include <new>

#include "foundation/debugmem.h"
#include "sound/sounderror.h"

bool allocateWaveBlocks(uint8_t** blocks, plat::SAudioBlock** headers, int count, size_t bytes) {
    // A failure leaves the entries after index i untouched. The caller's arrays must therefore be
    // null beforehand, or closeWaveBlocks would free stray pointers.
    for (int i = 0; i < count; ++i) {
        blocks[i] = bytes > 0 ? static_cast<uint8_t*>(DEBUG_MALLOC(bytes)) : nullptr;
        void* header = DEBUG_MALLOC(sizeof(plat::SAudioBlock));
        // The header is constructed in raw memory from the debug allocator, which is why
        // closeWaveBlocks runs its destructor by hand before freeing it.
        headers[i] = header ? new (header) plat::SAudioBlock : nullptr;
        if (!blocks[i] || !headers[i]) return false;
    }
    return true;
}

bool resetWaveBlocks(plat::SAudioStream* stream, plat::SAudioBlock** headers, int count,
                     const char* failure) {
    if (!stream) return true;
    const bool reset = plat::resetWave(stream);
    if (!reset) logSoundError("%s", failure);
    for (int i = 0; i < count; ++i)
        if (headers[i]) plat::unprepareWaveBlock(stream, *headers[i]);
    return reset;
}

bool closeWaveBlocks(plat::SAudioStream*& stream, uint8_t** blocks, plat::SAudioBlock** headers,
                     int count, const char* failure) {
    // With no stream this stays true, so blocks left by a failed allocation or open are freed as
    // well.
    bool closed = true;
    if (stream) {
        closed = plat::closeWave(stream);
        if (!closed) logSoundError("%s", failure);
        stream = nullptr;
    }
    for (int i = 0; i < count; ++i) {
        if (closed) {
            if (blocks[i]) DEBUG_FREE(blocks[i]);
            if (headers[i]) {
                headers[i]->~SAudioBlock();
                DEBUG_FREE(headers[i]);
            }
        }
        // Entries are cleared even when their memory had to be kept, so a second close finds nulls
        // and cannot free anything twice.
        blocks[i] = nullptr;
        headers[i] = nullptr;
    }
    return closed;
}
