// samplefile_test.cpp - the ".sfx" definition, the ".klp" loop marker and the WAV header, each as
// one table of cases.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "sound/sample.h"
#include "sound/samplefile.h"
#include "tests/support/soundtest.h"
#include "tests/support/testhome.h"

using testing::HasSubstr;
using namespace soundtest;

namespace {

// Adds nothing to CSoundTest; it gives the tests below a suite name of their own, while set-up and
// tear-down stay with the base class.
class SampleFileTest : public CSoundTest {};

// Encodes a value as the four little-endian bytes a RIFF size field holds, lowest byte first:
// 0x7FFFFFF0 becomes F0 FF FF 7F. The string is built with its length, so zero bytes stay in it.
std::string u32(uint32_t v) {
    std::string s(4, 0);
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char(v >> (8 * i));
    return s;
}

// One row of the definition table. A row with a fatal text leaves out the fields after it, because
// the test stops at the fatal report and never compares them.
struct SSfxCase {
    const char* what;
    const char* sample; // "s.wav" (length 1000) or "s.mp3" (length unknown)
    // An empty string differs from null: it writes a definition file with nothing in it, which
    // must leave the defaults in force.
    const char* sfx;    // null: no definition file
    const char* klp;    // null: no marker file
    const char* fatal;  // the fatal text, or null when the definition reads
    float refDist = 0, minDist = 0, maxDist = 0;
    int32_t length = 0;
    int loopKind = 0;
};

// The rows pin how the distances derive from each other. refDist 10 alone gives minDist 2.5, a
// quarter of it, just as the default 20 gives 5; with maxVol 2 after it, minDist is 10 / 2 = 5.
// maxVol therefore needs a refDist before it, and it counts as setting the minimum distance, so
// minDist and maxVol in one definition clash in either order.
const SSfxCase SFX_CASES[] = {
    {"no side files", "s.wav", nullptr, nullptr, nullptr, 20, 5, 10000, 1000, SAMPLE_PLAYS_ONCE},
    {"empty definition", "s.wav", "", "k", nullptr, 20, 5, 10000, 1000, SAMPLE_LOOPS},
    {"empty marker", "s.wav", nullptr, "", nullptr, 20, 5, 10000, 1000, SAMPLE_PLAYS_ONCE},
    {"refDist alone", "s.wav", "refDist = 10\n", nullptr, nullptr, 10, 2.5f, 10000, 1000,
     SAMPLE_PLAYS_ONCE},
    {"refDist then maxVol", "s.wav", "refDist = 10\nmaxVol = 2\n", nullptr, nullptr, 10, 5, 10000,
     1000, SAMPLE_PLAYS_ONCE},
    {"comments, blanks, CRLF", "s.wav",
     "  // near\r\n\r\n\trefDist=40 // x\r\nminDist = 8\r\n"
     "maxDist =500\r\n",
     nullptr, nullptr, 40, 8, 500, 1000, SAMPLE_PLAYS_ONCE},
    {"minDist before refDist", "s.wav", "minDist = 3\nrefDist = 12\n", nullptr, nullptr, 12, 3,
     10000, 1000, SAMPLE_PLAYS_ONCE},
    {"loop in any case", "s.wav", "LoOp\n", nullptr, nullptr, 20, 5, 10000, 1000, SAMPLE_LOOPS},
    {"mp3 loop then length", "s.mp3", "loop\nlength = 4410\n", nullptr, nullptr, 20, 5, 10000, 4410,
     SAMPLE_LOOPS},
    {"mp3 length", "s.mp3", "length = 77\n", nullptr, nullptr, 20, 5, 10000, 77, SAMPLE_PLAYS_ONCE},
    {"maxVol first", "s.wav", "maxVol = 2\n", nullptr,
     "s.sfx specified maxVol on line 1 without first specifying reference distance"},
    {"length 0", "s.mp3", "\nlength = 0\n", nullptr, "Invalid length 0 in s.sfx line 2"},
    {"length of a wav", "s.wav", "length = 5\n", nullptr,
     "Length for s.wav already known, then specified again in s.sfx line 1"},
    {"second refDist", "s.wav", "refDist = 10\nrefDist = 20\n", nullptr,
     "Reference distance specified in s.sfx on line 1, then again on line 2"},
    {"small refDist", "s.wav", "refDist = 0.05\n", nullptr,
     "Reference volume distance 0.05 is too small in s.sfx line 1!"},
    {"small minDist", "s.wav", "minDist = 0.01\n", nullptr,
     "Reference volume distance 0.01 is too small in s.sfx line 1!"},
    {"NaN refDist", "s.wav", "refDist = nan\n", nullptr,
     "Reference volume distance nan is too small in s.sfx line 1!"},
    {"maxVol after minDist", "s.wav", "refDist = 10\nminDist = 2\nmaxVol = 2\n", nullptr,
     "Minimum distance specified in s.sfx on line 2, then again on line 3"},
    {"second maxVol", "s.wav", "refDist = 10\nmaxVol = 2\nminDist = 2\n", nullptr,
     "Minimum distance specified in s.sfx on line 2, then again on line 3"},
    {"small maxVol", "s.wav", "refDist = 10\nmaxVol = 0.0001\n", nullptr,
     "maxVol 0.0001 is too small in s.sfx line 2!"},
    {"unknown statement", "s.wav", "volume = 3 // loud\n", nullptr,
     "Error parsing s.sfx line 1: volume = 3"},
    // A line is read in pieces of 299 characters: a long comment goes on as a line of its own.
    {"long comment line", "s.wav", nullptr, nullptr, "Error parsing s.sfx line 2: xxxxxxxx"},
};

} // namespace

