// keyframedfile_test.cpp - the .kfm files: text versions 5 to 8 and binary versions 3 and 4 from
// a test-side writer, the flags each version carries, comment lines, CRLF, saving and loading
// back, and the refusals of damaged files and names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/memusage.h"
#include "foundation/failreason.h"
#include "foundation/gtfo.h"
#include "scene/models/keyframedmodel.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/support/refusal.h"
#include "tests/support/testhome.h"

// Writes small model files into an empty program folder, loads them with CKeyFramedModel and
// compares the result, or the stop, with what was written. kfmtest turns an SModel into text or
// binary bytes, so one SModel serves as both the input and the expected value for expectSame.
// Damaged files are made by patching lines or bytes of a sound file and go through expectRefusals,
// which checks reason and fatal text. Stops end the process, so they run inside EXPECT_EXIT's
// child; the memory test needs the same process to go on and uses a throwing hook instead.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using kfmtest::SModel;

// Every test starts from an empty program folder, so a model left by another test can't satisfy a
// load that should fail or hide a file that a save should have made.
class KfmFile : public testing::Test {
protected:
    void SetUp() override { testhome::startWithEmptyProgramFolder(); }
};

// Everything both encodings hold, compared with the model that was written.
void expectSame(const CKeyFramedModel& m, const SModel& want) {
    // The counts are asserted first because the loops below run to the sizes in want and index the
    // model's arrays. A failed ASSERT leaves only this function, not the calling test.
    ASSERT_EQ(m.vertexCount, want.vertices);
    ASSERT_EQ(m.frameCount, want.frames);
    ASSERT_EQ(m.polyCount, int32_t(want.polys.size()));
    ASSERT_EQ(m.textureCount, int32_t(want.textures.size()));
    ASSERT_EQ(m.partCount, int32_t(want.parts.size()));
    // Positions are one flat array over all frames, three integers to a vertex, so vertex v of
    // frame f starts at (f * vertexCount + v) * 3. They are compared as the stored integers, where
    // 256 is one unit, and so need no tolerance.
    for (size_t i = 0; i < want.positions.size(); ++i)
        for (int a = 0; a < 3; ++a)
            ASSERT_EQ(m.positions[i * 3 + size_t(a)], want.positions[i][size_t(a)]) << i;
    for (size_t i = 0; i < want.polys.size(); ++i) {
        const kfmtest::SPoly& p = want.polys[i];
        EXPECT_EQ(m.polyTexture[i], p.texture) << i;
        ASSERT_EQ(m.polys[i].cornerCount, p.n) << i;
        // Only the first n corners are compared, as the writer's model says nothing about the
        // fourth corner of a triangle. Word 0 of a corner is its vertex index.
        for (int k = 0; k < p.n; ++k)
            for (int w = 0; w < 3; ++w) EXPECT_EQ(m.polys[i].corner[k][w], p.corner[k][w]) << i;
    }
    for (size_t i = 0; i < want.textures.size(); ++i) {
        EXPECT_STREQ(m.textures[i].name, want.textures[i].c_str()) << i;
        EXPECT_EQ(m.textures[i].hint, 0) << i;
    }
    for (size_t i = 0; i < want.parts.size(); ++i) {
        EXPECT_EQ(m.parts[i].vertexCount, want.parts[i].first);
        EXPECT_EQ(m.parts[i].polyCount, want.parts[i].second);
    }
}

// Each file in turn as models\bad.kfm: loading it stops with the reason (naming the file) on
// the line before the fatal text, which names the file on its second line.
struct SRefusal {
    const char* what;
    // The whole contents of the file, not its path.
    std::string file;
    const char* reason;
};

