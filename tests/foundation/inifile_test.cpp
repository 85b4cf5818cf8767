// inifile_test.cpp - the settings file reader and writer: key search, pieces, CRLF files, the
// in-place and inserting writes, the temporary file and the fatal stops.
#include "foundation/inifile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "foundation/fileio.h"
#include "platform/platform.h"
#include "tests/support/testhome.h"

// These tests run the settings file code against a real file in the test's own program folder.
// Each writes a small text, makes one or more calls through gIni, CIniFile or the typed accessors,
// and compares the returned value or the whole file afterwards. Reading and writing share one key
// search that works on pieces of at most 254 characters. The fatal stops run in child processes,
// so the parent can go on to check that the old file survived. The tests share the two paths
// below, and the fixture removes their folder after each test.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

// Program paths use a backslash; they pass through hostPathOf before the test itself opens, links
// or inspects anything. The calls under test get the program path as it stands.
constexpr const char* INI = "system\\test.ini";
constexpr const char* TEMP = "system\\test.inx";

std::string host(const char* programPath) { return hostPathOf(programPath); }

// The folder is created on each call because TearDown removes it, and creating one that is already
// there is no error. The text replaces the whole file, so a test can call this again for its next
// case.
void writeText(const std::string& text) {
    std::filesystem::create_directories(testhome::hostFile("system"));
    testhome::writeFile(host(INI), text);
}

std::string readText(const char* programPath = INI) {
    return testhome::readFile(host(programPath));
}

// Gives 0 when the file is missing. Comparing the number before and after a call tells a file left
// alone from one replaced by a new file of the same name.
ino_t inodeOf(const char* programPath) {
    struct stat st;
    return stat(host(programPath).c_str(), &st) == 0 ? st.st_ino : 0;
}

// lstat does not follow links, so a symbolic link left in the temporary file's place counts as
// existing even if its target does not.
bool exists(const char* programPath) {
    struct stat st;
    return lstat(host(programPath).c_str(), &st) == 0;
}

class IniFileTest : public testing::Test {
protected:
    // Also clears whatever a test put in the temporary file's place, such as a directory or a
    // link. The error_code form keeps a missing folder, as in a test that wrote no file, from
    // throwing.
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(testhome::hostFile("system"), error);
    }
    std::string get(const char* section, const char* key, const char* def = "DEF",
                    size_t size = 256, int* result = nullptr) {
        char out[512];
        // The marker shows whether the call wrote to out at all: "UNTOUCHED" coming back means
        // neither a value nor the default was stored.
        std::strcpy(out, "UNTOUCHED");
        // size is the capacity the call is told, not the real 512 bytes, so a test can claim a
        // tiny buffer without risk of overrun. It must stay at 512 or below.
        int r = gIni.getProfileString(section, key, def, out, size, INI);
        if (result) *result = r;
        return out;
    }
    int set(const char* section, const char* key, const char* value) {
        // Starting from -1 tells a flag the call never set from its two real answers, 0 for
        // nothing to write and 1 for a write.
        int writeNeeded = -1;
        gIni.writeProfileString(writeNeeded, section, key, value, INI);
        return writeNeeded;
    }
};

// ---------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------

struct SReadCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    // Null marks the one case whose expected value is built in the loop, the value cut at the end
    // of a piece.
    const char* expected;
};

