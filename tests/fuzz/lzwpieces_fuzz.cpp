// lzwpieces_fuzz.cpp - fuzz target of the LZW decoder fed in pieces. Input: one byte choosing
// the form (as lzw_fuzz.cpp), one byte choosing the piece sizes, then the stream. One decoder
// is fed the stream in pieces (the stream form called once per piece, then finish); it must give
// exactly the bytes of the whole stream decoded at once.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/bytestream.h"
#include "foundation/lzw.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/lzwforms.h"

namespace {

constexpr int32_t MAX_OUTPUT = 1 << 18;

using lzwfuzz::SForm;

// The stream decoded by one decoder, fed in pieces of the sizes the pattern gives (0: whole).
std::vector<uint8_t> decode(const SForm& form, const std::string& stream, uint8_t pattern) {
    CLZWDecompress decoder(form.capacity, form.rootBits);
    decoder.reset();
    std::vector<uint8_t> out(MAX_OUTPUT);
    CMemoryOutStream sink(out.data(), MAX_OUTPUT);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(stream.data());
    size_t at = 0;
    uint32_t state = pattern;
    while (at < stream.size()) {
        state = state * 1103515245u + 12345u;
        const size_t piece = pattern == 0 ? stream.size() : 1 + (state >> 16) % (pattern % 64 + 1);
        int32_t size = int32_t(std::min(piece, stream.size() - at));
        const int32_t asked = size;
        decoder.processBuffer(bytes + at, size, sink);
        at += size_t(asked - size);
        if (size == asked) break; // nothing taken: the decoder is done with the input
    }
    decoder.finish(sink);
    out.resize(size_t(sink.position()));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CInput input(data, size);
    const SForm form = lzwfuzz::formOf(input.u8());
    const uint8_t pattern = uint8_t(input.u8() | 1);
    const std::string stream = input.rest();
    fuzz::runInput([&] {
        if (decode(form, stream, pattern) != decode(form, stream, 0)) std::abort();
    });
    return 0;
}

// The sample folder's cursor picture packed in both forms, cut into pieces of 1 to 8 bytes.
std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    const std::string plain = fuzz::sampleFile("art/crsr1.raw").substr(0, 600);
    for (uint8_t selector : {0, 1})
        seeds.push_back(fuzz::COutput()
                            .u8(selector)
                            .u8(7)
                            .rest(lzwfuzz::pack(lzwfuzz::formOf(selector), plain))
                            .bytes());
    return seeds;
}
