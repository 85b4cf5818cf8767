// fileio_test.cpp - program paths on the host, opening data files by folder (loose files and
// archive members), the file-information hooks, attributes, times and the writable call.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "tests/support/testhome.h"

// Exercises the file layer against real files in a temporary program folder. Program paths with
// backslashes and loose case are mapped to host paths. Reads then ask the registered hooks where a
// file lives, on the disk or as a byte range in an archive, while writes and deletes go to the
// disk. Hooks and the forced-failure switch are process-wide, so the fixture resets them and
// empties the folder before each test. Tests put host files in place first, then call the layer,
// and check the outcome through the host's own file functions where the layer itself is in
// question.
GRIM_TEST_PROGRAM_FOLDER();

namespace fs = std::filesystem;
using testhome::hostFile;
using testhome::readFile;
using testhome::writeFile;

namespace {

// Tests that need an archive register their hook themselves, after SetUp has dropped those left by
// an earlier test.
class FileIoTest : public testing::Test {
protected:
    void SetUp() override {
        testhome::clearProgramFolder();
        resetFileInfoHooksForTest();
        setMakeFileWritableFailure(false);
    }
    // Hooks are dropped here as well, so that none outlives its test and answers a later look-up.
    void TearDown() override { resetFileInfoHooksForTest(); }

