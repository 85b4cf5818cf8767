// skeleditsettings_test.cpp - the skeleton editor's settings file (read, written, refused in
// another version, values cut to their buffers) and its text helpers (lines with comments, quoted
// values, path pieces, the fatal end of file).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "skeletal/edithelpers.h"
#include "editors/skeletal/skeleditsettings.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_testutil.h"

namespace {

// Two groups of tests work on files written to an emptied program folder. The settings tests load
// and save skeledit.ini through three global path buffers and compare either the buffers or the
// file's whole text. Those buffers outlive a test, so the setup blanks them before each one. The
// text helper tests read a small file through one open handle, whose position carries over from
// call to call, so the order of their reads matters.
class SkeletonEditorSettings : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        setPaths("", "", "");
    }
    // Tests also use this to plant values that the file doesn't hold, so that a later check can
    // tell a buffer the load wrote from one it left alone.
    static void setPaths(const char* pos, const char* mot, const char* dir) {
        std::snprintf(lastPOSimported, SKELEDIT_PATH_SIZE, "%s", pos);
        std::snprintf(lastMOTimported, SKELEDIT_PATH_SIZE, "%s", mot);
        std::snprintf(lastTestSkeletonDir, SKELEDIT_PATH_SIZE, "%s", dir);
    }
    // The values go in exactly as given, quotes included, so a case can leave a quote out or add
    // text around it.
    static std::string settingsFile(const std::string& version, const std::string& pos,
                                    const std::string& mot, const std::string& dir) {
        return "// version\n" + version + "\n// lastPOSimported\n" + pos +
               "\n// lastMOTimported\n" + mot + "\n// lastTestSkeletonDir\n" + dir + "\n";
    }
};

TEST_F(SkeletonEditorSettings, WithoutTheFileThePathsStayEmptyAndASaveWritesEightLines) {
    loadSkeletonEditorSettings();
    EXPECT_STREQ(lastPOSimported, "");
    EXPECT_STREQ(lastTestSkeletonDir, "");
    setPaths("pos\\walk.pos", "", "c:\\skel");
    saveSkeletonEditorSettings();
    // Empty paths are still written, as a pair of quotes, and backslashes go out single, without
    // escaping.
    EXPECT_EQ(testhome::readFile("skeledit.ini"),
              settingsFile("1", "\"pos\\walk.pos\"", "\"\"", "\"c:\\skel\""));
    // Changing all three buffers first proves that the reload fills them. The "x" must give way to
    // the stored empty value.
    setPaths("", "x", "");
    loadSkeletonEditorSettings();
    EXPECT_STREQ(lastPOSimported, "pos\\walk.pos");
    EXPECT_STREQ(lastMOTimported, "");
    EXPECT_STREQ(lastTestSkeletonDir, "c:\\skel");
}