// EXPECT_EXIT runs the load in a child process, so the exit with code 1 doesn't end the test and
// the loop goes on to the next case. Each case overwrites the same file, which is why the expected
// texts can name models\bad.kfm throughout.
void expectRefusals(const std::vector<SRefusal>& cases, const char* fatal) {
    for (const SRefusal& c : cases) {
        SCOPED_TRACE(c.what);
        testhome::writeFile("models/bad.kfm", c.file);
        CKeyFramedModel m;
        EXPECT_EXIT(m.load("bad.kfm"), testing::ExitedWithCode(1),
                    refusal::stops(std::string("models\\bad.kfm: ") + c.reason,
                                   std::string(fatal) + "\nmodels\\bad.kfm"));
    }
}

} // namespace

// The model sets every flag, and each older version leaves some of them out: 5 has none of the
// three, 6 brings the transparent pixel flag, 7 the opacity list and 8 the culling flag. A flag
// the version lacks must come out as 0 or null, while the geometry and the collision list are the
// same in all four.
TEST_F(KfmFile, TextVersionsCarryTheirFlags) {
    const SModel want = kfmtest::flaggedModel();
    struct SCase {
        int version;
        int32_t transparent, backface;
        bool opacity;
    };
    for (const SCase& c : {SCase{5, 0, 0, false}, SCase{6, 1, 0, false}, SCase{7, 1, 0, true},
                           SCase{8, 1, 1, true}}) {
        SCOPED_TRACE(c.version);
        testhome::writeFile("models/flags.kfm", kfmtest::text(want, c.version));
        // A new model for each version, so a flag from the version before can't stand in for one
        // that wasn't read.
        CKeyFramedModel m;
        m.load("flags.kfm");
        expectSame(m, want);
        EXPECT_STREQ(m.name, "flags.kfm");
        EXPECT_EQ(m.transparentPixelFlag, c.transparent);
        EXPECT_EQ(m.disableBackfaceCulling, c.backface);
        ASSERT_EQ(m.envMapOpacity != nullptr, c.opacity);
        // The test of c.opacity is part of the loop condition because the list is null for
        // versions 5 and 6 and must not be indexed then.
        for (size_t i = 0; c.opacity && i < want.opacity.size(); ++i)
            EXPECT_EQ(m.envMapOpacity[i], want.opacity[i]);
        EXPECT_NE(m.collisionTriangles, nullptr);
        // Three frames: no vertex normals. The bounds cover every frame.
        EXPECT_EQ(m.vertexNormals, nullptr);
        // Stored integers divided by 256: the highest x over all frames is 1538 / 256 = 6.0078125,
        // two stored steps beyond frame 0's 6.0. Bounds taken from frame 0 alone would fail here.
        EXPECT_FLOAT_EQ(m.bounds.maximum.x, (6 * 256 + 2) / 256.0f);
        EXPECT_FLOAT_EQ(m.frameBounds[0].maximum.x, 6.0f);
        EXPECT_FLOAT_EQ(m.bounds.minimum.z, -6 * 64 / 256.0f);
    }
}

TEST_F(KfmFile, BinaryVersionsHaveNoTextFlags) {
    SModel want = kfmtest::flaggedModel();
    // The first name is exactly sixteen characters long; expectSame compares it as a C string, so
    // it must come back whole and with its terminator.
    want.textures = {"sixteen_chars.ra", "a.raw"};
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        testhome::writeFile("models/bin.kfm", kfmtest::binary(want, version));
        CKeyFramedModel m;
        m.load("bin.kfm");
        expectSame(m, want);
        EXPECT_EQ(m.transparentPixelFlag, 0);
        EXPECT_EQ(m.disableBackfaceCulling, 0);
        EXPECT_EQ(m.envMapOpacity, nullptr);
        // Only version 4 carries the collision flag.
        EXPECT_EQ(m.collisionTriangles != nullptr, version == 4);
        EXPECT_EQ(m.textures[0].type, 13);
        // Index 2 is one past the file's two textures: the slot exists beyond textureCount and has
        // to hold an empty name.
        EXPECT_EQ(m.textures[2].name[0], '\0');
    }
}

