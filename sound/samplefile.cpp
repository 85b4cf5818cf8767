// samplefile.cpp - the ".sfx" definition, the ".klp" loop marker and the WAV header.
#include "sound/samplefile.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "sound/sample.h"
#include "sound/sounderror.h"

namespace {

// Turns a sample's files into the fields of a SampleInfo. readWavHeader walks the chunks of an
// open WAV through CWavFile and fills in channels, rate, width, length and the offset of the first
// frame. readSfxDefinition then sets the playback region and distances from the two side files,
// with trimSfxLine cleaning each line first. The region ends at the sample's length, so that
// length, or -1 for unknown, must be in place before the side files are read. A bad WAV makes the
// reader return 0, while a bad definition line is fatal.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// "<base>.<extension>" for the sample's file name without its folder and extension.
void sideFileName(char* out, const char* sampleName, const char* extension) {
    char base[MAX_PATH_SIZE];
    splitPath(sampleName, nullptr, nullptr, base, nullptr);
    // Only the base name is kept, so "wind.wav" with "klp" gives "wind.klp", and a .wav and an
    // .mp3 of the same base name share their side files.
    makePath(out, nullptr, nullptr, base, extension);
}

// Little-endian whatever the host's byte order or the pointer's alignment. Each byte is widened
// before its shift, because a top byte of 128 or more shifted by 24 would not fit a signed int.
uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The WAV reader's view of its file: reads at positions relative to the RIFF data's start and
// knows where the file (or archive member) ends.
class CWavFile {
public:
    // Borrows the file and never closes it. The size is measured by seeking to the end, which
    // moves the file position, but read() seeks before every access and so does not depend on it.
    CWavFile(std::FILE* file, int64_t start) : mFile(file), mStart(start) {
        std::fseek(file, 0, SEEK_END);
        mSize = int64_t(std::ftell(file)) - start;
    }
    // Bytes from the RIFF data's start to the end of the file.
    int64_t size() const { return mSize; }
    // Fails without touching `out` when the range leaves the file. Positions count from the RIFF
    // start, and mStart is added only for the seek.
    bool read(int64_t pos, uint8_t* out, size_t count) {
        if (pos < 0 || pos + int64_t(count) > mSize) return false;
        if (std::fseek(mFile, long(mStart + pos), SEEK_SET) != 0) return false;
        return std::fread(out, 1, count, mFile) == count;
    }

private:
    std::FILE* mFile;
    int64_t mStart;
    int64_t mSize = 0;
};

// One chunk header: its id and its size.
struct SChunk {
    uint8_t id[4];
    uint32_t size;
};

// The fourth id byte is not compared; in a standard WAV it is a space.
bool isFmtChunk(const SChunk& c) { return c.id[0] == 'f' && c.id[1] == 'm' && c.id[2] == 't'; }
bool isDataChunk(const SChunk& c) {
    return c.id[0] == 'd' && c.id[1] == 'a' && c.id[2] == 't' && c.id[3] == c.id[1];
}

} // namespace

// Edits the line in place and returns the same pointer. The comment is cut first so that the
// blanks in front of it become trailing ones: "  loop  // wind" ends up as "loop".
char* trimSfxLine(char* line) {
    if (char* comment = std::strstr(line, "//")) *comment = 0;
    size_t end = std::strlen(line);
    while (end > 0 && isBlank(line[end - 1])) --end;
    line[end] = 0;
    size_t start = 0;
    while (isBlank(line[start])) ++start;
    // The ranges overlap, hence memmove; the extra byte carries the terminator along. On an
    // all-blank line both indexes are 0 and just the terminator is copied.
    std::memmove(line, line + start, end - start + 1);
    return line;
}