TEST_F(SampleFileTest, DefinitionsAndMarkersAsATable) {
    for (const SSfxCase& c : SFX_CASES) {
        SCOPED_TRACE(c.what);
        // Side files are found by the sample's name, and the rows share the names s.sfx and s.klp,
        // so a file left by one row would change the result of the next.
        testhome::clearProgramFolder();
        const bool mp3 = std::strstr(c.sample, ".mp3") != nullptr;
        if (c.sfx) writeSound("s.sfx", c.sfx);
        if (!c.sfx && std::strcmp(c.what, "long comment line") == 0)
            writeSound("s.sfx", "// " + std::string(400, 'x') + "\nrefDist = 3\n");
        if (c.klp) writeSound("s.klp", c.klp);
        SampleInfo info;
        std::strcpy(info.name, c.sample);
        // -1 marks a length that is not known yet. Only then may the definition give one; for the
        // wav, with its 1000 already set, a length statement is fatal.
        info.length = mp3 ? -1 : 1000;
        if (c.fatal) {
            // The death test runs the reader in a child process, so the exit with code 1 ends only
            // that child. The info in this process stays as it was, which is why the row ends
            // here.
            EXPECT_EXIT(readSfxDefinition(info), testing::ExitedWithCode(1), HasSubstr(c.fatal));
            continue;
        }
        readSfxDefinition(info);
        EXPECT_EQ(info.refDist, c.refDist);
        EXPECT_EQ(info.minDist, c.minDist);
        EXPECT_EQ(info.maxDist, c.maxDist);
        EXPECT_EQ(info.length, c.length);
        // The single region must end at the final length, also when that length came from the
        // definition, as with 4410 for the mp3.
        EXPECT_EQ(info.regionCount, 1);
        EXPECT_EQ(info.regionEnd[0], c.length);
        EXPECT_EQ(info.getLoopKind(), c.loopKind);
    }
}

TEST_F(SampleFileTest, TrimCutsCommentsAndWhiteSpace) {
    const char* const cases[][2] = {
        {"  refDist = 3  // far", "refDist = 3"},
        {"\t\t", ""},
        {"//all", ""},
        {"loop", "loop"},
        {" a / b ", "a / b"},
    };
    // Each text is copied first because the cases are constant literals. The buffer limits a case
    // to 63 characters and its terminator.
    for (const auto& c : cases) {
        char line[64];
        std::strcpy(line, c[0]);
        EXPECT_STREQ(trimSfxLine(line), c[1]) << c[0];
    }
}

namespace {

// One row of the header table. The bytes are a std::string and not a C string because headers and
// samples contain zero bytes.
struct SWavCase {
    const char* what;
    std::string bytes;
    const char* refusal; // the report's text, or null when the header reads
    int32_t bits = 0, channels = 0, rate = 0, length = 0, dataOffset = 0;
};

// Replaces the four bytes at offset 8 of the fmt body, which follow the format tag (2), the
// channels (2) and the sample rate (4). The other fields keep agreeing with each other, so only
// the byte rate contradicts them.
std::string fmtWithByteRate(int channels, int rate, uint32_t byteRate, int bits = 16) {
    std::string body = fmtBody(bits, channels, rate);
    body.replace(8, 4, u32(byteRate));
    return body;
}

// The size field counts what follows it, so the body must start with its form type, such as
// "WAVE".
std::string riff(const std::string& body) { return "RIFF" + u32(uint32_t(body.size())) + body; }

} // namespace

