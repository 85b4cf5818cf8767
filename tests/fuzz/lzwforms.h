// lzwforms.h - shared by the LZW fuzz targets: the codec's two forms chosen by an input's first
// byte, and plain bytes packed in a form (for the seeds and the round trip).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/bytestream.h"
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

constexpr int32_t MAX_STREAM_OUTPUT = 1 << 18;

// Feeds the stream in pieces of the sizes the pattern gives (0: the whole stream at once):
// take(bytes, size) reduces size by the bytes it took, and feeding stops at a piece it took
// none of (the decoder is done with the input).
template <class FTake>
void feedInPieces(const std::string& stream, uint8_t pattern, FTake take) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(stream.data());
    size_t at = 0;
    uint32_t state = pattern;
    while (at < stream.size()) {
        state = state * 1103515245u + 12345u;
        const size_t piece = pattern == 0 ? stream.size() : 1 + (state >> 16) % (pattern % 64 + 1);
        int32_t size = int32_t(std::min(piece, stream.size() - at));
        const int32_t asked = size;
        take(bytes + at, size);
        at += size_t(asked - size);
        if (size == asked) break;
    }
}

// The stream decoded by one decoder through the stream form, fed in pieces as the pattern gives,
// then finished; at most MAX_STREAM_OUTPUT bytes.
inline std::vector<uint8_t> decodeInPieces(const SForm& form, const std::string& stream,
                                           uint8_t pattern) {
    CLZWDecompress decoder(form.capacity, form.rootBits);
    decoder.reset();
    std::vector<uint8_t> out(MAX_STREAM_OUTPUT);
    CMemoryOutStream sink(out.data(), MAX_STREAM_OUTPUT);
    feedInPieces(stream, pattern, [&](const uint8_t* bytes, int32_t& size) {
        decoder.processBuffer(bytes, size, sink);
    });
    decoder.finish(sink);
    out.resize(size_t(sink.position()));
    return out;
}

// The same through the buffer form: one output buffer of MAX_STREAM_OUTPUT bytes, each call
// given the room left. A call that changes a byte past the count it reports written stops the
// program (the decoder may write a string in whole words, but never leaves such bytes behind).
inline std::vector<uint8_t> decodeBufferInPieces(const SForm& form, const std::string& stream,
                                                 uint8_t pattern) {
    constexpr uint8_t UNTOUCHED = 0xA5;
    constexpr int32_t CHECKED = 32; // bytes past the count written that are checked
    CLZWDecompress decoder(form.capacity, form.rootBits);
    decoder.reset();
    std::vector<uint8_t> out(MAX_STREAM_OUTPUT + CHECKED, UNTOUCHED);
    int32_t written = 0;
    feedInPieces(stream, pattern, [&](const uint8_t* bytes, int32_t& size) {
        int32_t room = MAX_STREAM_OUTPUT - written;
        decoder.processBufferToBuffer(bytes, size, out.data() + written, room, 0);
        written = MAX_STREAM_OUTPUT - room;
        for (int32_t i = written; i < written + CHECKED; ++i)
            if (out[size_t(i)] != UNTOUCHED) std::abort();
    });
    out.resize(size_t(written));
    return out;
}

} // namespace lzwfuzz
