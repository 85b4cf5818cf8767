// failreason_ui_test.cpp - why the 2D readers refuse a file: raw bitmaps and palettes, font
// bitmaps and descriptions, .pbm, .pbg and joined .raw files, edge lists. Each damaged input
// stops with its fatal text, and standard error holds the reader's reason on the line before it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/bitfont.h"
#include "ui/bitmaputil.h"
#include "ui/packedbitmap.h"
#include "ui/packedbitmapset.h"
#include "tests/support/refusal.h"
#include "tests/support/testhome.h"

// Feeds damaged files to the 2D readers and checks both texts each refusal leaves behind. Small
// builders make a valid byte string, and most cases then spoil a single value or cut the end, so
// that the reader passes its other checks and stops at the one under test. Each row handed to
// expectAll holds a label, a step that writes the file (or null for a missing one), the reader
// call, the expected reason and the expected fatal text. The reasons quote exact byte positions,
// so a change to a builder's layout also changes the expected texts.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using refusal::expectAll;

// Stores v at byte offset at, lowest byte first, over bytes that already exist. The string is
// never extended, so at + 4 must not pass its size; put32(s, 32, 8) leaves 08 00 00 00 in bytes 32
// to 35.
void put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(v >> (8 * i));
}

void write(const std::string& path, const std::string& bytes) { testhome::writeFile(path, bytes); }

// A 4 x 2 PBM written from the format's table: row 0 holds one run of 2 pixels at column 1
// (an 8-byte record), row 1 none. Header 28 bytes, row offsets 0, 8, 8, run data 8: 48 bytes.
std::string pbm() {
    // The 24 zero bytes also supply left (offset 12) and top (offset 16), which the reader
    // requires to be 0 and which are therefore not set below.
    std::string s = std::string("PBM\x1A") + std::string(24, '\0');
    put32(s, 4, 4);
    put32(s, 8, 2);
    // Right and bottom are inclusive, so a 4 x 2 picture needs 3 and 1 here; the next call sets
    // bottom.
    put32(s, 20, 3);
    put32(s, 24, 1);
    // Two rows take three offsets, at bytes 28, 32 and 36. Row 0 spans from the first to the
    // second, and the last one equals the total size of the run data. The first stays 0.
    s += std::string(12, '\0');
    put32(s, 32, 8);
    put32(s, 36, 8);
    // The length 8 is given because the data contains zero bytes, at which a plain literal would
    // end. It reads as column 1, length 2, the pixels 7 and 8, and two bytes that fill the record
    // to 8.
    s += std::string("\x01\x00\x02\x00\x07\x08\x00\x00", 8);
    return s;
}

// Works on its own copy and returns it, so calls can be nested to change two fields of one record,
// as the huge height case does.
std::string withWord(std::string s, size_t at, uint32_t v) {
    put32(s, at, v);
    return s;
}

// A .pbg of the given PBM records with the stated count.
std::string pbg(uint32_t count, const std::vector<std::string>& records) {
    // The count is written as given and not compared with the records, which lets a case state a
    // false one. Records start at byte 8, so after one 48-byte PBM the second begins at byte 56.
    std::string s = std::string("PBG\x1A") + std::string(4, '\0');
    put32(s, 4, count);
    for (const std::string& r : records) s += r;
    return s;
}

void loadPbm(const char* name) {
    CPackedBitmap b;
    b.loadPBM(name, 0);
}

void loadPbg() {
    CPackedBitmapSet set;
    set.loadPBG("bad.pbg", 0, 1, 0);
}

