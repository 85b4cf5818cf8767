// textlines_test.cpp - the checked line reader: a stream opened in binary mode reads as the
// text-mode stream of the same file, and the quick path of the lines of reals gives what the
// checked readers give.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/readstop.h"
#include "scene/models/textlines.h"
#include "tests/support/testhome.h"

namespace {

[[noreturn]] void stopText(const char* path) { READ_STOP("refused %s", path); }

// Every line of data\t.txt as a CSceneText of a stream opened in mode reads it, each after the
// bytes left before it.
std::vector<std::string> linesOf(const char* mode, bool joinCrLf) {
    const CReadFile opened(openInDir("data", "t.txt", mode));
    std::FILE* file = opened.get();
    EXPECT_NE(file, nullptr);
    if (!file) return {};
    const CBinaryTextStream mark(std::strchr(mode, 'b') ? file : nullptr);
    CSceneText text(file, "data\\t.txt", stopText, joinCrLf);
    std::vector<std::string> lines;
    for (;;) {
        std::string entry = std::to_string(text.bytesLeft()) + ":";
        if (!text.nextLine()) break;
        size_t length = 0;
        const char* line = text.line(length);
        lines.push_back(entry + std::string(line, length));
    }
    return lines;
}

// The line read by the checked readers (ints integers, then reals reals) and by peekReals: true
// when peekReals took it; either way, what it gives equals what the readers give, and a line they
// refuse is never taken. after: more of the file after the line "next" that follows the line.
bool peekAgrees(const std::string& line, int ints, int reals, const std::string& after = "") {
    testhome::writeFile("data/t.txt", line + "\nnext\n" + after);
    const CReadFile opened(openInDir("data", "t.txt", "rb"));
    std::FILE* file = opened.get();
    EXPECT_NE(file, nullptr);
    if (!file) return false;
    int32_t checkedInts[8] = {}, quickInts[8] = {};
    float checkedReals[8] = {}, quickReals[8] = {};
    std::string report;
    const bool readable = tryReading(
        [&] {
            CSceneText text(file, "data\\t.txt", stopText);
            text.valueLine("values");
            for (int i = 0; i < ints + reals; ++i) {
                if (i > 0) text.comma();
                if (i < ints)
                    checkedInts[i] = text.number();
                else
                    checkedReals[i - ints] = text.finiteFloat();
            }
            text.endOfLine();
        },
        &report);
    std::rewind(file);
    CSceneText text(file, "data\\t.txt", stopText);
    const bool quick = text.peekReals(quickInts, ints, quickReals, reals);
    if (!quick) return false;
    EXPECT_TRUE(readable) << line << ": " << report;
    EXPECT_EQ(std::memcmp(checkedInts, quickInts, sizeof quickInts), 0) << line;
    EXPECT_EQ(std::memcmp(checkedReals, quickReals, sizeof quickReals), 0) << line;
    text.takeLine("values");
    EXPECT_EQ(text.lineNumber(), 1);
    EXPECT_TRUE(text.nextLine());
    size_t length = 0;
    const char* next = text.line(length);
    EXPECT_EQ(std::string(next, length), "next") << line;
    return true;
}

class SceneText : public testing::Test {
protected:
    void SetUp() override { testhome::startWithEmptyProgramFolder(); }
};

} // namespace

TEST_F(SceneText, ABinaryStreamReadsAsTheTextModeStream) {
    const char* const files[] = {
        "a\r\nb\r\r\nc\rd\n\r", "",      "\r",          "\r\n", "x\r\n\r\n",
        "1,2\r\r\r\n3\n",       "end\r", "\r\r\n\r\n\n"};
    for (const char* content : files) {
        testhome::writeFile("data/t.txt", content);
        for (const bool join : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "join " << join << ", " << testing::PrintToString(content));
            EXPECT_EQ(linesOf("rb", join), linesOf("rt", join));
        }
    }
}

namespace {

// A line of the quick path's tables.
struct SRealLine {
    const char* line;
    int ints, reals;
    bool quick; // whether the quick path takes it
};

} // namespace

TEST_F(SceneText, QuickRealLinesGiveWhatTheCheckedReadersGive) {
    using SCase = SRealLine;
    const SCase cases[] = {
        {"0.707107,0.51,-0.25,0.012", 0, 4, true},
        {"3, 0.5, 1,2,3", 1, 4, true},
        {" \t7 ,\t-0.125 , 1e3,+2,-0 \t", 1, 4, true},
        {"1,2,3\r", 0, 3, true},
        {"-2147483648,0.1,1e-7", 1, 2, true},
        {"123456789.123456789,16777217,3.4028234e38", 0, 3, true},
        {"1,2", 0, 3, false},
        {"1,2,3,4", 0, 3, false},
        {"1,,3", 0, 3, false},
        {"1,2,3 x", 0, 3, false},
        {"1,nan,3", 0, 3, false},
        {"1,inf,3", 0, 3, false},
        {"1,1e39,3", 0, 3, false},
        {"1,3.4028235e38,3", 0, 3, false},
        {"1,1e400,3", 0, 3, false},
        {"2147483648,1", 1, 1, false},
        {"1.5,1", 1, 1, false},
        {"+-1,2,3", 0, 3, false},
        {".5,2.,3", 0, 3, true},
        {"", 0, 1, false},
    };
    for (const SCase& c : cases) EXPECT_EQ(peekAgrees(c.line, c.ints, c.reals), c.quick) << c.line;
}