void readSfxDefinition(SampleInfo& sample) {
    // 1. One region over the current length, played once, at the default distances.
    sample.regionCount = 1;
    sample.regionEnd[0] = sample.length;
    sample.regionLoopTo[0] = -1;
    sample.setDefaultDistances();
    // 2. The loop marker.
    char sideName[MAX_PATH_SIZE];
    sideFileName(sideName, sample.name, "klp");
    // The marker's content is never read: a size above 0 is enough to make the whole sample loop
    // from frame 0.
    if (getFileSize(SOUND_FOLDER, sideName) > 0) {
        sample.regionCount = 1;
        sample.regionLoopTo[0] = 0;
        sample.regionEnd[0] = sample.length;
    }
    // 3. The definition.
    char sfxName[MAX_PATH_SIZE];
    sideFileName(sfxName, sample.name, "sfx");
    if (getFileSize(SOUND_FOLDER, sfxName) <= 0) return;
    std::FILE* file = openInDir(SOUND_FOLDER, sfxName, "rt");
    if (!file) return;
    CFailReasonFile scope(SOUND_FOLDER, sfxName);
    // Lines are counted from 1, so 0 means the statement has not been seen yet. minLine is shared
    // by minDist and maxVol, since both set the minimum distance and only one of them may appear.
    int refLine = 0, minLine = 0;
    char line[SFX_LINE_PIECE];
    // fgets returns at most SFX_LINE_PIECE - 1 characters, so a longer line arrives in several
    // pieces, each parsed and counted as a line of its own.
    for (int lineNo = 1; std::fgets(line, sizeof line, file); ++lineNo) {
        if (char* newline = std::strchr(line, '\n')) *newline = 0;
        trimSfxLine(line);
        if (!line[0]) continue;
        // 4. The statements, in this order.
        float value = 0.0f;
        int32_t whole = 0;
        // A blank in a sscanf format matches any run of blanks or none, so "refDist=20" and
        // "refDist = 20" both match. Without a readable number the result is not 1 and the line
        // falls through to the final error.
        if (std::sscanf(line, "refDist =%f", &value) == 1) {
            if (refLine) {
                failReason("line %d: a second refDist statement", lineNo);
                GTFO("Reference distance specified in %s on line %d, then again on line %d",
                     sfxName, refLine, lineNo);
            }
            sample.refDist = value;
            // Written as a negated comparison so that NaN, which fails every comparison, is
            // refused as well.
            if (!(value >= 0.1f)) {
                failReason("line %d: refDist %g is below 0.1", lineNo, double(value));
                GTFO("Reference volume distance %g is too small in %s line %d!", double(value),
                     sfxName, lineNo);
            }
            // The minimum distance follows the reference distance unless a line above has set it:
            // refDist 20 gives minDist 5. A minDist further down still replaces this value.
            if (!minLine) sample.minDist = sample.refDist / 4.0f;
            refLine = lineNo;
        } else if (std::sscanf(line, "minDist =%f", &value) == 1) {
            if (minLine) {
                failReason("line %d: a second minDist or maxVol statement", lineNo);
                GTFO("Minimum distance specified in %s on line %d, then again on line %d", sfxName,
                     minLine, lineNo);
            }
            sample.minDist = value;
            if (!(value >= 0.1f)) {
                failReason("line %d: minDist %g is below 0.1", lineNo, double(value));
                GTFO("Reference volume distance %g is too small in %s line %d!", double(value),
                     sfxName, lineNo);
            }
            minLine = lineNo;
        } else if (std::sscanf(line, "maxDist =%f", &value) == 1) {
            sample.maxDist = value;
        } else if (std::sscanf(line, "maxVol =%f", &value) == 1) {
            if (!refLine) {
                failReason("line %d: maxVol before any refDist statement", lineNo);
                GTFO("%s specified maxVol on line %d without first specifying reference distance",
                     sfxName, lineNo);
            }
            if (minLine) {
                failReason("line %d: a second minDist or maxVol statement", lineNo);
                GTFO("Minimum distance specified in %s on line %d, then again on line %d", sfxName,
                     minLine, lineNo);
            }
            if (!(value >= 0.001f)) {
                failReason("line %d: maxVol %g is below 0.001", lineNo, double(value));
                GTFO("maxVol %g is too small in %s line %d!", double(value), sfxName, lineNo);
            }
            // The volume limit is stored as a distance: with refDist 20, maxVol 4 gives minDist 5
            // and maxVol 0.5 gives 40. This is why refDist has to come first.
            sample.minDist = sample.refDist / value;
            minLine = lineNo;
        } else if (std::sscanf(line, "length =%d", &whole) == 1) {
            // Accepted only while the length is unknown (-1). The statement itself makes the
            // length known, so a second one is fatal too.
            if (sample.length >= 0) {
                failReason("line %d: a length for a sample whose length is known (%d frames)",
                           lineNo, sample.length);
                GTFO("Length for %s already known, then specified again in %s line %d", sample.name,
                     sfxName, lineNo);
            }
            if (whole <= 0) {
                failReason("line %d: length %d is not above 0", lineNo, whole);
                GTFO("Invalid length %d in %s line %d", whole, sfxName, lineNo);
            }
            sample.length = whole;
            // The region end was copied from the length while that was still -1, here and by any
            // earlier loop, so it has to be brought up to date.
            sample.regionEnd[0] = whole;
        } else if (equalFolded(line, "loop")) {
            sample.regionCount = 1;
            sample.regionLoopTo[0] = 0;
            sample.regionEnd[0] = sample.length;
        } else {
            failReason("line %d: not a statement", lineNo);
            GTFO("Error parsing %s line %d: %s", sfxName, lineNo, line);
        }
    }
    // 5. Done.
    DEBUG_FCLOSE(file);
}

