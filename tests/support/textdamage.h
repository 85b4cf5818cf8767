// textdamage.h - shared by the replay tests of text formats: seeded random damage to a good
// file, so that a corpus of damaged inputs is the same in every run, a file's CR LF form, and
// streams over a text (with a buffer of a chosen size, for readers that take from the buffer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace textdamage {

// The text with every line end as CR LF.
inline std::string withCrlf(const std::string& text) {
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

// How copies are damaged. Each copy gets 1 .. maxEdits edits at random places; an edit is one
// of: a byte replaced by one of `alphabet`, one of `alphabet` inserted, 1 .. maxErase bytes
// erased, a run of 1 .. maxInsert `fill` bytes inserted, the copy cut off there, and (with
// `repeats`) a stretch of up to 199 bytes of the copy inserted again.
struct SDamage {
    std::string_view alphabet;
    int maxEdits;
    size_t maxErase;
    size_t maxInsert;
    char fill;
    bool repeats;
};

// `count` damaged copies of `good`, drawn from a std::mt19937 seeded with `seed`.
inline std::vector<std::string> damagedCopies(const std::string& good, const SDamage& damage,
                                              int count, uint32_t seed) {
    std::mt19937 rng(seed);
    const auto pick = [&] { return damage.alphabet[rng() % damage.alphabet.size()]; };
    std::vector<std::string> copies;
    for (int i = 0; i < count; ++i) {
        std::string s = good;
        const int edits = 1 + int(rng() % uint32_t(damage.maxEdits));
        for (int e = 0; e < edits; ++e) {
            const size_t at = s.empty() ? 0 : rng() % s.size();
            switch (rng() % (damage.repeats ? 6 : 5)) {
            case 0: if (!s.empty()) s[at] = pick(); break;
            case 1: s.insert(at, 1, pick()); break;
            case 2: if (!s.empty()) s.erase(at, 1 + rng() % damage.maxErase); break;
            case 3: s.insert(at, std::string(1 + rng() % damage.maxInsert, damage.fill)); break;
            case 4: s.resize(at); break;
            case 5: {
                const size_t from = s.empty() ? 0 : rng() % s.size();
                s.insert(at, s.substr(from, rng() % 200));
                break;
            }
            }
        }
        copies.push_back(s);
    }
    return copies;
}

// A temporary stream holding the bytes (NULs included), at its start; null when none can be
// made. The caller closes it.
inline std::FILE* streamOf(const std::string& bytes) {
    std::FILE* stream = std::tmpfile();
    if (!stream) return nullptr;
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::rewind(stream);
    return stream;
}

// A temporary stream over the bytes, at its start, whose buffer holds size bytes (0: unbuffered),
// so that the buffer's end falls anywhere in the text; closed when the holder goes. stream is
// null when none could be made.
class CBufferedStream {
public:
    CBufferedStream(const std::string& bytes, size_t size) : mBuffer(size + 1) {
        stream = std::tmpfile();
        if (!stream) return;
        if (size == 0)
            std::setvbuf(stream, nullptr, _IONBF, 0);
        else
            std::setvbuf(stream, mBuffer.data(), _IOFBF, size);
        std::fwrite(bytes.data(), 1, bytes.size(), stream);
        std::rewind(stream);
    }
    ~CBufferedStream() {
        if (stream) std::fclose(stream);
    }
    CBufferedStream(const CBufferedStream&) = delete;
    CBufferedStream& operator=(const CBufferedStream&) = delete;

    std::FILE* stream = nullptr;

private:
    std::vector<char> mBuffer; // the stream's buffer, alive until the stream is closed
};

} // namespace textdamage