TEST_F(SkeletonEditorSettings, ValueLinesWithoutQuotesOrClosingQuote) {
    // Each value belongs to its own line: a malformed one must not shift the values after it.
    // Where the file ends early, the remaining paths become empty instead of keeping "old".
    const struct {
        const char* name;
        std::string file;
        const char *pos, *mot, *dir;
    } cases[] = {
        {"no quote: empty, the next still read", settingsFile("1", "plain", "\"m\"", "\"d\""), "",
         "m", "d"},
        {"no closing quote: the rest of the line",
         settingsFile("1", "\"open end", "\"m\"", "\"d\""), "open end", "m", "d"},
        {"text after the closing quote skipped", settingsFile("1", "x\"a\" tail", "\"m\"", "\"d\""),
         "a", "m", "d"},
        {"CRLF lines", "// version\r\n1\r\n// p\r\n\"a\"\r\n// m\r\n\"b\r\n// d\r\n\"c\"\r\n", "a",
         "b", "c"},
        {"the file ends early", "// version\n1\n// p\n\"a\"\n", "a", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setPaths("old", "old", "old");
        testhome::writeFile("skeledit.ini", c.file);
        loadSkeletonEditorSettings();
        EXPECT_STREQ(lastPOSimported, c.pos);
        EXPECT_STREQ(lastMOTimported, c.mot);
        EXPECT_STREQ(lastTestSkeletonDir, c.dir);
    }
}

TEST_F(SkeletonEditorSettings, AValueLongerThanItsBufferIsCut) {
    // The length has to exceed SKELEDIT_PATH_SIZE for a cut to happen; one byte of the buffer goes
    // to the terminator. The next value still reading as "m" shows that the excess was consumed
    // with its line.
    const std::string longPath(400, 'p');
    testhome::writeFile("skeledit.ini",
                        settingsFile("1", "\"" + longPath + "\"", "\"m\"", "\"d\""));
    loadSkeletonEditorSettings();
    EXPECT_EQ(std::string(lastPOSimported), longPath.substr(0, SKELEDIT_PATH_SIZE - 1));
    EXPECT_STREQ(lastMOTimported, "m");
}

TEST_F(SkeletonEditorSettings, AnotherVersionIsDeletedWithABoxNamingTheFile) {
    testhome::writeFile("skeledit.ini", settingsFile("2", "\"a\"", "\"b\"", "\"c\""));
    // "kept" differs from the file's "a", so its survival shows that a refused file changes no
    // path.
    setPaths("kept", "", "");
    // The key is queued before the load because the message box comes up during that call.
    script({{5, "key 28"}});
    loadSkeletonEditorSettings();
    EXPECT_STREQ(gEdToolsState.messages[eEdMessage], "Deleting old skeledit.ini file.");
    EXPECT_FALSE(testhome::exists("skeledit.ini"));
    EXPECT_STREQ(lastPOSimported, "kept");
}

// ---------------------------------------------------------------------------------------------
// Text helpers
// ---------------------------------------------------------------------------------------------

class SkeletonEditorText : public testing::Test {
protected:
    void SetUp() override { testhome::startWithEmptyProgramFolder(); }
    // The text as an open file, read from the start.
    static std::FILE* textFile(const std::string& text) {
        // Every call rewrites the same text.txt, so a test finishes with one handle before asking
        // for another. The caller closes it.
        testhome::writeFile("text.txt", text);
        return DEBUG_FOPEN("text.txt", "rt");
    }
};

TEST_F(SkeletonEditorText, ReadNextLinePassesCommentsAndBlankLinesAndKeepsTrailingBlanks) {
    std::FILE* file = textFile("   \t // only a comment\n\nword //c\r\n  second\nthird");
    ASSERT_NE(file, nullptr);
    char line[64];
    ASSERT_EQ(readNextLine(line, sizeof line, file, 0), 1);
    EXPECT_STREQ(line, "word ");
    ASSERT_EQ(readNextLine(line, sizeof line, file, 0), 1);
    EXPECT_STREQ(line, "second");
    // Four bytes hold three characters and the terminator. The rest of "third" is dropped with its
    // line: the next read reports the end, not "ird".
    char small[4];
    ASSERT_EQ(readNextLine(small, sizeof small, file, 0), 1);
    EXPECT_STREQ(small, "thi"); // cut to the buffer
    EXPECT_EQ(readNextLine(line, sizeof line, file, 0), 0);
    DEBUG_FCLOSE(file);
}

TEST_F(SkeletonEditorText, ReadNextLineAtTheEndWithMustExistIsFatal) {
    // The fatal stop ends the process, so it runs in a forked child. If the read returned
    // normally, the child would exit with 0 and the check for 1 would fail.
    const testhome::SChildRun run = testhome::runForked([] {
        std::FILE* file = textFile("// nothing but a comment\n   \n");
        char line[64];
        readNextLine(line, sizeof line, file, 1);
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, testing::HasSubstr("Unexpected end of file!"));
}

TEST_F(SkeletonEditorText, ReadQuotedStringReturnsTheLastCharacterRead) {
    std::FILE* file = textFile("a \"one\" rest\nno quote\n\"cut here\n\"long value\"\n\"eof");
    ASSERT_NE(file, nullptr);
    char value[64];
    // The newline returned shows that the text after the closing quote was consumed too, which
    // leaves the next call at the start of the following line.
    EXPECT_EQ(readQuotedString(file, value, sizeof value), '\n');
    EXPECT_STREQ(value, "one");
    EXPECT_EQ(readQuotedString(file, value, sizeof value), '\n');
    EXPECT_STREQ(value, "");
    EXPECT_EQ(readQuotedString(file, value, sizeof value), '\n');
    EXPECT_STREQ(value, "cut here");
    // Room for "long" and the terminator; " value" is discarded, not left for the next call.
    char small[5];
    EXPECT_EQ(readQuotedString(file, small, sizeof small), '\n');
    EXPECT_STREQ(small, "long");
    // EOF does not mean that nothing was read: an unclosed value on the last line is still
    // delivered. Only the next call, with nothing left, empties the buffer.
    EXPECT_EQ(readQuotedString(file, value, sizeof value), EOF);
    EXPECT_STREQ(value, "eof");
    EXPECT_EQ(readQuotedString(file, value, sizeof value), EOF);
    EXPECT_STREQ(value, "");
    DEBUG_FCLOSE(file);
}

TEST_F(SkeletonEditorText, LinesBlanksAndPathPieces) {
    std::FILE* file = textFile("one\ntwo\nthree\n");
    skipLines(file, 2);
    char line[16];
    ASSERT_EQ(readNextLine(line, sizeof line, file, 0), 1);
    EXPECT_STREQ(line, "three");
    skipLines(file, 5); // at the end: nothing more
    EXPECT_EQ(readNextLine(line, sizeof line, file, 0), 0);
    DEBUG_FCLOSE(file);

    // An array, not a literal, because the text is trimmed in place. Only the ends are trimmed:
    // the two blanks inside stay.
    char text[] = " \t\r\n word  two \v\f\n";
    trimBlanks(text);
    EXPECT_STREQ(text, "word  two");
    EXPECT_STREQ(skipBlanks("\t\n  x y"), "x y");

    // The reference's directory is put in front only of a bare file name. A name with a backslash
    // or a drive colon stays as it is, and a reference without a directory adds nothing.
    const struct {
        const char *reference, *name, *inherited;
    } inherit[] = {{"c:\\pos\\walk.pos", "run.pos", "c:\\pos\\run.pos"},
                   {"c:\\pos\\walk.pos", "mot\\run.mot", "mot\\run.mot"},
                   {"c:\\pos\\walk.pos", "d:run.pos", "d:run.pos"},
                   {"walk.pos", "run.pos", "run.pos"}};
    for (const auto& c : inherit) {
        char name[MAX_PATH_SIZE];
        std::snprintf(name, sizeof name, "%s", c.name);
        inheritDirectory(c.reference, name);
        EXPECT_STREQ(name, c.inherited) << c.reference << " " << c.name;
    }
    // The dot is supplied when the extension lacks one. Any existing extension wins, but a dot in
    // a directory name doesn't count, so "dir.x\model" still gets ".s3d".
    const struct {
        const char *path, *extension, *result;
    } extensions[] = {{"model", "s3d", "model.s3d"},
                      {"model", ".s3d", "model.s3d"},
                      {"model.txt", "s3d", "model.txt"},
                      {"dir.x\\model", "s3d", "dir.x\\model.s3d"}};
    for (const auto& c : extensions) {
        // The path grows in place, so it is copied into a full-size buffer first.
        char path[MAX_PATH_SIZE];
        std::snprintf(path, sizeof path, "%s", c.path);
        addDefaultExtension(path, c.extension);
        EXPECT_STREQ(path, c.result) << c.path;
    }
}

} // namespace
