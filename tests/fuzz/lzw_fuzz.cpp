// lzw_fuzz.cpp - fuzz target of the LZW decoder on whole streams. Input: one byte choosing the
// form (bit 0 set: the saved games' 32,768 entries of 8-bit symbols, else the fog files' 65,536
// entries of 6-bit symbols), then the stream. The stream is decoded from memory into memory and
// through the stream form; both must give the same bytes. The stream's bytes are also encoded
// and decoded back, which must give them again (masked to the symbol width; with 6-bit symbols
// the padding of the last byte may add one symbol 0).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/bytestream.h"
#include "foundation/lzw.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/lzwforms.h"

namespace {

// Output is cut here: a short stream may stand for a long text.
constexpr int32_t MAX_OUTPUT = lzwfuzz::MAX_STREAM_OUTPUT;
constexpr size_t MAX_ROUND_TRIP = 1 << 14;

using lzwfuzz::SForm;

std::vector<uint8_t> decodeFromMemory(const SForm& form, const std::string& stream) {
    CLZWDecompress decoder(form.capacity, form.rootBits);
    decoder.reset();
    std::vector<uint8_t> out(MAX_OUTPUT);
    int32_t size = int32_t(stream.size()), capacity = MAX_OUTPUT;
    decoder.processBufferToBuffer(reinterpret_cast<const uint8_t*>(stream.data()), size, out.data(),
                                  capacity, 1);
    out.resize(size_t(MAX_OUTPUT - capacity));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CInput input(data, size);
    const SForm form = lzwfuzz::formOf(input.u8());
    const std::string stream = input.rest();
    fuzz::runInput([&] {
        if (decodeFromMemory(form, stream) != lzwfuzz::decodeInPieces(form, stream, 0))
            std::abort();
        if (stream.size() > MAX_ROUND_TRIP) return;
        const std::string packed = lzwfuzz::pack(form, stream);
        if (packed.empty() && !stream.empty()) std::abort();
        const std::vector<uint8_t> back = decodeFromMemory(form, packed);
        const uint8_t mask = uint8_t((1u << form.rootBits) - 1);
        const size_t extra = back.size() - stream.size();
        if (back.size() < stream.size() || extra > (form.rootBits < 8 ? 1u : 0u)) std::abort();
        for (size_t i = 0; i < stream.size(); ++i)
            if (back[i] != (uint8_t(stream[i]) & mask)) std::abort();
        if (extra && back.back() != 0) std::abort();
    });
    return 0;
}

// Streams of the sample folder's bytes in both forms (the codec packs fog files and saved
// games; the sample holds neither, so its picture and palette bytes are packed here).
std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    const std::string raw = fuzz::sampleFile("art/crsr1.raw");
    const std::string act = fuzz::sampleFile("art/vga.act");
    for (uint8_t selector : {0, 1})
        for (const std::string& plain : {raw, act})
            seeds.push_back(fuzz::COutput()
                                .u8(selector)
                                .rest(lzwfuzz::pack(lzwfuzz::formOf(selector), plain))
                                .bytes());
    return seeds;
}