// On entry `offset` is where the RIFF data starts in the file; on success it becomes the file
// offset of the first frame. On success the file stays open for the caller, on failure it is
// already closed and must not be used again. `offset` and `sample` are written only once every
// check has passed.
int readWavHeader(std::FILE* file, int32_t& offset, SampleInfo& sample) {
    CFailReasonFile scope(SOUND_FOLDER, sample.name);
    CWavFile wav(file, offset);
    // Every refusal closes the file; the Part's texts also go to the sound error report.
    const auto refuse = [&](const char* text) {
        failReason("%s", text);
        logSoundError("WAV file is invalid: %s\n", text);
        DEBUG_FCLOSE(file);
        return 0;
    };
    // For reads that fail inside the known bounds. Unlike refuse, it sets the fail reason without
    // writing to the sound error report.
    const auto unreadable = [&](int64_t at, const char* what) {
        failReason("%s at byte %lld cannot be read (the file has %lld bytes)", what,
                   static_cast<long long>(at), static_cast<long long>(wav.size()));
        DEBUG_FCLOSE(file);
        return 0;
    };
    // 1. RIFF, its size and WAVE.
    uint8_t head[12];
    if (!wav.read(0, head, sizeof head)) return unreadable(0, "the RIFF header");
    if (head[0] != 'R' || head[1] != 'I' || head[2] != 'F' || head[3] != head[2])
        return refuse("File is not a RIFF file");
    if (std::memcmp(head + 8, "WAVE", 4) != 0) return refuse("RIFF file is not a WAVE file");
    // Chunks are walked up to the RIFF end or the end of the file, whichever comes first.
    const int64_t end = std::min(int64_t(readU32(head + 4)) + 8, wav.size());
    const auto readChunk = [&](int64_t at, SChunk& chunk) {
        uint8_t bytes[8];
        if (!wav.read(at, bytes, sizeof bytes)) return false;
        std::memcpy(chunk.id, bytes, 4);
        chunk.size = readU32(bytes + 4);
        return true;
    };
    // 2. To the "fmt" chunk.
    int64_t pos = 12;
    SChunk chunk;
    for (;;) {
        if (pos + 8 > end) return refuse("Required \"fmt\" chunk not found");
        if (!readChunk(pos, chunk)) return unreadable(pos, "a chunk header");
        // Frames cannot be interpreted before their format is known, so the order of the two
        // chunks is enforced.
        if (isDataChunk(chunk)) return refuse("\"data\" chunk preceeds \"fmt\" chunk");
        if (isFmtChunk(chunk)) break;
        // Skips the 8-byte header and the body. Each step advances by at least 8, so the walk ends
        // even on chunks of size 0.
        pos += int64_t(chunk.size) + 8;
    }
    // 3. The format: PCM, 1 or 2 channels, the width from the byte rate.
    uint8_t fmt[10];
    if (chunk.size < sizeof fmt || pos + 8 + int64_t(sizeof fmt) > end)
        return refuse("File contains invalid \"fmt\" chunk");
    if (!wav.read(pos + 8, fmt, sizeof fmt)) return unreadable(pos + 8, "the \"fmt\" chunk");
    char text[128];
    const uint16_t tag = readU16(fmt);
    if (tag != 1) {
        std::snprintf(text, sizeof text,
                      "Invalid \"fmt\" chunk tag: %04X  (Must be 0001h = Pulse Code Modulation)",
                      tag);
        return refuse(text);
    }
    const uint16_t channels = readU16(fmt + 2);
    if (channels != 1 && channels != 2) {
        std::snprintf(text, sizeof text, "Invalid number of channels: %u  (must be 1 or 2)",
                      unsigned(channels));
        return refuse(text);
    }
    const uint32_t rate = readU32(fmt + 4);
    const uint16_t byteRate = readU16(fmt + 8);
    int32_t bits;
    // Both sides are compared modulo 65,536 because only the low 16 bits of the byte rate were
    // read. For 44,100 Hz stereo at 16 bits the byte rate 176,400 reads as 45,328; the 8-bit test
    // gives 22,664 and fails, the 16-bit test gives 45,328 and matches.
    if (uint16_t(channels * rate) == byteRate) {
        bits = 8;
    } else if (uint16_t(2u * channels * rate) == byteRate) {
        bits = 16;
    } else {
        std::snprintf(text, sizeof text, "Invalid bytes/sec value: %u (%04Xh)", unsigned(byteRate),
                      unsigned(byteRate));
        return refuse(text);
    }
    // 4. On to the "data" chunk; its size is capped to the bytes the file holds.
    pos += int64_t(chunk.size) + 8;
    for (;;) {
        if (pos + 8 > end) return refuse("No \"data\" chunk found");
        if (!readChunk(pos, chunk)) return unreadable(pos, "a chunk header");
        if (isDataChunk(chunk)) break;
        pos += int64_t(chunk.size) + 8;
    }
    const int64_t first = pos + 8;
    // Cannot be negative, because the chunk header just read lies wholly inside the file.
    const int64_t bytes = std::min(int64_t(chunk.size), wav.size() - first);
    // With the RIFF data at file offset 1000 and the "data" header at 36, `first` is 44 and the
    // result is 1044.
    offset = int32_t(offset + first);
    sample.channels = channels;
    sample.rate = int32_t(rate & 0xFFFF);
    sample.bits = bits;
    // Length is in frames, not bytes: 176,400 bytes of 16-bit stereo are 44,100 frames. The
    // divisions round down, so an incomplete last frame is dropped.
    sample.length = int32_t(bytes / channels / (bits / 8));
    return 1;
}