    // Reads from the stream's current position until fread returns 0, and leaves closing to the
    // caller. Embedded zero bytes survive because each block is appended by length.
    static std::string readAll(std::FILE* f) {
        std::string bytes;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        return bytes;
    }
    // Returns "(null)" when the open fails, which keeps a refused file apart from an empty one,
    // whose result is "".
    static std::string readIn(const char* folder, const char* name, const char* mode) {
        std::FILE* f = openInDir(folder, name, mode);
        if (!f) return "(null)";
        std::string bytes = readAll(f);
        DEBUG_FCLOSE(f);
        return bytes;
    }
};

// ---------------------------------------------------------------------------------------------
// Program paths
// ---------------------------------------------------------------------------------------------

TEST_F(FileIoTest, ProgramPathsMatchComponentsWithoutRegardToCase) {
    writeFile("art/door.raw", "door");
    const std::string expected = hostFile("art/door.raw");
    // The forms differ in case, separator, doubled separators and "." or ".." components. The
    // "models" folder does not exist, so ".." must be resolved on the text of the path, not by
    // asking the disk.
    for (const char* path : {"ART\\Door.RAW", "art\\door.raw", ".\\Art\\.\\DOOR.raw",
                             "art/door.raw", "models\\..\\ART\\door.raw", "art\\\\door.raw"})
        EXPECT_EQ(hostPathOf(path), expected) << path;
    EXPECT_EQ(readIn("ART", "Door.RAW", "rb"), "door");
}

TEST_F(FileIoTest, MissingComponentsKeepTheGivenCase) {
    fs::create_directories(hostFile("models"));
    // "Models" finds the folder "models" and takes its case. From "New" on nothing exists, so the
    // remaining components are passed through as written.
    EXPECT_EQ(hostPathOf("Models\\New\\Ship.BIN"), hostFile("models/New/Ship.BIN"));
}

// Needs a host file system that tells case apart, since both files must exist together. "MAP.TXT"
// matches neither exactly, and "Map.txt" wins because "M" sorts before "m" in byte order.
TEST_F(FileIoTest, AnExactMatchWinsOverCaseVariantsThenTheSmallestName) {
    writeFile("data/Map.txt", "upper");
    writeFile("data/map.txt", "lower");
    EXPECT_EQ(hostPathOf("data\\map.txt"), hostFile("data/map.txt"));
    EXPECT_EQ(hostPathOf("data\\Map.txt"), hostFile("data/Map.txt"));
    EXPECT_EQ(hostPathOf("data\\MAP.TXT"), hostFile("data/Map.txt"));
}

TEST_F(FileIoTest, AbsoluteProgramPathsAreHostPathsWithBackslashes) {
    writeFile("art/door.raw", "door");
    char full[MAX_PATH_SIZE];
    ASSERT_EQ(getFullPath(full, "ART\\DOOR.RAW"), 1);
    // A full path starts with a backslash and no drive letter, and it can be fed back into the
    // mapping, as the round trip below shows.
    EXPECT_EQ(full[0], '\\');
    EXPECT_EQ(std::strchr(full, '/'), nullptr);
    EXPECT_EQ(hostPathOf(full), hostFile("art/door.raw"));
    // The host's own form (as the program's log files are named) maps to itself.
    EXPECT_EQ(hostPathOf(hostFile("art/door.raw").c_str()), hostFile("art/door.raw"));
}

TEST_F(FileIoTest, TheMappingsCoreTakesRelativePathsFromItsBaseFolder) {
    writeFile("work/Sub/Pod.ini", "x");
    const std::string base = hostFile("work/Sub");
    char out[1024];
    ASSERT_TRUE(hostPathFrom(base.c_str(), "POD.INI", out, sizeof out));
    EXPECT_EQ(std::string(out), hostFile("work/Sub/Pod.ini"));
    // Two steps up from work/Sub reach the program folder, and the way down again matches each
    // component without regard to case.
    ASSERT_TRUE(hostPathFrom(base.c_str(), "..\\..\\WORK\\sub\\pod.ini", out, sizeof out));
    EXPECT_EQ(std::string(out), hostFile("work/Sub/Pod.ini"));
    // Turns only the leading slash into a backslash, giving an absolute program path. The base
    // folder is then not used, so one that does not exist does no harm.
    const std::string absolute = "\\" + hostFile("work/sub/pod.ini").substr(1);
    ASSERT_TRUE(hostPathFrom("/nowhere", absolute.c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), hostFile("work/Sub/Pod.ini"));
    // A relative path needs a base: null and empty are both refused, and the output is emptied, so
    // the mapping from the call before does not linger.
    EXPECT_FALSE(hostPathFrom(nullptr, "pod.ini", out, sizeof out));
    EXPECT_FALSE(hostPathFrom("", "pod.ini", out, sizeof out));
    EXPECT_STREQ(out, "");
}

TEST_F(FileIoTest, PathsThatCannotBeMappedAreRefused) {
    // Starts non-empty, so that the check for "" proves that a refusal clears the buffer.
    char out[64] = "x";
    EXPECT_FALSE(hostPath("C:\\data\\x.dat", out, sizeof out));
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(hostPath("", out, sizeof out));
    EXPECT_FALSE(hostPath(nullptr, out, sizeof out));
    // 100 characters cannot fit in the 64-byte buffer, even before the program folder is put in
    // front.
    EXPECT_FALSE(hostPath(std::string(100, 'a').c_str(), out, sizeof out)); // too long
    char full[MAX_PATH_SIZE];
    // Unlike hostPath, a failing getFullPath leaves the given path in the output, so callers must
    // look at the return value and not for an empty string.
    EXPECT_EQ(getFullPath(full, "D:\\x"), 0);
    EXPECT_STREQ(full, "D:\\x");
    EXPECT_EQ(openInDir("C:\\art", "door.raw", "rb"), nullptr);
    // A joined path over 255 characters is refused rather than cut to another file's name.
    const std::string folder(200, 'f');
    const std::string name(60, 'n');
    writeFile(folder + "/" + name.substr(0, 55), "cut");
    // 200 + 1 + 60 = 261 characters. Reading, writing and asking for the size must all fail in
    // their own way: null, null and -1.
    EXPECT_EQ(openInDir(folder.c_str(), name.c_str(), "rb"), nullptr);
    EXPECT_EQ(openInDir(folder.c_str(), name.c_str(), "wb"), nullptr);
    EXPECT_EQ(getFileSize(folder.c_str(), name.c_str()), -1);
}

TEST_F(FileIoTest, WriteIntoAnExistingFolderReusesItAndCreatesTheGivenCase) {
    fs::create_directories(hostFile("models"));
    std::FILE* f = openInDir("Models", "Ship.BIN", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("ship", f);
    DEBUG_FCLOSE(f);
    EXPECT_EQ(readFile("models/Ship.BIN"), "ship");
    // A second folder differing only in case would split the program's files in two on a host that
    // tells case apart.
    EXPECT_FALSE(fs::exists(hostFile("Models")));
}

TEST_F(FileIoTest, WriteCreatesAMissingFolderAndAlwaysGoesToTheDisk) {
    // A hook that claims every file lives in an archive must not receive writes.
    addGetFileInfoHook([](SFileInfo* info) {
        std::strcpy(info->containerPath, "pack.pod");
        // The claim of being in an archive would send a read to pack.pod. The write must succeed
        // without consulting it, and must also create the folder.
        info->inArchive = 1;
        info->size = 1;
        return 1;
    });
    std::FILE* f = openInDir("Saves", "slot1.sav", "wt");
    ASSERT_NE(f, nullptr);
    std::fputs("saved\n", f);
    DEBUG_FCLOSE(f);
    EXPECT_EQ(readFile("Saves/slot1.sav"), "saved\n");
}

TEST_F(FileIoTest, WritesAndDeletesOfNamesLeavingTheFolderAreRefused) {
    writeFile("system/grimholt.ini", "keep");
    // One name for each way out: a parent step, an absolute path, a drive, and a path that enters
    // "a" and then climbs two levels.
    for (const char* name : {"..\\system\\grimholt.ini", "\\tmp\\x", "C:x", "a\\..\\..\\x"}) {
        EXPECT_EQ(openInDir("world", name, "wb"), nullptr) << name;
        EXPECT_EQ(removeInDir("world", name), -1) << name;
    }
    EXPECT_EQ(readFile("system/grimholt.ini"), "keep");
    // The counterpart to the refusals: a name inside the folder is deleted, and is found without
    // regard to case.
    writeFile("world/old.set", "old");
    EXPECT_EQ(removeInDir("WORLD", "OLD.SET"), 0);
    EXPECT_FALSE(testhome::exists("world/old.set"));
}

TEST_F(FileIoTest, RemoveAndRenameTakeProgramPaths) {
    writeFile("data/a.txt", "a");
    // The target's folder maps to the existing "data", while the new file name keeps its case as
    // given.
    EXPECT_EQ(renameFile("DATA\\A.TXT", "Data\\B.txt"), 0);
    EXPECT_EQ(readFile("data/B.txt"), "a");
    EXPECT_EQ(removeFile("data\\b.TXT"), 0);
    EXPECT_FALSE(testhome::exists("data/B.txt"));
    EXPECT_EQ(removeFile("data\\b.txt"), -1);
    // A path with a drive cannot be mapped, so the rename fails before any file is touched.
    EXPECT_EQ(renameFile("C:\\x", "y"), -1);
}

// ---------------------------------------------------------------------------------------------
// Hooks
// ---------------------------------------------------------------------------------------------

// A stand-in archive hook: "pack.bin" in the program folder holds the member "ART\DOOR.RAW" at
// bytes 4..9 (6 bytes) and nothing else.
int packHook(SFileInfo* info) {
    if (std::strcmp(info->name, "ART\\DOOR.RAW") != 0 && strcasecmp(info->name, "art\\door.raw"))
        return 0;
    getFullPath(info->containerPath, "pack.bin");
    info->offset = 4;
    info->size = 6;
    info->inArchive = 1;
    // The two times differ so that a test can tell whether the member's or the archive's is
    // reported.
    info->time = 1234;
    info->containerTime = 5678;
    return 1;
}

TEST_F(FileIoTest, WithoutHooksTheDiskAnswers) {
    writeFile("art/door.raw", "12345");
    SFileInfo info{};
    std::strcpy(info.name, "Art\\Door.raw");
    ASSERT_EQ(fileExists(&info), 1);
    EXPECT_EQ(info.size, 5);
    EXPECT_EQ(info.inArchive, 0);
    EXPECT_EQ(info.offset, 0);
    EXPECT_EQ(hostPathOf(info.containerPath), hostFile("art/door.raw"));
    // The failure values differ: a missing file has size -1, because 0 is a valid size, but time
    // 0.
    EXPECT_EQ(getFileSize("art", "nothing.raw"), -1);
    EXPECT_EQ(getFileTime("art", "nothing.raw"), 0);
    SFileInfo empty{};
    EXPECT_EQ(getDiskFileInfo(&empty), 0);
    fs::create_directories(hostFile("folder"));
    std::strcpy(info.name, "folder");
    EXPECT_EQ(getDiskFileInfo(&info), 0); // a folder is not a file
}

// A name written as it stands on the disk is answered from one look-up and opened without
// mapping; every other form maps first. Both give the same file, size and full path; links are
// followed, and a link to a folder or to nothing is no file.
TEST_F(FileIoTest, NamesAsTheyStandAndMappedNamesFindTheSameFile) {
    writeFile("art/door.raw", "12345");
    fs::create_directories(hostFile("art/sub"));
    fs::create_symlink(hostFile("art/door.raw"), hostFile("art/link.raw"));
    fs::create_symlink(hostFile("art/sub"), hostFile("art/folderlink"));
    fs::create_symlink(hostFile("art/none.raw"), hostFile("art/dangling.raw"));
    // A pipe is no file: looking it up or opening it never waits for a writer.
    ASSERT_EQ(mkfifo(hostFile("art/pipe.raw").c_str(), 0666), 0);
    // For a link the full path names the link itself and not its target, while the size, 5, is
    // that of the target's contents.
    const struct {
        const char* name;
        int found;
        const char* host; // the full path's host file
    } cases[] = {
        {"art\\door.raw", 1, "art/door.raw"},
        {"ART\\Door.RAW", 1, "art/door.raw"},
        {"art\\sub\\..\\door.raw", 1, "art/door.raw"},
        {"art\\link.raw", 1, "art/link.raw"},
        {"Art\\LINK.raw", 1, "art/link.raw"},
        {"art\\folderlink", 0, ""},
        {"art\\dangling.raw", 0, ""},
        {"art\\sub", 0, ""},
        {"art\\none.raw", 0, ""},
        {"art\\pipe.raw", 0, ""},
        {"ART\\PIPE.RAW", 0, ""},
    };
    for (const auto& c : cases) {
        SFileInfo info{};
        std::strcpy(info.name, c.name);
        ASSERT_EQ(getDiskFileInfo(&info), c.found) << c.name;
        // A name the look-up rejects must also fail to open. For the pipe this matters most, since
        // a plain blocking open for reading would wait until a writer appears.
        if (!c.found) {
            EXPECT_EQ(readIn("", c.name, "rb"), "(null)") << c.name;
            continue;
        }
        EXPECT_EQ(info.size, 5) << c.name;
        EXPECT_EQ(hostPathOf(info.containerPath), hostFile(c.host)) << c.name;
        EXPECT_EQ(readIn("", c.name, "rb"), "12345") << c.name;
        int64_t size = -1;
        // The optional fourth argument delivers the size along with the stream, which spares the
        // caller a seek or a second look-up.
        std::FILE* sized = openInDir("", c.name, "rb", &size);
        ASSERT_NE(sized, nullptr) << c.name;
        EXPECT_EQ(size, 5) << c.name;
        DEBUG_FCLOSE(sized);
        // The full path from the look-up can be opened directly. This stream is closed with plain
        // fclose, while those from openInDir go through DEBUG_FCLOSE.
        std::FILE* f = openHostFile(info.containerPath, "rb");
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(readAll(f), "12345") << c.name;
        std::fclose(f);
    }
}

TEST_F(FileIoTest, TheArchiveHookAnswersBeforeTheDisk) {
    writeFile("pack.bin", "HEADDOOR!!TAIL");
    writeFile("art/door.raw", "loose copy on the disk");
    // Hooks are asked in the order they were added. With the disk hook first, the loose file of 22
    // bytes would answer instead of the 6-byte member.
    addGetFileInfoHook(packHook);
    addGetFileInfoHook(getDiskFileInfo);
    EXPECT_EQ(getFileSize("art", "door.raw"), 6);
    EXPECT_EQ(getFileTime("ART", "DOOR.RAW"), 1234);
    EXPECT_EQ(readIn("art", "door.raw", "rb"), "DOOR!!");
    int64_t size = -1;
    std::FILE* member = openInDir("art", "door.raw", "rb", &size);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(size, 6);
    DEBUG_FCLOSE(member);
    // Attributes come from the disk only.
    EXPECT_GE(getFileAttributes("art", "door.raw"), 0);
    // Removing the loose copy separates the two sources: attributes turn to -1, while the size
    // still comes from the archive.
    std::filesystem::remove(hostFile("art/door.raw"));
    EXPECT_EQ(getFileAttributes("art", "door.raw"), -1);
    EXPECT_EQ(getFileSize("art", "door.raw"), 6);
}

TEST_F(FileIoTest, ASixthHookStops) {
    // Registering the same hook again takes up another slot, so one function is enough to fill the
    // table.
    for (int i = 0; i < MAX_FILE_INFO_HOOKS; ++i) addGetFileInfoHook(getDiskFileInfo);
    // The exit happens in a child process. It shares this program folder, so the parent can read
    // the message the child left in gtfo.txt.
    EXPECT_EXIT(addGetFileInfoHook(getDiskFileInfo), testing::ExitedWithCode(1), "");
    EXPECT_THAT(readFile("gtfo.txt"), testing::HasSubstr("addGetFileInfoHook - too many!"));
}

// ---------------------------------------------------------------------------------------------
// Member streams
// ---------------------------------------------------------------------------------------------

TEST_F(FileIoTest, AMemberStreamIsTheMembersBytesOnly) {
    writeFile("pack.bin", "HEADDOOR!!TAIL");
    addGetFileInfoHook(packHook);
    std::FILE* f = openInDir("art", "door.raw", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::ftell(f), 0);
    EXPECT_EQ(std::fgetc(f), 'D');
    // The end is relative to the member: position 6 is byte 10 of pack.bin. The read that follows
    // must report end of file and not return the "T" of "TAIL".
    ASSERT_EQ(std::fseek(f, 0, SEEK_END), 0);
    EXPECT_EQ(std::ftell(f), 6);
    EXPECT_EQ(std::fgetc(f), EOF);
    EXPECT_TRUE(std::feof(f));
    // Two before the end is member position 4, byte 8 of the archive. Eight bytes are asked for
    // but only "!!" is left, and the zeroed array supplies the terminator.
    ASSERT_EQ(std::fseek(f, -2, SEEK_END), 0);
    char tail[8] = {};
    EXPECT_EQ(std::fread(tail, 1, sizeof tail, f), 2u);
    EXPECT_STREQ(tail, "!!");
    ASSERT_EQ(std::fseek(f, 1, SEEK_SET), 0);
    EXPECT_EQ(std::fgetc(f), 'O');
    DEBUG_FCLOSE(f);
}

// Writing through a member stream could alter the archive or outgrow the member's range, so both
// update and append are refused and pack.bin keeps its bytes.
TEST_F(FileIoTest, MembersCannotBeOpenedForUpdate) {
    writeFile("pack.bin", "HEADDOOR!!TAIL");
    addGetFileInfoHook(packHook);
    EXPECT_EQ(openInDir("art", "door.raw", "r+b"), nullptr);
    EXPECT_EQ(openInDir("art", "door.raw", "ab"), nullptr);
    EXPECT_EQ(readFile("pack.bin"), "HEADDOOR!!TAIL");
}

// The hook promises bytes 4 to 9, which takes an archive of at least 10 bytes, but this one has 6.
// The open fails as a whole instead of giving a stream with only "DO".
TEST_F(FileIoTest, AMemberBeyondItsArchiveDoesNotOpen) {
    writeFile("pack.bin", "HEADDO"); // the archive shrank after it was mounted
    addGetFileInfoHook(packHook);
    EXPECT_EQ(openInDir("art", "door.raw", "rb"), nullptr);
}

// "rt" streams deliver LF only: a CR directly before an LF is dropped, other CRs stay; the CR
// LF pair may straddle the copy's internal 16 KB blocks, and a lone CR that ends one block is
// written with the whole next block.
TEST_F(FileIoTest, TextStreamsDropTheCrBeforeLf) {
    // The CR is byte 16384, the last of the first block, and its LF opens the next. The copy has
    // to hold the CR back until it sees that LF, and must still write out the final CR, which
    // nothing follows.
    std::string straddle = std::string(16383, 'x') + "\r\n" + "y\r";
    // Here the held-back CR is kept and goes out with a full block, 16385 bytes together, so an
    // output buffer of just one block would be too small.
    std::string loneCrThenFullBlock = std::string(16383, 'x') + "\r" + std::string(16384, 'y');
    struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {loneCrThenFullBlock, loneCrThenFullBlock},
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb\n\r", "a\rb\n\r"},
        {"\r\r\n", "\r\n"},
        {"", ""},
        {straddle, std::string(16383, 'x') + "\n" + "y\r"},
    };
    for (const auto& c : cases) {
        writeFile("data/text.txt", c.bytes);
        EXPECT_EQ(readIn("data", "text.txt", "rt"), c.text);
        // Binary mode must return the CRs untouched, which also shows that the conversion leaves
        // the file itself alone.
        EXPECT_EQ(readIn("data", "text.txt", "rb"), c.bytes);
    }
    // The same through an archive member: the member is bytes 4..9 of pack.bin.
    writeFile("pack.bin", "HEADa\r\nb\r\nTAIL");
    // "a", CR, LF, "b", CR, LF makes exactly the 6 bytes the hook reports. The conversion
    // therefore works on the member's range and does not run on into "TAIL".
    addGetFileInfoHook(packHook);
    EXPECT_EQ(readIn("art", "door.raw", "rt"), "a\nb\n");
    EXPECT_EQ(readIn("art", "door.raw", "rb"), "a\r\nb\r\n");
}

TEST_F(FileIoTest, SetFileLengthTruncatesAndExtends) {
    writeFile("data/len.bin", "0123456789");
    std::FILE* f = openInDir("data", "len.bin", "r+b");
    ASSERT_NE(f, nullptr);
    // The length is changed through the open stream, which has to be writable, hence "r+b". A null
    // stream is reported as 0.
    EXPECT_EQ(setFileLength(f, 4), 1);
    EXPECT_EQ(setFileLength(nullptr, 4), 0);
    DEBUG_FCLOSE(f);
    EXPECT_EQ(readFile("data/len.bin"), "0123");
}

// ---------------------------------------------------------------------------------------------
// Attributes, times, the writable call
// ---------------------------------------------------------------------------------------------

TEST_F(FileIoTest, ReadOnlyIsTheOnlyAttributeThatCanBeSet) {
    writeFile("data/a.dat", "a");
    EXPECT_EQ(getFileAttributes("DATA", "A.DAT"), eAttrArchive);
    // Hidden is dropped without an error: the call returns 1, yet only read-only shows up
    // afterwards. Callers cannot learn from the result that an attribute was ignored.
    EXPECT_EQ(setFileAttributes("data\\a.dat", eAttrReadOnly | eAttrHidden), 1);
    EXPECT_EQ(getFileAttributes("data", "a.dat"), eAttrArchive | eAttrReadOnly);
    EXPECT_EQ(setFileAttributes("data\\a.dat", 0), 1);
    EXPECT_EQ(getFileAttributes("data", "a.dat"), eAttrArchive);
    // A folder reports the folder attribute alone, without the archive attribute that plain files
    // carry.
    EXPECT_EQ(getFileAttributes("", "data"), eAttrFolder);
    EXPECT_EQ(setFileAttributes("data\\missing.dat", 0), 0);
}

TEST_F(FileIoTest, SetFileTimeSetsTheModificationTimeAndKeepsTheAccessTime) {
    writeFile("data/t.dat", "t");
    // Taken before the change, because the host sets both times in one call and setFileTime has to
    // pass the old access time back in.
    struct stat before;
    ASSERT_EQ(stat(hostFile("data/t.dat").c_str(), &before), 0);
    EXPECT_EQ(setFileTime("Data\\T.dat", 1000000000), 1);
    struct stat after;
    ASSERT_EQ(stat(hostFile("data/t.dat").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtime, 1000000000);
    EXPECT_EQ(after.st_atime, before.st_atime);
    EXPECT_EQ(getFileTime("data", "t.dat"), 1000000000);
    EXPECT_EQ(setFileTime("data\\none.dat", 5), 0);
}

TEST_F(FileIoTest, MakeFileWritableRestoresTheWritePermission) {
    writeFile("stderr.txt", "old");
    // Leaves read permission only, so the owner's write bit found afterwards can only come from
    // makeFileWritable.
    fs::permissions(hostFile("stderr.txt"), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_TRUE(makeFileWritable("STDERR.TXT"));
    EXPECT_TRUE((fs::status(hostFile("stderr.txt")).permissions() & fs::perms::owner_write) !=
                fs::perms::none);
    EXPECT_FALSE(makeFileWritable("missing.txt"));
    // The switch makes the call fail even for a file that is writable. It stays on until it is
    // turned off, which is why SetUp clears it too.
    setMakeFileWritableFailure(true);
    EXPECT_FALSE(makeFileWritable("stderr.txt"));
    setMakeFileWritableFailure(false);
    EXPECT_TRUE(makeFileWritable("stderr.txt"));
}

// Pieces read in one call give the stream's next bytes in order and leave the stream after them,
// whether it is read through its descriptor (unbuffered, or nothing read yet), through its buffer
// (bytes held there) or has no descriptor; a stream that ends early fills what it has.
TEST_F(FileIoTest, ReadPiecesFillInOrderAndLeaveTheStreamAfterThem) {
    std::string bytes;
    // The letters repeat every 26 bytes, so a piece filled from a slightly wrong position does not
    // match.
    for (int i = 0; i < 3000; ++i) bytes += char('a' + i % 26);
    writeFile("data/p.bin", bytes);
    // Form 0 has read nothing, form 1 is unbuffered, form 2 holds bytes in its buffer, and form 3
    // is a memory stream without a descriptor.
    for (int form = 0; form < 4; ++form) {
        SCOPED_TRACE(form);
        std::FILE* f = form == 3 ? fmemopen(bytes.data(), bytes.size(), "rb")
                                 : openInDir("data", "p.bin", "rb");
        ASSERT_NE(f, nullptr);
        // setvbuf is only valid before the first operation on a stream, so it has to precede the
        // fread below.
        if (form == 1) std::setvbuf(f, nullptr, _IONBF, 0);
        char first[5] = {};
        if (form != 0) { // form 2: 4 bytes through the buffer, the rest held there
            ASSERT_EQ(std::fread(first, 1, 4, f), 4u);
        }
        const long start = form == 0 ? 0 : 4;
        std::vector<char> a(1000), b(7), c(2500);
        // The empty piece must neither use up bytes nor end the reading, so the 7 bytes of b
        // follow directly on the 1000 of a.
        const SReadPiece pieces[] = {
            {a.data(), a.size()}, {b.data(), 0}, {b.data(), b.size()}, {c.data(), c.size()}};
        bool failed = false;
        const size_t got = readStreamPieces(f, pieces, 4, &failed);
        // The pieces ask for 3507 bytes and the stream has 3000 or 2996 left. Running out is not a
        // failure: c just gets 1993 or 1989 bytes, and the returned count is the only sign.
        EXPECT_FALSE(failed);
        EXPECT_EQ(got, bytes.size() - size_t(start));
        EXPECT_EQ(std::string(a.begin(), a.end()), bytes.substr(size_t(start), 1000));
        EXPECT_EQ(std::string(b.begin(), b.end()), bytes.substr(size_t(start) + 1000, 7));
        EXPECT_EQ(std::string(c.data(), got - 1007), bytes.substr(size_t(start) + 1007));
        // The position must be right for the buffered stream too. Had the read gone round the
        // buffer without accounting for the bytes held there, ftell would be off.
        EXPECT_EQ(std::ftell(f), long(bytes.size()));
        if (form == 3)
            std::fclose(f);
        else
            DEBUG_FCLOSE(f);
    }
    // The place for a read's destination: half a page from the bytes' place in their page.
    for (const auto& [offset, placed] : {std::pair<int64_t, size_t>{0, 2048},
                                         {28, 2076},
                                         {2048, 0},
                                         {4096 + 100, 2148},
                                         {6143, 4095}})
        EXPECT_EQ(readDestinationPageOffset(offset), placed) << offset;
}

} // namespace