TEST(UiReaderReasonsDeathTest, PackedBitmapsAndSets) {
    // The two fatal texts split the PBM cases: this one goes with fields that contradict each
    // other or the format, the next with a file that ends before the bytes its header calls for.
    const char* corrupt = "Corrupt data detected reading PBM.";
    const char* io = "IO error reading PBM (possibly corrupt file).";
    // The damaged bytes are built while the table is set up and captured by value, but the file is
    // written only when the returned step runs. That allows many rows to share the name bad.pbm
    // with different contents.
    const auto badPbm = [](std::string bytes) { return [=] { write("art/bad.pbm", bytes); }; };
    const auto readBad = [] { loadPbm("bad.pbm"); };
    // In the magic row 0x004D4250 is stored as 'P', 'B', 'M', 0, so only the fourth byte is wrong.
    // The word 0x00020003 at byte 40 means column 3 and length 2, and 3 + 2 passes the width 4.
    // The huge height also changes bottom to height - 1, otherwise the bounds check would refuse
    // it first; its 2147483633 offsets of 4 bytes need 8589934532 bytes, more than 32 bits can
    // hold. A PBG record takes at least 36 bytes, a 28-byte header and two offsets, so 48 bytes
    // hold one.
    expectAll({
        {"magic", badPbm(withWord(pbm(), 0, 0x004D4250)), readBad,
         "art\\bad.pbm: the PBM record at byte 0 does not start with \"PBM\" and 0x1A", corrupt},
        {"zero width", badPbm(withWord(pbm(), 4, 0)), readBad,
         "art\\bad.pbm: the PBM record at byte 0: width 0 and height 2 (1 to 65535 and at least "
         "1)",
         corrupt},
        {"left", badPbm(withWord(pbm(), 12, 1)), readBad,
         "art\\bad.pbm: the PBM record at byte 0: left 1 and top 0, both must be 0", corrupt},
        {"right", badPbm(withWord(pbm(), 20, 4)), readBad,
         "art\\bad.pbm: the PBM record at byte 0: right 4 and bottom 1, they must be width - 1 = "
         "3 and height - 1 = 1",
         corrupt},
        {"decreasing offsets", badPbm(withWord(pbm(), 36, 4)), readBad,
         "art\\bad.pbm: the PBM record at byte 0: row offset 2 (4) is smaller than the one "
         "before it (8)",
         corrupt},
        {"run past the width", badPbm(withWord(pbm(), 40, 0x00020003)), readBad,
         "art\\bad.pbm: the PBM record at byte 0: row 0: the run of 2 pixels at column 3 passes "
         "the width 4",
         corrupt},
        {"short header", badPbm(pbm().substr(0, 20)), readBad,
         "art\\bad.pbm: the PBM record at byte 0 ends after 20 of its 28 header bytes", io},
        {"huge height", badPbm(withWord(withWord(pbm(), 8, 0x7FFFFFF0), 24, 0x7FFFFFEF)),
         readBad,
         "art\\bad.pbm: the PBM record at byte 0: 2147483632 rows need 8589934532 bytes of row "
         "offsets, 20 bytes follow the header",
         io},
        {"short run data", badPbm(pbm().substr(0, 47)), readBad,
         "art\\bad.pbm: the PBM record at byte 0: 8 bytes of run data, 7 bytes follow the row "
         "offsets",
         io},
        {"missing", nullptr, [] { loadPbm("missing.pbm"); },
         "art\\missing.pbm: not found in a mounted archive or on the disk",
         "Unable to open PBM file missing.pbm"},
        {"pbg count 0", [] { write("art/bad.pbg", pbg(0, {pbm()})); }, loadPbg,
         "art\\bad.pbg: record count 0", "Corrupt data detected reading PBG."},
        {"pbg count too large", [] { write("art/bad.pbg", pbg(5, {pbm()})); }, loadPbg,
         "art\\bad.pbg: record count 5, but the 48 bytes after the header hold at most 1 records "
         "of 36 bytes or more",
         "Corrupt data detected reading PBG."},
        {"pbg magic", [] { write("art/bad.pbg", "PBM\x1A" + pbg(1, {pbm()}).substr(4)); }, loadPbg,
         "art\\bad.pbg: the file does not start with \"PBG\" and 0x1A",
         "Corrupt data detected reading PBG."},
        {"pbg short header", [] { write("art/bad.pbg", pbg(1, {}).substr(0, 5)); }, loadPbg,
         "art\\bad.pbg: the file ends after 5 of the 8 header bytes",
         "IO error reading PBG (possibly corrupt file)."},
        {"pbg second record", [] { write("art/bad.pbg", pbg(2, {pbm(), withWord(pbm(), 20, 9)})); },
         loadPbg,
         "art\\bad.pbg: the PBM record at byte 56: right 9 and bottom 1, they must be width - 1 = "
         "3 and height - 1 = 1",
         corrupt},
        {"joined raw", [] { write("art/joined.raw", std::string(17, '\x05')); },
         [] {
             // Frames of 4 x 2 take 8 bytes, so the 17 bytes written for this case make two frames
             // and leave one byte over.
             CPackedBitmapSet set;
             set.loadJoinedRAW("joined.raw", 4, 2, 0, 0);
         },
         "art\\joined.raw: 2 whole frames of 8 bytes and 1 bytes left over",
         "Size of joined.raw is 17, must be a multiple of frame size 4x2 in "
         "CPackedBitmapSet::loadJoinedRAW"},
    });
}