// "DEF" as the expected value means the key was not found. The search starts below the first exact
// header and does not stop at later headers, so a key of another section further down can answer.
TEST_F(IniFileTest, ReadTable) {
    // The 4 characters of "pad=" and 250 letters fill the first piece, so "key=9" starts the
    // second piece and is matched as if it began a line.
    const std::string longPad = "pad=" + std::string(250, 'a');   // exactly one 254-char piece
    const SReadCase cases[] = {
        {"key in its section", "[G]\nx=1\nkey=42\n", "G", "key", "42"},
        {"first match counts", "[G]\nkey=1\nkey=2\n", "G", "key", "1"},
        {"key above its header is not seen", "key=5\n[G]\nx=1\n", "G", "key", "DEF"},
        {"search runs past later headers", "[G]\nx=1\n[H]\nkey=7\n", "G", "key", "7"},
        {"header compares exactly", "[g]\nkey=1\n", "G", "key", "DEF"},
        {"header with a blank is no header", "[G] \nkey=1\n", "G", "key", "DEF"},
        {"header without line end at the end", "[G]", "G", "key", "DEF"},
        {"key compares exactly", "[G]\nKey=1\n", "G", "key", "DEF"},
        {"blank before = is part of the key", "[G]\nkey =1\n", "G", "key", "DEF"},
        {"value keeps later =", "[G]\nkey=a=b\n", "G", "key", "a=b"},
        {"empty value", "[G]\nkey=\n", "G", "key", ""},
        {"last line without line end", "[G]\ngamePIXX=800", "G", "gamePIXX", "800"},
        {"line without = is no setting", "[G]\nkey\nkey=3\n", "G", "key", "3"},
        {"CRLF file", "[G]\r\nkey=42\r\nz=1\r\n", "G", "key", "42"},
        {"lone CR stays in the value", "[G]\nkey=4\r2\n", "G", "key", "4\r2"},
        {"missing section", "[H]\nkey=1\n", "G", "key", "DEF"},
        {"empty file", "", "G", "key", "DEF"},
        {"long line read in pieces", "[G]\n" + longPad + "key=9\n", "G", "key", "9"},
        {"value cut at the piece end", "[G]\nkey=" + std::string(300, 'v') + "\n", "G", "key",
         nullptr},
    };
    for (const SReadCase& c : cases) {
        writeText(c.file);
        int result = -1;
        std::string value = get(c.section, c.key, "DEF", 400, &result);
        // The result is 1 for a found value and for the default alike; it reports that something
        // was stored, not that the key exists.
        EXPECT_EQ(result, 1) << c.name;
        if (c.expected) EXPECT_EQ(value, c.expected) << c.name;
        else EXPECT_EQ(value, std::string(250, 'v')) << c.name;   // 254 - "key="
    }
}

TEST_F(IniFileTest, ValueOrDefaultThatDoesNotFitLeavesOutUntouched) {
    writeText("[G]\nkey=12345\n");
    int result = -1;
    // "12345" needs 6 bytes with its terminator: size 5 stores nothing and returns 0, size 6
    // succeeds. The default follows the same rule, so "1234" fails with size 4. Nothing is
    // truncated to fit.
    EXPECT_EQ(get("G", "key", "DEF", 5, &result), "UNTOUCHED");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(get("G", "key", "DEF", 6, &result), "12345");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(get("G", "nokey", "1234", 4, &result), "UNTOUCHED");
    EXPECT_EQ(result, 0);
}

TEST_F(IniFileTest, FindLineNumberGivesThePieceIndex) {
    writeText("[G]\nkey=1\nx=2\n");
    int writeNeeded = -1;
    // The index counts from 0 at the top of the file, so the header is 0 and "key=1" is 1. The
    // last argument is the wanted value: an equal one sets the flag to 0, a different one to 1.
    EXPECT_EQ(gIni.FindLineNumberOfVariable(writeNeeded, "G", "key", INI, "1"), 1);
    EXPECT_EQ(writeNeeded, 0);
    EXPECT_EQ(gIni.FindLineNumberOfVariable(writeNeeded, "G", "key", INI, "2"), 1);
    EXPECT_EQ(writeNeeded, 1);
    // A missing key gives -1 with the flag at 1, since the key has yet to be inserted.
    EXPECT_EQ(gIni.FindLineNumberOfVariable(writeNeeded, "G", "nokey", INI, "2"), -1);
    EXPECT_EQ(writeNeeded, 1);
    EXPECT_EQ(gIni.FindLineNumberOfVariable(writeNeeded, "H", "key", INI, "1"), -1);
}

// ---------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------

struct SWriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