// With more of the file after it, a line of up to 64 bytes is split at its commas at once: every
// line of the table and random lines of values between blanks, commas and CRs, some too long for
// it, give what the checked readers give.
TEST_F(SceneText, QuickRealLinesWithTheFileGoingOnGiveWhatTheCheckedReadersGive) {
    const std::string after(100, '/');
    const SRealLine cases[] = {
        {"0.707107,0.51,-0.25,0.012", 0, 4, true},
        {"3, 0.5, 1,2,3", 1, 4, true},
        {" \t7 ,\t-0.125 , 1e3,+2,-0 \t", 1, 4, true},
        {"1,2,3\r", 0, 3, true},
        {"1,2,3\r\r", 0, 3, true},
        {"1,2\r,3", 0, 3, false},
        {"-2147483648,0.1,1e-7", 1, 2, true},
        {"2147483647,+0.5", 1, 1, true},
        {"+-1,2", 1, 1, false},
        {"+,2", 1, 1, false},
        {"1,+,2", 0, 3, false},
        {"1,2", 0, 3, false},
        {"1,2,3,4", 0, 3, false},
        {"1,,3", 0, 3, false},
        {",1,3", 0, 3, false},
        {"1,3,", 0, 3, false},
        {"1,2,3 x", 0, 3, false},
        {"1 2,3,4", 0, 3, false},
        {"1,nan,3", 0, 3, false},
        {"2147483648,1", 1, 1, false},
        {"1.5,1", 1, 1, false},
        {".5,2.,3", 0, 3, true},
        {"16777216,16777217,0.16777217", 0, 3, true},
        {"0.0000000001,123.4567891,0.00000001", 0, 3, true},
        {"1.000000000000000000000000000000000000000000000000000000000001,2,3", 0, 3, true},
        {"", 0, 1, false},
    };
    for (const SRealLine& c : cases)
        EXPECT_EQ(peekAgrees(c.line, c.ints, c.reals, after), c.quick) << c.line;
    std::mt19937 random(64);
    const char* const pieces[] = {"0", "7", "-", "+", ".", "5", "12", " ", "\t", "e", "\r", "9"};
    for (int i = 0; i < 300; ++i) {
        const int ints = int(random() % 3), reals = 1 + int(random() % 5);
        std::string line;
        for (int v = 0; v < ints + reals; ++v) {
            if (v > 0) line += random() % 20 ? "," : "";
            for (int k = 1 + int(random() % 8); k > 0; --k) line += pieces[random() % 12];
        }
        peekAgrees(line, ints, reals, after);
    }
}

// peekInts gives the same count and values whether the file goes on after the line (where a
// short line is split at its commas at once) or ends there (value by value), and a line it takes
// gives those values through the checked readers.
TEST_F(SceneText, QuickIntegerLinesGiveWhatTheCheckedReadersGive) {
    const auto peek = [](const std::string& line, const std::string& after, int32_t (&out)[10]) {
        testhome::writeFile("data/t.txt", line + "\n" + after);
        const CReadFile opened(openInDir("data", "t.txt", "rb"));
        CSceneText text(opened.get(), "data\\t.txt", stopText);
        std::memset(out, 0, sizeof out);
        const int count = text.peekInts(out, 10);
        if (count >= 0) {
            text.takeLine("values");
            EXPECT_EQ(text.nextLine(), !after.empty()) << line; // the line after, if any
        }
        return count;
    };
    std::vector<std::string> lines = {"0,1,256,512,2,256,0,3,0,512", "7", " -3 ,\t4 ", "1,2\r",
                                      "1,,2", "+1", "1234567890", "123456789,-123456789",
                                      "1,2,3,4,5,6,7,8,9,10,11", "-", "1 2", ",", "", "5,"};
    std::mt19937 random(10);
    const char* const pieces[] = {"0", "3", "-", "+", " ", "\t", ",", ",", "\r", "99999", "x"};
    for (int i = 0; i < 300; ++i) {
        std::string line;
        for (int k = 1 + int(random() % 16); k > 0; --k) line += pieces[random() % 11];
        lines.push_back(line);
    }
    for (const std::string& line : lines) {
        int32_t alone[10], going[10];
        const int count = peek(line, "", alone);
        ASSERT_EQ(peek(line, std::string(100, '/') + "\n", going), count) << line;
        if (count < 0) continue;
        EXPECT_EQ(std::memcmp(alone, going, sizeof alone), 0) << line;
        testhome::writeFile("data/t.txt", line + "\n");
        const CReadFile opened(openInDir("data", "t.txt", "rb"));
        CSceneText text(opened.get(), "data\\t.txt", stopText);
        text.valueLine("values");
        for (int k = 0; k < count; ++k) {
            if (k > 0) text.comma();
            EXPECT_EQ(text.number(), alone[k]) << line;
        }
        EXPECT_TRUE(text.lineIsBlank()) << line;
    }
}