// The large arrays of a binary model are read straight into places half a page away from their
// bytes' places in the file's pages (where the system's copy runs fastest); the model is the
// same, and it frees and loads again as any.
TEST_F(KfmFile, LargeBinaryArraysArePlacedForTheirRead) {
    const SModel want = kfmtest::gridModel(50, 3, 2, true);
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        testhome::writeFile("models/big.kfm", kfmtest::binary(want, version));
        CKeyFramedModel m;
        // The second round loads into a model that still holds the first one's arrays, so those
        // specially placed arrays must be released properly before new ones are made.
        for (int round = 0; round < 2; ++round) {
            m.load("big.kfm");
            expectSame(m, want);
            // Where the two arrays start in the file. The header is 24 bytes in version 3 and one
            // word longer in version 4; the positions follow it with 12 bytes per vertex and
            // frame, and the polygons come after them. The casts keep the products in 64 bits.
            const int64_t header = version == 4 ? 28 : 24;
            const int64_t polys = header + int64_t(m.frameCount) * m.vertexCount * 12;
            // Dividing by 16 and multiplying again rounds the wanted page offset down to a
            // multiple of 16, so an offset of 2076 is expected as 2064.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(m.positions) % 4096,
                      readDestinationPageOffset(header) / 16 * 16);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(m.polys) % 4096,
                      readDestinationPageOffset(polys) / 16 * 16);
        }
        CHECK_HEAP();
    }
}

TEST_F(KfmFile, CommentLinesCrlfAndBlanksAreRead) {
    const SModel want = kfmtest::flaggedModel();
    // Counts the calls. The lambda holds it by reference, so the count carries on even if the
    // writer copies the function.
    int n = 0;
    // Only the first line must begin with '/': it makes the file text.
    const kfmtest::CommentFn odd = [&n](const std::string& block) {
        const char* lines[] = {"", "1,2,3", "no comment at all", "\t//", "9999999999999"};
        return n++ == 0 ? block : std::string(lines[n % 5]);
    };
    std::string file = kfmtest::text(want, 8, "\r\n", odd);
    testhome::writeFile("models/odd.kfm", file);
    CKeyFramedModel m;
    m.load("odd.kfm");
    expectSame(m, want);
    EXPECT_EQ(m.disableBackfaceCulling, 1);

    // Blanks around the numbers of a line are allowed.
    const std::string spaced = "//\n 8 \n//\n4, 1,1 ,1,1\n//\n0\n//\n0\n//\n0\n//\n0\n//\n"
                               "0,0,0\n256,0,0\n256,256,0\n0,256,0\n//\n0 , 4,0,0,0, 1,0,0,"
                               "\t2,0,0, 3,0,0\n//\nx.raw\n//\n4,1\n";
    testhome::writeFile("models/spaced.kfm", spaced);
    m.load("spaced.kfm");
    EXPECT_EQ(m.polys[0].cornerCount, 4);
    EXPECT_EQ(m.polys[0].corner[3][0], 3);
    EXPECT_STREQ(m.textures[0].name, "x.raw");
}