TEST(UiReaderReasonsDeathTest, RawBitmapsPalettesAndFonts) {
    // A font bitmap 460 x 3: row 0 has a marker pixel at every even column (230 glyphs from
    // character 33, so the 224th would be 256), row 2 is the closing marker row.
    std::string many(460 * 3, '\0');
    // Markers stand at columns 0, 2, 4 and so on. Column 446 starts the glyph with index 223, and
    // 33 + 223 = 256 is the first character code that does not fit a byte.
    for (int x = 0; x < 460; x += 2) many[size_t(x)] = 1;
    // This is the first pixel of row 2. The last 459 pixels of that row stay background.
    many[2 * 460] = 1;
    const auto description = [](const std::string& text) {
        return [=] { write("art/desc.txt", text); };
    };
    const auto readDescription = [] {
        CBitFont font;
        font.loadDescription("desc.txt");
    };
    expectAll({
        {"short bitmap", [] { write("art/short.raw", "abc"); },
         [] { readBitmapFile("short.raw", nullptr, 8); },
         "art\\short.raw: the file ends after 3 bytes, the bitmap needs 8",
         "Unable to read bitmap file (short.raw)."},
        {"missing bitmap", nullptr, [] { readBitmapFile("gone.raw", nullptr, 8); },
         "art\\gone.raw: not found in a mounted archive or on the disk",
         "Unable to open bitmap file (gone.raw)."},
        {"short palette", [] { write("art/short.ACT", std::string(10, '\0')); },
         [] {
             // A palette is 256 colours of 3 bytes. The name is passed without an extension, and
             // the reader looks for short.ACT.
             uint8_t palette[768];
             readACTPalette("short", palette);
         },
         "art\\short.ACT: the palette ends after 10 bytes, 768 are needed",
         "Error reading short.ACT."},
        {"short font", [] { write("art/font.raw", std::string(10, '\0')); },
         [] {
             CBitFont font;
             font.load("font.raw", 4, 4, 0);
         },
         "art\\font.raw: the file holds 10 bytes, a 4 x 4 bitmap needs 16",
         "Invalid font file size (font.raw)."},
        {"missing font", nullptr,
         [] {
             CBitFont font;
             font.load("nofont.raw", 4, 4, 0);
         },
         "art\\nofont.raw: not found in a mounted archive or on the disk",
         "Invalid font file size (nofont.raw)."},
        {"blank font", [] { write("art/blank.raw", std::string(16, '\0')); },
         [] {
             // The file has the full 16 bytes for 4 x 4, so it passes the size check and fails
             // only in the search for markers.
             CBitFont font;
             font.load("blank.raw", 4, 4, 0);
         },
         "art\\BLANK.RAW: every pixel is the background index 0: no marker row",
         "No character markers found in font file (BLANK.RAW)."},
        {"too many glyphs", [=] { write("art/many.raw", many); },
         [] {
             CBitFont font;
             font.load("many.raw", 460, 3, 0);
         },
         "art\\MANY.RAW: the glyph at column 446 under the marker row 0 would be character 256, "
         "past 255",
         "Too many chars: fontfile MANY.RAW, chars 224"},
        {"description without a range", description("name\nf.raw\nsize\n8,8\n"), readDescription,
         "art\\desc.txt: line 6: the character range is missing",
         "Error reading font description (desc.txt)."},
        {"description with a bad size",
         description("name\nf.raw\nsize\nwide\nrange\n32,255\nbg\n0\nspace\n4\nshadow\n1,1\n"),
         readDescription, "art\\desc.txt: line 4: the bitmap size \"width,height\" cannot be read",
         "Error reading font description (desc.txt)."},
        {"description naming another folder",
         description("name\n..\\f.raw\nsize\n8,8\nrange\n32,255\nbg\n0\nspace\n4\nshadow\n1,1\n"),
         readDescription,
         "art\\desc.txt: line 2: the bitmap name \"..\\f.raw\" is not a plain file name",
         "Error reading font description (desc.txt)."},
        {"description with a bad first character",
         description("name\nf.raw\nsize\n8,8\nrange\n300,400\nbg\n0\nspace\n4\nshadow\n1,1\n"),
         readDescription, "art\\desc.txt: line 6: the first character 300 lies outside 0 to 255",
         "Error reading font description (desc.txt)."},
    });
}