// Every case changes the file, so each expects the flag 1. An existing key keeps its place, a
// missing one goes directly under its header, and a missing section is appended. The copy ends its
// lines with LF, and a long line that was read in several pieces is replaced whole, leaving no
// tail behind.
TEST_F(IniFileTest, WriteTable) {
    const SWriteCase cases[] = {
        {"second line replaced in place", "[G]\nkey=1\nx=2\n", "G", "key", "5",
         "[G]\nkey=5\nx=2\n"},
        {"key in a later section replaced there", "[G]\na=1\n[H]\nkey=1\n", "G", "key", "2",
         "[G]\na=1\n[H]\nkey=2\n"},
        {"missing key inserted under the header", "[G]\na=1\n[H]\nb=2\n", "H", "key", "3",
         "[G]\na=1\n[H]\nkey=3\nb=2\n"},
        {"missing section appended", "[G]\na=1\n", "C", "key", "4", "[G]\na=1\n[C]\nkey=4\n"},
        {"empty file", "", "C", "key", "4", "[C]\nkey=4\n"},
        {"unfinished last line finished before appending", "[G]\na=1", "C", "key", "4",
         "[G]\na=1\n[C]\nkey=4\n"},
        {"unfinished last line replaced", "[G]\ngamePIXX=800", "G", "gamePIXX", "640",
         "[G]\ngamePIXX=640\n"},
        {"every header of the section gets the key", "[G]\n[G]\n", "G", "key", "1",
         "[G]\nkey=1\n[G]\nkey=1\n"},
        {"CRLF lines copied with LF", "[G]\r\nkey=1\r\nx=2\r\n", "G", "key", "5",
         "[G]\nkey=5\nx=2\n"},
        {"long line replaced whole", "[G]\nkey=" + std::string(300, 'v') + "\nx=1\n", "G", "key",
         "1", "[G]\nkey=1\nx=1\n"},
    };
    for (const SWriteCase& c : cases) {
        writeText(c.before);
        EXPECT_EQ(set(c.section, c.key, c.value), 1) << c.name;
        EXPECT_EQ(readText(), c.after) << c.name;
        // A successful save leaves no temporary file, because it was renamed over the settings
        // file.
        EXPECT_FALSE(exists(TEMP)) << c.name;
    }
}

// An equal value must not cause a rewrite, even where a rewrite would change the bytes: the CRLF
// ends and the unfinished last line stay as they were.
TEST_F(IniFileTest, UnchangedValueLeavesTheFileAlone) {
    for (const char* text : {"[G]\nkey=7\n", "[G]\r\nkey=7\r\n", "[G]\nkey=7"}) {
        writeText(text);
        ino_t before = inodeOf(INI);
        // A directory in the temporary file's place: any attempt to write would stop.
        std::filesystem::create_directories(host(TEMP));
        EXPECT_EQ(set("G", "key", "7"), 0) << text;
        EXPECT_EQ(readText(), text);
        EXPECT_EQ(inodeOf(INI), before);
        // The directory is empty, so remove can delete it, and the next round starts with the name
        // free.
        std::filesystem::remove(host(TEMP));
    }
}

// The first call appends the section; each later key is inserted right under the header, above the
// earlier ones. Code that saves several new keys must call in reverse to get them in reading
// order.
TEST_F(IniFileTest, MissingSectionKeysLandInReverseOrder) {
    writeText("[G]\na=1\n");
    set("C", "first", "1");
    set("C", "second", "2");
    set("C", "third", "3");
    EXPECT_EQ(readText(), "[G]\na=1\n[C]\nthird=3\nsecond=2\nfirst=1\n");
}

TEST_F(IniFileTest, RewriteReplacesTheFileAtomically) {
    writeText("[G]\nkey=1\n");
    // The temporary file exists while the old one still does, so the two cannot share an inode
    // number. A file rewritten in place would keep its number.
    ino_t before = inodeOf(INI);
    set("G", "key", "2");
    EXPECT_NE(inodeOf(INI), before);   // a new file took the old one's name
    EXPECT_EQ(readText(), "[G]\nkey=2\n");
}

using IniFileDeathTest = IniFileTest;

// No file is written first, so the folder is missing too. A write stops with the search's message,
// because it looks for the key before it opens any output.
TEST_F(IniFileDeathTest, MissingFileStops) {
    char out[16];
    EXPECT_EXIT(gIni.getProfileString("G", "k", "", out, sizeof out, INI),
                testing::ExitedWithCode(1), "cIni::getProfileString: Unable to open input");
    int flag = 0;
    EXPECT_EXIT(gIni.FindLineNumberOfVariable(flag, "G", "k", INI, "1"),
                testing::ExitedWithCode(1),
                "cIni::FindLineNumberOfVariable: Unable to open input");
    EXPECT_EXIT(gIni.writeProfileString(flag, "G", "k", "1", INI), testing::ExitedWithCode(1),
                "cIni::FindLineNumberOfVariable: Unable to open input");
}

TEST_F(IniFileDeathTest, TemporaryFileThatCannotBeOpenedStopsAndKeepsTheOldFile) {
    writeText("[G]\nkey=1\n");
    // A directory cannot be opened for writing, so the save fails at its first step on the
    // temporary file, before the settings file is touched.
    std::filesystem::create_directories(host(TEMP));
    int flag = 0;
    EXPECT_EXIT(gIni.writeProfileString(flag, "G", "key", "2", INI), testing::ExitedWithCode(1),
                "cIni::writeProfileString: Unable to open output");
    EXPECT_EQ(readText(), "[G]\nkey=1\n");
}