// The number lines in every form the checked readers take (blanks and tabs, a '+', leading
// zeros past nine digits, CR LF, a last line without its end) give the same model as the plain
// form, and a line of any other form still fails with its line and reason.
TEST_F(KfmFile, NumberLinesInAnyAcceptedFormGiveTheSameModel) {
    // Rewrites a plain file line by line into the looser forms, then loads both and expects one
    // model. The splitting loop needs every line of the plain text, the last one too, to end with
    // a newline: with none found, at would wrap round to 0 and the loop would begin again.
    const SModel want = kfmtest::gridModel(3, 2, 2, false);
    const std::string plain = kfmtest::text(want, 8);
    std::string odd;
    int line = 0;
    for (size_t at = 0; at < plain.size();) {
        const size_t end = plain.find('\n', at);
        std::string l = plain.substr(at, end - at);
        at = end + 1;
        // Comment lines and texture names start with neither a digit nor a minus and pass
        // unchanged, since a blank or zero added to a name would alter it.
        const bool numbers = l[0] == '-' || (l[0] >= '0' && l[0] <= '9');
        if (numbers && ++line % 3 == 0) {
            std::string spaced;
            for (char c : l) spaced += c == ',' ? std::string(" ,\t") : std::string(1, c);
            l = "+" + spaced + " ";
        } else if (numbers && line % 3 == 1) {
            l = "0000000000" + l;
        }
        // The line end follows the count of number lines, so LF and CR LF are mixed within one
        // file and a comment line takes the same end as the number line before it.
        odd += l + (line % 2 ? "\r\n" : "\n");
    }
    odd.pop_back(); // the last line ends with the file
    if (odd.back() == '\r') odd.pop_back();
    for (const std::string& file : {plain, odd}) {
        testhome::writeFile("models/forms.kfm", file);
        CKeyFramedModel m;
        m.load("forms.kfm");
        expectSame(m, want);
    }
    auto with = [&plain](int lineNumber, const std::string& text) {
        std::string s = plain;
        size_t at = 0;
        for (int i = 1; i < lineNumber; ++i) at = s.find('\n', at) + 1;
        s.replace(at, s.find('\n', at) - at, text);
        return s;
    };
    // Size is judged by value, not by digits: 2147483648 is 2^31, one more than a signed 32-bit
    // number holds, though it is shorter than the zero-padded numbers accepted above. A CR counts
    // as part of a line end only directly before the LF.
    expectRefusals(
        {{"ten digits", with(16, "0,2147483648,0"), "line 16: vertex: a number beyond 32 bits"},
         {"a fourth number", with(16, "0,0,0,0"),
          "line 16: vertex: unexpected text after the values"},
         {"a CR inside", with(16, "0,0\r,0"), "line 16: vertex: a comma expected"}},
        "Error reading KFM model");
}

TEST_F(KfmFile, SaveWritesVersionEightAndLoadsBack) {
    SModel want = kfmtest::flaggedModel();
    testhome::writeFile("models/src.kfm", kfmtest::text(want, 8));
    CKeyFramedModel m;
    m.load("src.kfm");
    m.saveText("copy.kfm");
    // Exactly the format's table: every comment line, the counts, the flags.
    EXPECT_EQ(testhome::readFile("models/copy.kfm"), kfmtest::text(want, 8));
    // The save goes through a .tmp file that is renamed to the target, so none may be left after a
    // success.
    EXPECT_FALSE(testhome::exists("models/copy.kfm.tmp"));

    // Without a collision or opacity list the flags are 0; a path with a backslash is kept.
    m.freeMemory();
    SModel plain = kfmtest::gridModel(3, 2, 2, false);
    testhome::writeFile("models/grid.kfm", kfmtest::binary(plain, 3));
    m.load("grid.kfm");
    // Writing any file there makes the art folder exist before the save. A name with a backslash
    // is taken from the program folder, without models in front.
    testhome::writeFile("art/other.raw", "");
    m.saveText("art\\grid.kfm");
    EXPECT_EQ(testhome::readFile("art/grid.kfm"), kfmtest::text(plain, 8));
    // The saved file is copied into models so that it can be loaded by its bare name.
    testhome::writeFile("models/back.kfm", testhome::readFile("art/grid.kfm"));
    CKeyFramedModel back;
    back.load("back.kfm");
    expectSame(back, plain);
}

