// fileio_path_test.cpp - path strings (join, split, make, normalise, extension change) and the
// containment checks for names that come from content.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/fileio.h"

namespace {

// Runs tables of paths through the string-only path functions and compares the resulting text,
// without opening a file. The functions write into caller buffers of MAX_PATH_SIZE characters,
// while splitPathParts and makePathString return strings and so have no such limit. The last two
// tests cover names that come from content: isPlainName and staysInsideFolder classify a name, and
// contentPath joins folder and name only when the name is plain and the result fits.
TEST(JoinPath, JoinsWithABackslashOrTakesTheBareName) {
    struct { const char* folder; const char* name; const char* joined; } cases[] = {
        {"art", "door.raw", "art\\door.raw"},
        {"", "door.raw", "door.raw"},
        {nullptr, "door.raw", "door.raw"},
        {"data\\sub", "x.dat", "data\\sub\\x.dat"},
    };
    for (const auto& c : cases) {
        char out[MAX_PATH_SIZE];
        joinPath(out, c.folder, c.name);
        EXPECT_STREQ(out, c.joined) << (c.folder ? c.folder : "(null)");
    }
}

// An overlong result is cut, not refused: "art\" takes 4 characters, so 251 of the 300 letters
// remain and the terminator takes the 256th byte. Callers that must not reach a wrong file need
// contentPath, which refuses instead.
TEST(JoinPath, TruncatesTo255Characters) {
    std::string longName(300, 'a');
    char out[MAX_PATH_SIZE];
    joinPath(out, "art", longName.c_str());
    EXPECT_EQ(std::strlen(out), 255u);
    EXPECT_EQ(std::string(out, 4), "art\\");
}

// The parts keep their punctuation, so putting them end to end gives the path back: the colon
// stays with the drive, the last separator with the folder and the dot with the extension. Only a
// dot after the last separator starts an extension, which is why "a.b\c" has none, and of several
// dots the last one counts.
TEST(SplitPath, SplitsIntoDriveFolderNameAndExtension) {
    struct { const char* path; const char* drive; const char* folder; const char* name;
             const char* extension; } cases[] = {
        {"C:\\data\\art\\door.raw", "C:", "\\data\\art\\", "door", ".raw"},
        {"art\\door.raw", "", "art\\", "door", ".raw"},
        {"door", "", "", "door", ""},
        {"a.b\\c", "", "a.b\\", "c", ""},
        {"x.tar.gz", "", "", "x.tar", ".gz"},
        {"models/sub/", "", "models/sub/", "", ""},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        char drive[MAX_PATH_SIZE], folder[MAX_PATH_SIZE], name[MAX_PATH_SIZE],
            extension[MAX_PATH_SIZE];
        splitPath(c.path, drive, folder, name, extension);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(extension, c.extension) << c.path;
    }
    splitPath("C:\\x.y", nullptr, nullptr, nullptr, nullptr);   // every output may be null
}

// A colon, separator or dot is added only where it is missing, so "data\" and ".raw" are not
// doubled. No backslash is put between drive and folder: "C" with "data\" gives "C:data\", which
// stays relative to the drive.
TEST(MakePath, AddsTheMissingSeparators) {
    char out[MAX_PATH_SIZE];
    makePath(out, "C:", "\\data", "door", "raw");
    EXPECT_STREQ(out, "C:\\data\\door.raw");
    makePath(out, "C", "data\\", "door", ".raw");
    EXPECT_STREQ(out, "C:data\\door.raw");
    makePath(out, nullptr, nullptr, "door", nullptr);
    EXPECT_STREQ(out, "door");
}

// The string forms carry paths longer than the 255 characters of the buffers whole.
TEST(PathParts, LongPathsStayWhole) {
    // The folder is 252 characters long, so the whole path has 2 + 252 + 8 = 262. The buffer form
    // further down keeps 255 of them and ends after the "d" of "door.raw".
    const std::string folder = "\\" + std::string(250, 'f') + "\\";
    const std::string path = "C:" + folder + "door.raw";
    const SPathParts parts = splitPathParts(path.c_str());
    EXPECT_EQ(parts.drive, "C:");
    EXPECT_EQ(parts.folder, folder);
    EXPECT_EQ(parts.name, "door");
    EXPECT_EQ(parts.extension, ".raw");
    EXPECT_EQ(makePathString("C", parts.folder.c_str(), "door", "raw"), path);
    char cut[MAX_PATH_SIZE];
    makePath(cut, "C", parts.folder.c_str(), "door", "raw");
    EXPECT_EQ(std::string(cut), path.substr(0, 255));
}

// The last component counts as a folder here, where splitPath would call it a name. An empty path
// stays empty, since adding a backslash would turn it into the root.
TEST(NormalizePath, SplitsTheDriveAndEndsTheFolderWithABackslash) {
    struct { const char* path; const char* drive; const char* folder; } cases[] = {
        {"C:\\data\\art", "C:", "\\data\\art\\"},
        {"C:\\data\\art\\", "C:", "\\data\\art\\"},
        {"art", "", "art\\"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        char drive[MAX_PATH_SIZE], folder[MAX_PATH_SIZE];
        normalizePath(c.path, drive, folder);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(folder, c.folder) << c.path;
    }
}

TEST(ChangeExtension, ReplacesOrRemovesTheLastExtension) {
    struct { const char* path; const char* extension; const char* result; } cases[] = {
        {"art\\door.raw", ".act", "art\\door.act"},
        {"art\\door.raw", "opa", "art\\door.opa"},
        {"art\\door", ".act", "art\\door.act"},
        {"C:\\a.b\\door.raw", nullptr, "C:\\a.b\\door"},
        {"x.tar.gz", "", "x.tar"},
    };
    for (const auto& c : cases) {
        char path[MAX_PATH_SIZE];
        // changeExtension edits its argument in place, so the constant text is first copied to a
        // buffer with room for a longer extension.
        std::strcpy(path, c.path);
        changeExtension(path, c.extension);
        EXPECT_STREQ(path, c.result) << c.path;
    }
    char path[MAX_PATH_SIZE] = "sound\\boom.wav";
    removeExtension(path);
    EXPECT_STREQ(path, "sound\\boom");
}

// A plain name is a single component, while staying inside only demands that the path does not
// climb above its start. In "sub\..\..\x" the depth goes 1, 0, -1, so it fails. Drives, leading
// separators, empty and null names fail both checks, and "..." passes as an ordinary name.
TEST(ContentNames, OnlyPlainNamesPass) {
    struct { const char* name; bool plain; bool inside; } cases[] = {
        {"door.raw", true, true},
        {"Camera 1", true, true},
        {"...", true, true},
        {"sub\\door.raw", false, true},
        {"sub/door.raw", false, true},
        {"..", false, false},
        {".", false, true},
        {"..\\system\\grimholt.ini", false, false},
        {"sub\\..\\..\\x", false, false},
        {"C:door.raw", false, false},
        {"C:\\windows\\x", false, false},
        {"\\etc\\passwd", false, false},
        {"/etc/passwd", false, false},
        {"", false, false},
        {nullptr, false, false},
    };
    for (const auto& c : cases) {
        // Streaming a null char pointer is undefined, so the failure message needs a substitute.
        const char* shown = c.name ? c.name : "(null)";
        EXPECT_EQ(isPlainName(c.name), c.plain) << shown;
        EXPECT_EQ(staysInsideFolder(c.name), c.inside) << shown;
    }
    EXPECT_FALSE(isPlainName(std::string(300, 'a').c_str()));
}

TEST(ContentNames, ContentPathJoinsOnlyPlainNames) {
    char out[MAX_PATH_SIZE];
    EXPECT_TRUE(contentPath(out, "world", "castle.set"));
    EXPECT_STREQ(out, "world\\castle.set");
    EXPECT_FALSE(contentPath(out, "world", "..\\pod.ini"));
    EXPECT_STREQ(out, "");
    // The name is plain by itself, but 200 + 1 + 100 = 301 characters exceed the buffer, and the
    // join is refused instead of cut.
    EXPECT_FALSE(contentPath(out, std::string(200, 'f').c_str(), std::string(100, 'n').c_str()));
}

} // namespace
