// lzwforms.h - shared by the LZW fuzz targets: the codec's two forms chosen by an input's first
// byte, and plain bytes packed in a form (for the seeds and the round trip).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/lzw.h"

namespace lzwfuzz {

struct SForm {
    int32_t capacity, rootBits;
};

// Bit 0 set: the saved games' 32,768 entries of 8-bit symbols; else the fog files' 65,536
// entries of 6-bit symbols.
inline SForm formOf(uint8_t selector) { return selector & 1 ? SForm{32768, 8} : SForm{65536, 6}; }

// The stream the encoder makes of plain (whole, finished); empty when it failed.
inline std::string pack(const SForm& form, const std::string& plain) {
    CLZWCompress encoder(form.capacity, form.rootBits);
    encoder.reset();
    // At most one code of at most 17 bits for each plain byte, and the last partial byte.
    std::vector<uint8_t> packed(plain.size() * 3 + 16);
    int32_t left = int32_t(plain.size()), capacity = int32_t(packed.size());
    if (!encoder.processBufferToBuffer(reinterpret_cast<const uint8_t*>(plain.data()), left,
                                       packed.data(), capacity, 1))
        return "";
    return std::string(packed.begin(), packed.end() - capacity);
}

} // namespace lzwfuzz