// Both saves run in a child process but work on the same folder on disk, so the parent can look
// afterwards at what the failed rename left: the folder's contents untouched and the .tmp file
// removed.
TEST_F(KfmFile, SavesThatCannotBeMadeOrFinishedStop) {
    CKeyFramedModel m;
    testhome::writeFile("models/src.kfm", kfmtest::text(kfmtest::quadModel(), 8));
    m.load("src.kfm");
    // A drive letter names nothing here.
    EXPECT_EXIT(m.saveText("C:\\models\\x.kfm"), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Can't create morvex model C:\\models\\x.kfm\n"));
    // The target is a folder: the rename fails and the folder stays.
    testhome::writeFile("models/taken.kfm/inside", "kept");
    EXPECT_EXIT(m.saveText("taken.kfm"), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Error writing model to models\\taken.kfm\n"));
    EXPECT_EQ(testhome::readFile("models/taken.kfm/inside"), "kept");
    EXPECT_FALSE(testhome::exists("models/taken.kfm.tmp"));
}

TEST_F(KfmFile, VersionsOutsideEachFormStop) {
    const SModel quad = kfmtest::quadModel();
    std::string noSlash = kfmtest::text(quad, 8);
    // The first character decides the form: anything but a slash makes the file binary, and its
    // first four bytes are then the version. Here they are '#', '/', ' ' and '.', lowest byte
    // first, which gives 0x2E202F23, or 773861155.
    noSlash[0] = '#'; // "#/ .KFM version\n8\n//..." read as binary: the first word
    const int32_t asBinary =
        int32_t(uint32_t('#') | uint32_t('/') << 8 | uint32_t(' ') << 16 | uint32_t('.') << 24);
    std::string binary5 = kfmtest::binary(quad, 4);
    // Changes the low byte of the version word from 4 to 5. As text 5 is a valid version, but the
    // binary form knows only 3 and 4.
    binary5[0] = 5;
    struct SCase {
        std::string file, fatal;
    };
    const std::vector<SCase> cases = {
        {kfmtest::text(quad, 9),
         "KFM file is version 9, this .exe can only handle up to version 8"},
        {kfmtest::text(quad, 4), "KFM file is invalid version 4"},
        {noSlash, "KFM file is invalid version " + std::to_string(asBinary)},
        {binary5, "KFM file is invalid version 5"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.fatal);
        testhome::writeFile("models/v.kfm", c.file);
        CKeyFramedModel m;
        EXPECT_EXIT(m.load("v.kfm"), testing::ExitedWithCode(1),
                    testing::HasSubstr("Fatal: " + c.fatal + "\n"));
    }
}

TEST_F(KfmFile, NamesThatCannotBeOpenedStop) {
    CKeyFramedModel m;
    EXPECT_EXIT(m.load("missing.kfm"), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Can't open keyframed model missing.kfm\n"));
    // 252 letters and the four of .kfm make 256 characters, one too many. The count covers the
    // name as given, without the models folder that the reason puts in front.
    const std::string longName = std::string(252, 'a') + ".kfm";
    EXPECT_EXIT(m.load(longName.c_str()), testing::ExitedWithCode(1),
                refusal::stops("models\\" + longName +
                                   ": the name has 256 characters, at most "
                                   "255 fit",
                               "Can't open keyframed model " + longName));
}

TEST_F(KfmFile, CountsBeyondTheLimitsStop) {
    // Each model is one past a limit, 301 textures or 31 parts. The 31 empty parts don't add up to
    // the quad's 4 vertices either, so the expected text also shows that the limit is checked
    // before the sum.
    SModel many = kfmtest::quadModel();
    many.textures.assign(301, "t.raw");
    SModel parts = kfmtest::quadModel();
    parts.parts.assign(31, {0, 0});
    for (int version : {8, 4}) {
        auto encode = [version](const SModel& m) {
            return version == 8 ? kfmtest::text(m, 8) : kfmtest::binary(m, 4);
        };
        CKeyFramedModel m;
        testhome::writeFile("models/many.kfm", encode(many));
        EXPECT_EXIT(m.load("many.kfm"), testing::ExitedWithCode(1),
                    testing::HasSubstr("Fatal: Too many materials!\n"));
        testhome::writeFile("models/parts.kfm", encode(parts));
        EXPECT_EXIT(m.load("parts.kfm"), testing::ExitedWithCode(1),
                    testing::HasSubstr("Fatal: Too many parts!\n"));
    }
    // 300 textures and 30 parts are fine.
    many.textures.resize(300);
    parts.parts.resize(30);
    // The parts must add up to the model's 4 vertices and 1 polygon or the load is refused; the
    // other 29 stay empty.
    parts.parts[0] = {4, 1};
    testhome::writeFile("models/many.kfm", kfmtest::text(many, 8));
    testhome::writeFile("models/parts.kfm", kfmtest::binary(parts, 3));
    CKeyFramedModel m;
    m.load("many.kfm");
    EXPECT_EQ(m.textureCount, 300);
    m.load("parts.kfm");
    EXPECT_EQ(m.partCount, 30);
}

TEST_F(KfmFile, DamagedTextFilesStopWithTheReadError) {
    const SModel quad = kfmtest::quadModel();
    const std::string good = kfmtest::text(quad, 8);
    // The good file with line `line` (1-based) replaced.
    auto with = [&good](int line, const std::string& text) {
        std::string s = good;
        size_t at = 0;
        for (int i = 1; i < line; ++i) at = s.find('\n', at) + 1;
        s.replace(at, s.find('\n', at) - at, text);
        return s;
    };
    SModel longName = quad;
    longName.textures = {std::string(63, 'n')};
    // Encoded before the name grows to 64 characters: 63 is the longest that fits, and this file
    // is loaded at the end to show it.
    const std::string ok63 = kfmtest::text(longName, 8);
    longName.textures = {std::string(64, 'n')};
    const std::vector<SRefusal> cases = {
        {"negative count", with(4, "4,1,1,-1,1"),
         "negative count: 4 vertices, 1 polygons, 1 textures, -1 parts, 1 frames"},
        {"no frames", with(4, "4,1,1,1,0"), "4 vertices and 1 polygons in 0 frames"},
        {"counts beyond the file", with(4, "4,1,1,1,100000000"),
         "line 4: the counts need at least 2400000027 bytes, 330 are left"},
        {"count beyond 32 bits", with(4, "4,1,1,1,4294967297"),
         "line 4: counts: a number beyond 32 bits"},
        {"missing comma", with(4, "4,1,1 1,1"), "line 4: counts: a comma expected"},
        {"text after the values", with(16, "0,0,0 x"),
         "line 16: vertex: unexpected text after the values"},
        {"five corners", with(19, "0,5, 0,0,0, 1,0,0, 2,0,0, 3,0,0, 3,0,0"),
         "line 19: polygon 0 has 5 corners"},
        {"a corner past the vertices", with(19, "0,4, 0,0,0, 1,0,0, 2,0,0, 4,0,0"),
         "polygon 0, corner 3: vertex 4 outside 0..3"},
        {"a negative corner", with(19, "0,3, 0,0,0, -1,0,0, 2,0,0"),
         "polygon 0, corner 1: vertex -1 outside 0..3"},
        {"a quad with three triples", with(19, "0,4, 0,0,0, 1,0,0, 2,0,0"),
         "line 19: polygon: a comma expected"},
        {"parts past the vertices", with(23, "5,1"),
         "the parts hold 5 vertices and 1 polygons, the model 4 and 1"},
        {"a negative part", with(23, "4,-1"), "part 0 has 4 vertices and -1 polygons"},
        {"a texture name of 64 characters", kfmtest::text(longName, 8),
         "line 21: texture 0: a name of 64 characters, at most 63 fit"},
        {"cut before the parts", good.substr(0, good.rfind("//")),
         "line 21: the file ends before line 22"},
        {"empty opacity line", with(12, "1"), "line 21: envMapOpacity: a number expected"},
    };
    expectRefusals(cases, "Error reading KFM model");
    testhome::writeFile("models/ok.kfm", ok63);
    CKeyFramedModel m;
    m.load("ok.kfm");
    EXPECT_EQ(std::strlen(m.textures[0].name), 63u);
}

// A file without vertices holds nothing per frame, so only the frame limit bounds its count. The
// 24-byte binary model claiming 50,000,000 frames (once 12 s and 1.15 GB) and one claiming
// 2^31 - 1 (once 51.5 GB and "Out of memory") are refused with the reader's own text before
// anything is allocated from the count: the load's peak of tracked memory stays within the
// file's size.
TEST_F(KfmFile, FrameCountsBeyondTheLimitAreRefusedBeforeAllocating) {
    // Only the frame count is set, so there are no vertices, polygons, textures or parts, and the
    // version 3 file is its 24-byte header alone.
    auto frames = [](int32_t count) {
        SModel m;
        m.frames = count;
        return m;
    };
    const std::string reproducer = kfmtest::binary(frames(50000000), 3);
    ASSERT_EQ(reproducer.size(), 24u);
    const struct {
        const char* what;
        std::string file;
        const char* reason;
        const char* fatal;
    } cases[] = {
        {"binary, 50,000,000 frames", reproducer, "50000000 frames, at most 100000",
         "Error reading keyframed model file"},
        {"binary, 2^31 - 1 frames", kfmtest::binary(frames(INT32_MAX), 4),
         "2147483647 frames, at most 100000", "Error reading keyframed model file"},
        {"binary, 100,001 frames", kfmtest::binary(frames(100001), 3),
         "100001 frames, at most 100000", "Error reading keyframed model file"},
        {"text, 50,000,000 frames", kfmtest::text(frames(50000000), 8),
         "line 4: 50000000 frames, at most 100000", "Error reading KFM model"},
    };
    struct SStop {};
    // Throwing from the hook leaves load without ending the process, so its memory use can still
    // be read here; in EXPECT_EXIT's child the figures would be lost.
    setFatalTestHook([](const char*) { throw SStop{}; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testhome::writeFile("models/f.kfm", c.file);
        // Taken before the model exists and in this order: the mark for the later release, the
        // bytes live now, then the peak reset, so that the peak below belongs to this load only.
        const SDebugMark mark = debugMark();
        const size_t before = debugUsage().liveBytes;
        resetDebugPeak();
        bool stopped = false;
        {
            CKeyFramedModel m;
            try {
                m.load("f.kfm");
            } catch (const SStop&) {
                stopped = true;
            }
            EXPECT_EQ(m.frameBounds, nullptr);
        }
        EXPECT_TRUE(stopped);
        // The peak includes what was live before the load, so that is subtracted. For the first
        // case the load may take at most 24 bytes.
        EXPECT_LE(debugUsage().peakBytes - before, c.file.size());
        // Comes after the inner block, so the model has already been destroyed and only what the
        // throw left behind is released.
        debugReleaseSince(mark); // the file the stop left open
        // The stopped load leaves its reason set, and it must not carry over into the next case.
        clearFailReason();
    }
    // The hook has to go before the second pass: with it in place a fatal stop would throw and
    // EXPECT_EXIT would see no exit. This pass checks the texts that the first one doesn't look
    // at.
    setFatalTestHook(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testhome::writeFile("models/f.kfm", c.file);
        CKeyFramedModel m;
        EXPECT_EXIT(m.load("f.kfm"), testing::ExitedWithCode(1),
                    refusal::stops(std::string("models\\f.kfm: ") + c.reason,
                                   std::string(c.fatal) + "\nmodels\\f.kfm"));
    }
    // The limit itself loads, in either form.
    for (const std::string& file :
         {kfmtest::binary(frames(KFM_MAX_FRAMES), 3), kfmtest::text(frames(KFM_MAX_FRAMES), 8)}) {
        testhome::writeFile("models/f.kfm", file);
        CKeyFramedModel m;
        m.load("f.kfm");
        EXPECT_EQ(m.frameCount, KFM_MAX_FRAMES);
    }
}

TEST_F(KfmFile, DamagedBinaryFilesStopWithTheReadError) {
    const SModel quad = kfmtest::quadModel(2);
    const std::string good = kfmtest::binary(quad, 4);
    // Overwrites four bytes at a byte offset, lowest byte first, as the file stores its words:
    // 0x10000 becomes 00 00 01 00. The file's length stays the same.
    auto with = [&good](size_t at, uint32_t value) {
        std::string s = good;
        for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(value >> (8 * i));
        return s;
    };
    const size_t polys = 28 + 2 * 4 * 12; // header, then two frames of four vertices
    // Vertices are at byte 4 and frames at byte 20 of the header; a polygon has its corner count
    // at byte 4 and 12-byte corners from byte 24. The 204 bytes after the header are 96 of
    // positions and 108 of polygon, texture and part. So 65536 frames need 65536 * 48 + 108 =
    // 3145836 bytes, and 2^31 - 1 vertices in two frames need 51539607636, a sum that must be made
    // in 64 bits to be refused rather than wrap to something small.
    const std::vector<SRefusal> cases = {
        {"negative vertices", with(4, 0xFFFFFFFF),
         "negative count: -1 vertices, 1 polygons, 1 textures, 1 parts, 2 frames"},
        {"no frames", with(20, 0), "4 vertices and 1 polygons in 0 frames"},
        {"counts that overflow", with(4, 0x7FFFFFFF),
         "the model needs 51539607636 bytes at byte 28, the file has 204 left"},
        {"frames beyond the file", with(20, 0x10000),
         "the model needs 3145836 bytes at byte 28, the file has 204 left"},
        {"two corners", with(polys + 4, 2), "polygon 0 has 2 corners"},
        {"a corner past the vertices", with(polys + 24 + 12 * 2, 4),
         "polygon 0, corner 2: vertex 4 outside 0..3"},
        {"parts past the polygons", with(good.size() - 4, 2),
         "the parts hold 4 vertices and 2 polygons, the model 4 and 1"},
        {"cut in the parts", good.substr(0, good.size() - 2),
         "the model needs 204 bytes at byte 28, the file has 202 left"},
    };
    expectRefusals(cases, "Error reading keyframed model file");
    // An empty file has no version word.
    testhome::writeFile("models/empty.kfm", "");
    CKeyFramedModel m;
    EXPECT_EXIT(
        m.load("empty.kfm"), testing::ExitedWithCode(1),
        testing::HasSubstr("Fatal: Error reading keyframed model file\nmodels\\empty.kfm\n"));
}

// The editors' load: a file the reader refuses (cut off in either encoding, missing) gives
// load's report with the reason, and the model keeps what it held; a sound file loads.
TEST_F(KfmFile, TryLoadReportsARefusedFileAndKeepsTheModel) {
    const SModel want = kfmtest::flaggedModel();
    testhome::writeFile("models/good.kfm", kfmtest::text(want, 8));
    const std::string text = kfmtest::text(want, 8), binary = kfmtest::binary(want, 4);
    testhome::writeFile("models/cuttext.kfm", text.substr(0, text.size() / 2));
    testhome::writeFile("models/cutbinary.kfm", binary.substr(0, binary.size() / 2));
    // Each report is the fatal text, a blank line and the path before the reason. The reason's own
    // wording is left open, so only the beginning is compared.
    const struct {
        const char* name;
        const char* report;
    } cases[] = {
        {"cuttext.kfm", "Error reading KFM model\nmodels\\cuttext.kfm\n\nmodels\\cuttext.kfm: "},
        {"cutbinary.kfm",
         "Error reading keyframed model file\nmodels\\cutbinary.kfm\n\nmodels\\cutbinary.kfm: "},
        {"missing.kfm", "Can't open keyframed model missing.kfm\n\nmodels\\missing.kfm: "},
    };
    // One model goes through all the cases, so anything a refused load changed, the name included,
    // would show in the checks after it.
    CKeyFramedModel m;
    std::string failure;
    ASSERT_EQ(m.tryLoad("good.kfm", &failure), 1) << failure;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.tryLoad(c.name, &failure), 0);
        // rfind with position 0 can match only at the start, which makes this a test for a prefix.
        EXPECT_EQ(failure.rfind(c.report, 0), 0u) << failure;
        EXPECT_STREQ(m.name, "good.kfm");
        expectSame(m, want);
    }
}