// The sample data is 100 stereo frames of 16 bits, 400 bytes. In a plain file it starts at 12
// (RIFF header) + 24 (fmt chunk) + 8 (data header) = 44.
TEST_F(SampleFileTest, WavHeadersAsATable) {
    const std::string pcm = rampPcm(16, 2, 100);
    const std::string fmt = chunk("fmt ", fmtBody(16, 2, 22050));
    const std::string data = chunk("data", pcm);
    // Lengths are in frames: the same 400 bytes are 100 frames in 16-bit stereo but 400 in 8-bit
    // mono. A data size beyond the file is cut to the bytes present, while a skipped chunk with
    // such a size ends the search. 0xFFFFFFF8 is chosen because adding the 8 header bytes wraps to
    // 0 in 32 bits, which could leave a reader standing on the same chunk.
    const SWavCase cases[] = {
        {"plain", makeWav(16, 2, 22050, pcm), nullptr, 16, 2, 22050, 100, 44},
        {"chunks before fmt and data",
         makeWav(16, 2, 22050, pcm, chunk("LIST", "INFOabcd"), chunk("fact", "1234")), nullptr, 16,
         2, 22050, 100, 44 + 16 + 12},
        {"8-bit by the byte rate although the header says 16",
         riff("WAVE" + chunk("fmt ", fmtWithByteRate(1, 11025, 11025)) + chunk("data", pcm)),
         nullptr, 8, 1, 11025, 400, 44},
        {"data size past the file", riff("WAVE" + fmt + "data" + u32(0x7FFFFFF0) + pcm), nullptr,
         16, 2, 22050, 100, 44},
        {"RIFF size past the file", "RIFF" + u32(0xFFFFFFF0) + "WAVE" + fmt + data, nullptr, 16, 2,
         22050, 100, 44},
        {"byte rate mismatch",
         riff("WAVE" + chunk("fmt ", fmtWithByteRate(2, 22050, 12345)) + data),
         "Invalid bytes/sec value: 12345 (3039h)"},
        {"chunk size 0xFFFFFFF8 before fmt", riff("WAVE" + ("JUNK" + u32(0xFFFFFFF8)) + fmt + data),
         "Required \"fmt\" chunk not found"},
        {"chunk size 0xFFFFFFF8 before data",
         riff("WAVE" + fmt + ("JUNK" + u32(0xFFFFFFF8)) + data), "No \"data\" chunk found"},
        {"data before fmt", riff("WAVE" + data + fmt), "\"data\" chunk preceeds \"fmt\" chunk"},
        {"no fmt", riff("WAVE" + chunk("LIST", "abcd")), "Required \"fmt\" chunk not found"},
        {"no data", riff("WAVE" + fmt), "No \"data\" chunk found"},
        {"short fmt", riff("WAVE" + chunk("fmt ", fmtBody(16, 2, 22050).substr(0, 8)) + data),
         "File contains invalid \"fmt\" chunk"},
        {"fmt cut by the end of the file", riff("WAVE" + ("fmt " + u32(16)) + "\x01"),
         "File contains invalid \"fmt\" chunk"},
        {"not PCM", riff("WAVE" + chunk("fmt ", "\x03" + fmtBody(16, 2, 22050).substr(1)) + data),
         "Invalid \"fmt\" chunk tag: 0003  (Must be 0001h = Pulse Code Modulation)"},
        {"three channels", riff("WAVE" + chunk("fmt ", fmtBody(16, 3, 22050)) + data),
         "Invalid number of channels: 3  (must be 1 or 2)"},
        {"not RIFF", "RIFX" + u32(4) + "WAVE", "File is not a RIFF file"},
        {"not WAVE", riff("AVI " + fmt), "RIFF file is not a WAVE file"},
    };
    for (const SWavCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed before each row, so that a report logged for an earlier row can't satisfy this
        // one's check.
        std::remove(testhome::hostFile("console.txt").c_str());
        writeSound("h.wav", c.bytes);
        std::FILE* file = openInDir("sound", "h.wav", "rb");
        ASSERT_NE(file, nullptr);
        SampleInfo info;
        std::strcpy(info.name, "h.wav");
        int32_t offset = 0;
        const int ok = readWavHeader(file, offset, info);
        // A refused header must leave both the report in the console log and a pending reason
        // naming the file. The test doesn't use the file handle again after a refusal; it closes
        // it only when the header was read.
        if (c.refusal) {
            EXPECT_EQ(ok, 0);
            EXPECT_THAT(consoleLog(),
                        HasSubstr(std::string("WAV file is invalid: ") + c.refusal + "\n"));
            EXPECT_THAT(pendingFailReason(), HasSubstr("sound\\h.wav: "));
            continue;
        }
        ASSERT_EQ(ok, 1);
        EXPECT_EQ(info.bits, c.bits);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.rate, c.rate);
        EXPECT_EQ(info.length, c.length);
        EXPECT_EQ(offset, c.dataOffset);
        DEBUG_FCLOSE(file);
    }
}

// The offset goes in as the position where the RIFF data starts and comes out as the position of
// the samples, both counted from the start of the open file: 100 + 44 = 144.
TEST_F(SampleFileTest, WavHeaderStartsWhereItsFileStarts) {
    // RIFF data that starts 100 bytes into the open file, as a member of a container would.
    const std::string wav = makeWav(16, 1, 22050, rampPcm(16, 1, 10));
    writeSound("inner.wav", std::string(100, 'z') + wav);
    std::FILE* file = openInDir("sound", "inner.wav", "rb");
    ASSERT_NE(file, nullptr);
    // The file position and the offset passed in must name the same place, so both are set to 100.
    ASSERT_EQ(std::fseek(file, 100, SEEK_SET), 0);
    SampleInfo info;
    std::strcpy(info.name, "inner.wav");
    int32_t offset = 100;
    ASSERT_EQ(readWavHeader(file, offset, info), 1);
    EXPECT_EQ(offset, 144);
    EXPECT_EQ(info.length, 10);
    DEBUG_FCLOSE(file);
}