TEST(UiReaderReasonsDeathTest, EdgeLists) {
    // Two lists expected: list 0 of one edge (bytes 4 to 15), list 1's count at byte 16.
    const std::string twoLists = std::string("\x02\0\0\0", 4) + std::string("\x01\0\0\0", 4) +
                                 std::string(8, '\x01');
    const auto file = [](const std::string& bytes) {
        return [=] { write("art/edges.bin", bytes); };
    };
    const auto readTwo = [] {
        SEdgeList lists[2];
        readEdgeLists("edges.bin", lists, 2);
    };
    // In "second list too long" the count 5 fills bytes 16 to 19, and 5 * 8 = 40 bytes are wanted
    // where 8 follow. Four 0xFF bytes are read as the signed count -1, which has to be refused
    // before it is used as a size. The last row writes nothing and needs edges.bin to be gone,
    // although the rows above it use the same name.
    expectAll({
        {"empty", file(""), readTwo,
         "art\\edges.bin: the file ends before the 4-byte number of lists",
         "Unable to read number of edge lists (edges.bin)."},
        {"three lists", file(std::string("\x03\0\0\0", 4)), readTwo,
         "art\\edges.bin: the file holds 3 edge lists, 2 are expected",
         "Invalid number of edge lists in file (edges.bin)."},
        {"no second count", file(twoLists), readTwo,
         "art\\edges.bin: list 1: the file ends before its number of edges at byte 16",
         "Unable to read number of edges (edges.bin)."},
        {"second list too long",
         file(twoLists + std::string("\x05\0\0\0", 4) + std::string(8, '\0')), readTwo,
         "art\\edges.bin: list 1: 5 edges of 8 bytes from byte 20 do not fit the 8 bytes that "
         "follow",
         "Unable to read edge list (edges.bin)."},
        {"negative count", file(std::string("\x02\0\0\0\xFF\xFF\xFF\xFF", 8)), readTwo,
         "art\\edges.bin: list 0: -1 edges of 8 bytes from byte 8 do not fit the 0 bytes that "
         "follow",
         "Unable to read edge list (edges.bin)."},
        {"missing", nullptr, readTwo,
         "art\\edges.bin: not found in a mounted archive or on the disk",
         "Unable to open edge list file (edges.bin)."},
    });
}

} // namespace