TEST_F(IniFileDeathTest, SaveInterruptedBeforeTheRenameKeepsTheOldFile) {
    // Every write to the temporary file fails (the device is full): the save stops before the
    // rename and the old file stays whole.
    std::string original = "[G]\nkey=1\n" + std::string(5000, '#') + "\n";
    writeText(original);
    // (Death-test children run the test body again, so the set-up must be repeatable.)
    std::error_code error;
    std::filesystem::remove(host(TEMP), error);
    // Opening the device succeeds but each write to it fails for lack of space, so this reaches a
    // later failure than the directory does. The stop carries the same message as a failed open.
    std::filesystem::create_symlink("/dev/full", host(TEMP));
    int flag = 0;
    EXPECT_EXIT(gIni.writeProfileString(flag, "G", "key", "2", INI), testing::ExitedWithCode(1),
                "cIni::writeProfileString: Unable to open output");
    EXPECT_EQ(readText(), original);
}

// ---------------------------------------------------------------------------------------------
// CIniFile and the typed accessors
// ---------------------------------------------------------------------------------------------

TEST_F(IniFileTest, AccessorUsesTheBufferAsDefault) {
    writeText("[S]\nname=abc\n");
    CIniFile ini(INI, "S");
    char buffer[8] = "dflt";
    // The buffer is passed as its own default, so a caller fills it with the fallback first and
    // finds it unchanged when the key is missing.
    ini.getString("missing", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "dflt");
    ini.getString("name", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "abc");
    writeText("[S]\nname=toolongvalue\n");
    ini.getString("name", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "abc");   // does not fit: treated as absent
    ini.setString("name", "xyz");
    EXPECT_EQ(readText(), "[S]\nname=xyz\n");
}

TEST_F(IniFileTest, TypedAccessors) {
    writeText("[N]\ni=-17\nbad=abc\nf=0.25\nbig=99999999999\nlead=  12x\n");
    CIniFile ini(INI, "N");
    int value = 5;
    // Despite its name, the accessor accepts negative numbers. Text with no number and a number
    // too large for int leave the variable alone, while "  12x" gives 12: leading blanks are
    // skipped and reading stops at the letter.
    iniGetUnsigned(ini, "i", value);
    EXPECT_EQ(value, -17);
    value = 5;
    iniGetUnsigned(ini, "bad", value);
    EXPECT_EQ(value, 5);
    iniGetUnsigned(ini, "big", value);
    EXPECT_EQ(value, 5);
    iniGetUnsigned(ini, "lead", value);
    EXPECT_EQ(value, 12);
    iniGetUnsigned(ini, "missing", value);
    EXPECT_EQ(value, 12);
    float f = 3.0f;
    iniGetFloat(ini, "f", f);
    EXPECT_FLOAT_EQ(f, 0.25f);
    iniGetFloat(ini, "bad", f);
    EXPECT_FLOAT_EQ(f, 0.25f);
    iniSetFloat(ini, "f", 1.5f);
    // The key is new, so it lands directly under the header, ahead of the others. The value keeps
    // six significant digits, so 1234567 is stored as 1.23457e+06 and does not read back exactly.
    iniSetFloat(ini, "g", 1234567.0f);
    iniSetInt(ini, "i", 65536);
    EXPECT_EQ(readText(), "[N]\ng=1.23457e+06\ni=65536\nbad=abc\nf=1.5\nbig=99999999999\n"
                          "lead=  12x\n");
    EXPECT_EQ(iniReadInt("N", "i", 3, INI), 65536);
    EXPECT_EQ(iniReadInt("N", "missing", 3, INI), 3);
}

TEST_F(IniFileDeathTest, UnboundAccessorStops) {
    char buffer[8] = "";
    // Constructing with a null file or section is accepted; the stop comes at the first get or
    // set, with a message naming the method and the part that is absent.
    CIniFile noFile(nullptr, "S");
    CIniFile noSection(INI, nullptr);
    EXPECT_EXIT(noFile.getString("k", buffer, sizeof buffer), testing::ExitedWithCode(1),
                "CIniFile::getString - filename not write!");
    EXPECT_EXIT(noSection.getString("k", buffer, sizeof buffer), testing::ExitedWithCode(1),
                "CIniFile::getString - section not write!");
    EXPECT_EXIT(noFile.setString("k", "1"), testing::ExitedWithCode(1),
                "CIniFile::setString - filename not write!");
    EXPECT_EXIT(noSection.setString("k", "1"), testing::ExitedWithCode(1),
                "CIniFile::setString - section not write!");
}

} // namespace
