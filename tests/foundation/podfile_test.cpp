// podfile_test.cpp - the archive file: the four variants, the name order and lookup, member
// information, records, the bound checks of the reader and the CRC checks.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/pod.h"
#include "foundation/podfile.h"
#include "tests/foundation/podfile_testwriter.h"
#include "tests/support/testhome.h"

// Builds small archives in memory, writes them to a scratch program folder, opens them with
// CPodFile and compares what it reports with the values put in. The builders and referenceCrc come
// from the test writer, so each expectation rests on a second implementation and not on the reader
// itself. Tests that touch files go through the PodFileTest fixture; the pure CRC and name
// comparison tests need none. Calls that end the process run in a child, and their message is then
// read from gtfo.txt in the same folder. The CRC tests also follow the progress callbacks, which
// write into a log owned by the test.
GRIM_TEST_PROGRAM_FOLDER();

using namespace podwriter;
using testhome::readFile;
using testhome::writeFile;
using testing::HasSubstr;

namespace {

class PodFileTest : public testing::Test {
protected:
    // Runs before every test of this fixture and of PodVariantTest. Emptying the folder also
    // removes an old gtfo.txt, so the message a test reads there comes from its own child process;
    // dropping the hooks keeps an earlier test's archive from answering lookups.
    void SetUp() override {
        testhome::clearProgramFolder();
        resetFileInfoHooksForTest();
    }
};

// The value is the published check result of a CRC-32 with no bit reflection and no final
// inversion. The second half feeds the same nine characters one by one, so the byte and the buffer
// routine have to share one running state.
TEST(PodCrc, CheckValueOfTheStandardString) {
    const char* check = "123456789";
    EXPECT_EQ(crcAddBuffer(check, 9, POD_CRC_INIT), 0x0376E6E7u);
    uint32_t crc = POD_CRC_INIT;
    for (const char* p = check; *p; ++p) crc = crcAddByte(crc, uint8_t(*p));
    EXPECT_EQ(crc, 0x0376E6E7u);
}

TEST(PodCrc, BufferAndBytesAgreeWithTheDefinitionForEveryLengthAndSplit) {
    std::string bytes;
    // 37 is odd, so the products stay distinct modulo 256 and all 100 bytes differ; a skipped or
    // swapped byte therefore changes the input.
    for (int i = 0; i < 100; ++i) bytes += char(i * 37 + 11);
    for (size_t length = 0; length <= bytes.size(); ++length) {
        std::string part = bytes.substr(0, length);
        uint32_t expected = referenceCrc(part);
        EXPECT_EQ(crcAddBuffer(part.data(), length, POD_CRC_INIT), expected) << length;
        // Length 100 splits into 33 and 67, while lengths 0 to 2 give an empty first piece, which
        // has to leave the start value as it is. The result of one call is the start value of the
        // next, with nothing to undo in between.
        size_t split = length / 3;
        uint32_t twoSteps = crcAddBuffer(part.data(), split, POD_CRC_INIT);
        EXPECT_EQ(crcAddBuffer(part.data() + split, length - split, twoSteps), expected);
    }
}

// The buffer CRC takes other paths for long buffers (folding 64 bytes and more at a time) and
// for unaligned starts; every length up to a few kilobytes, at every start within 16 bytes, and
// a few lengths past a megabyte must give the definition's value, also when split.
TEST(PodCrc, LongAndUnalignedBuffersAgreeWithTheDefinition) {
    std::string bytes(size_t(3) << 20, '\0');
    uint32_t state = 99;
    for (char& c : bytes) {
        // A fixed start and unsigned arithmetic, which wraps modulo 2^32, give the same bytes on
        // every run, so a failing length can be reproduced.
        state = state * 1103515245u + 12345u;
        c = char(state >> 16);
    }
    for (size_t start = 0; start < 16; ++start) {
        // Steps by 1 up to 300 and by 61 after that, ending at 4143. The short lengths are covered
        // without a gap, and the odd step keeps the longer ones from being all multiples of a
        // block size.
        for (size_t length = 0; length <= 4200; length += length < 300 ? 1 : 61) {
            const std::string part = bytes.substr(start, length);
            ASSERT_EQ(crcAddBuffer(part.data(), length, POD_CRC_INIT), referenceCrc(part))
                << "start " << start << ", length " << length;
        }
    }
    // The last length, together with the start at 5, reaches exactly the end of the three
    // megabytes.
    for (size_t length : {size_t(1) << 20, (size_t(1) << 20) + 17, bytes.size() - 5}) {
        const std::string part = bytes.substr(5, length);
        const uint32_t expected = referenceCrc(part);
        EXPECT_EQ(crcAddBuffer(part.data(), length, POD_CRC_INIT), expected) << length;
        // For a length of 1048576 the split is 524291, three bytes past a multiple of 16, so the
        // second call starts in the middle of an aligned group. The inner call has to finish
        // first, because its result is the outer call's start value.
        const size_t split = length / 2 + 3;
        EXPECT_EQ(crcAddBuffer(part.data() + split, length - split,
                               crcAddBuffer(part.data(), split, POD_CRC_INIT)),
                  expected)
            << length;
    }
}

// The order follows from folding to lower case: "9" is 0x39, "_" is 0x5F and "a" is 0x61. Folding
// to upper case would put "A" at 0x41, before "_", and change the sorted directory that the binary
// search depends on. A name that is a prefix of another sorts first.
TEST(PodNameCompare, FoldsOnlyAsciiLettersSoUnderscoreSortsBetweenDigitsAndLetters) {
    EXPECT_EQ(podNameCompare("ART\\DOOR.RAW", "art\\door.raw"), 0);
    EXPECT_LT(podNameCompare("9", "_"), 0);
    EXPECT_LT(podNameCompare("_", "A"), 0);
    EXPECT_LT(podNameCompare("_", "a"), 0);
    EXPECT_LT(podNameCompare("ab", "ABC"), 0);
    // The two bytes differ by 0x20, just as the two cases of an ASCII letter do, so a fold applied
    // to every byte would make them equal.
    EXPECT_LT(podNameCompare("\xC4", "\xE4"), 0);   // bytes above 127 are not folded
}

// One row for each archive variant. The file name also picks the builder in build(), and its
// extension decides whether the archive is read as an EPD.
struct SVariant {
    const char* file;
    // Expected in CPodFile::version after the open. POD2 and POD3 both report 200, so this number
    // does not tell them apart.
    int32_t version;
    bool memberCrc;       // members carry a CRC of their own
    bool memberTimes;     // members carry their own time
};

// GoogleTest finds this by argument lookup and prints the file name for a failing row instead of
// the raw bytes of the struct.
void PrintTo(const SVariant& v, std::ostream* out) { *out << v.file; }

// Inherits from the fixture as well as the parameter interface, so the parameterised tests get the
// same clean folder and hooks from SetUp.
class PodVariantTest : public PodFileTest, public testing::WithParamInterface<SVariant> {
protected:
    // Any file name other than the three listed falls through to the EPD builder. The priority 500
    // given to the POD3 is the value the open test expects back.
    std::string build(const std::vector<SMember>& members) {
        const std::string file = GetParam().file;
        if (file == "v1.pod") return buildPod1(members);
        if (file == "v2.pod") return buildPod2(members);
        if (file == "v3.pod") return buildPod3(members, 500);
        return buildEpd(members);
    }
};

TEST_P(PodVariantTest, OpensWithItsVersionAndFindsMembersWithoutRegardToCase) {
    const SVariant& v = GetParam();
    writeFile(v.file, build(sampleMembers()));
    CPodFile pod;
    ASSERT_EQ(pod.openPodFile(v.file), 1);
    EXPECT_EQ(pod.version, v.version);
    EXPECT_EQ(pod.count, 5);
    EXPECT_EQ(hostPathOf(pod.path), testhome::hostFile(v.file));
    // Of the four variants only the POD3 brings a priority of its own; the others have to report
    // the default.
    EXPECT_EQ(pod.priority, std::string(v.file) == "v3.pod" ? 500 : POD_DEFAULT_PRIORITY);

    // Sorted by the name comparison: digits, "_", letters.
    std::vector<std::string> order;
    for (int32_t i = 0; i < pod.count; ++i) order.push_back(pod.directory[i].name);
    EXPECT_THAT(order, testing::ElementsAre("ART\\9LIVES.RAW", "ART\\_FIRST.ACT",
                                            "ART\\DOOR.RAW", "DATA\\EMPTY.DAT",
                                            "MODELS\\SHIP.BIN"));

    int32_t door = pod.findMember("art\\door.raw");
    ASSERT_GE(door, 0);
    EXPECT_STREQ(pod.directory[door].name, "ART\\DOOR.RAW");
    // A miss and an empty name both give -1, never a nearby index, since callers use the result to
    // index the directory.
    EXPECT_EQ(pod.findMember("art\\window.raw"), -1);
    EXPECT_EQ(pod.findMember(""), -1);

    SFileInfo info{};
    ASSERT_EQ(pod.getMemberInfo(door, &info), 1);
    EXPECT_STREQ(info.containerPath, pod.path);
    EXPECT_EQ(info.size, 18);
    EXPECT_EQ(info.inArchive, 1);
    EXPECT_EQ(info.containerTime, pod.fileTime);
    // Where a variant stores no time per member, the member takes the time of the archive file
    // itself.
    EXPECT_EQ(info.time, v.memberTimes ? 1000 : pod.fileTime);
    // The offset counts from the start of the archive file, so cutting 18 bytes there out of the
    // raw file must give the member's contents.
    EXPECT_EQ(readFile(v.file).substr(size_t(info.offset), 18), "door texture bytes");
    // An index one past the last member is answered with 0 here, unlike computeOneFileCRC and the
    // record getters, which end the process.
    EXPECT_EQ(pod.getMemberInfo(pod.count, &info), 0);

    // The CRC is computed for every variant, but a first version has no stored member CRC to
    // compare it with.
    for (int32_t i = 0; i < pod.count; ++i) {
        uint32_t crc = pod.computeOneFileCRC(i);
        if (v.memberCrc) {
            EXPECT_EQ(crc, pod.directory[i].crc) << pod.directory[i].name;
        }
    }
}

// A closed object reports the version value of an EPD, so the version alone cannot show whether an
// archive is open; the count and the null directory can. A lookup after closing has to miss and
// not touch the released directory.
TEST_P(PodVariantTest, CloseReturnsToTheClosedState) {
    const SVariant& v = GetParam();
    writeFile(v.file, build(sampleMembers()));
    CPodFile pod;
    ASSERT_EQ(pod.openPodFile(v.file), 1);
    pod.close();
    EXPECT_EQ(pod.version, POD_VERSION_EPD);
    EXPECT_EQ(pod.count, 0);
    EXPECT_EQ(pod.directory, nullptr);
    EXPECT_EQ(pod.nameBlock, nullptr);
    EXPECT_STREQ(pod.path, "");
    EXPECT_EQ(pod.priority, POD_DEFAULT_PRIORITY);
    EXPECT_EQ(pod.findMember("ART\\DOOR.RAW"), -1);
}

// The index in the test name keeps the names unique, as GoogleTest requires: the two rows with
// version 200 become 200_1 and 200_2.
INSTANTIATE_TEST_SUITE_P(Variants, PodVariantTest,
                         testing::Values(SVariant{"v1.pod", 1, false, false},
                                         SVariant{"v2.pod", 200, true, true},
                                         SVariant{"v3.pod", 200, true, true},
                                         SVariant{"v4.EPD", 0, true, false}),
                         [](const auto& info) { return std::to_string(info.param.version) +
                                                       "_" + std::to_string(info.index); });

// The audit numbers 1, 2, 3 and 4 are all different, so a record read with its fields shifted
// would show up in oldTime or newSize. The negative priority and order check that both are read as
// signed values.
TEST_F(PodFileTest, Pod3KeepsItsTextsAndRecords) {
    std::vector<SDependency> deps = {{"sub\\Extra.POD", 1, 0}, {"base.pod", -1, 1}};
    std::vector<SAudit> audits = {{"ann", 77, ePodAuditAdd, "ART\\DOOR.RAW", 0, 0, 70, 18},
                                  {"bob", 78, ePodAuditChange, "MODELS\\SHIP.BIN", 1, 2, 3, 4}};
    writeFile("v3.pod", buildPod3(sampleMembers(), -5, deps, audits));
    CPodFile pod;
    // Opened in upper case although written in lower case: the archive file itself is also found
    // without regard to case.
    ASSERT_EQ(pod.openPodFile("V3.POD"), 1);
    EXPECT_STREQ(pod.comment, "volume three");
    EXPECT_STREQ(pod.secondText, "second text");
    EXPECT_STREQ(pod.thirdText, "third text");
    EXPECT_EQ(pod.priority, -5);
    ASSERT_EQ(pod.dependencyCount, 2);
    ASSERT_EQ(pod.auditCount, 2);
    SPodDependencyRecord d;
    pod.getDependencyRecord(&d, 1);
    EXPECT_STREQ(d.name, "base.pod");
    EXPECT_EQ(d.order, -1);
    EXPECT_EQ(d.required, 1);
    SPodAuditRecord a;
    pod.getAuditRecord(&a, 1);
    EXPECT_STREQ(a.user, "bob");
    EXPECT_EQ(a.action, ePodAuditChange);
    EXPECT_STREQ(a.member, "MODELS\\SHIP.BIN");
    EXPECT_EQ(a.oldTime, 1);
    EXPECT_EQ(a.newSize, 4);
    // The statement runs in a child process, so the parent and its open archive carry on. The
    // stderr pattern is empty because the message goes to gtfo.txt, which is read in the next
    // step. Index 2 is the first invalid one, as there are two records.
    EXPECT_EXIT(pod.getAuditRecord(&a, 2), testing::ExitedWithCode(1), "");
    EXPECT_THAT(readFile("gtfo.txt"),
                HasSubstr("CPodFile::getAuditRecord - invalid index.  Pod not mounted?"));
}

TEST_F(PodFileTest, Pod2AuditRecordsFollowTheLastStoredMember) {
    std::vector<SAudit> audits = {{"cy", 9, ePodAuditRemove, "OLD.RAW", 5, 6, 0, 0}};
    writeFile("v2.pod", buildPod2(sampleMembers(), audits));
    CPodFile pod;
    ASSERT_EQ(pod.openPodFile("v2.pod"), 1);
    EXPECT_STREQ(pod.comment, "volume two");
    ASSERT_EQ(pod.auditCount, 1);
    SPodAuditRecord a;
    pod.getAuditRecord(&a, 0);
    EXPECT_STREQ(a.user, "cy");
    EXPECT_STREQ(a.member, "OLD.RAW");
    EXPECT_EQ(a.oldSize, 6);
    // A POD2 holds no dependency records, so even index 0 is out of range and stops the process.
    EXPECT_EQ(pod.dependencyCount, 0);
    SPodDependencyRecord d;
    EXPECT_EXIT(pod.getDependencyRecord(&d, 0), testing::ExitedWithCode(1), "");
    EXPECT_THAT(readFile("gtfo.txt"),
                HasSubstr("CPodFile::getDependencyRecord - invalid index.  Pod not mounted?"));
}

TEST_F(PodFileTest, AMissingOrDamagedArchiveLeavesTheObjectClosed) {
    CPodFile pod;
    EXPECT_EQ(pod.openPodFile("missing.pod"), 0);
    EXPECT_EQ(pod.openPodFile(nullptr), 0);
    // A failed open has to clear what the object held before. The good archive is opened first, so
    // a count, path or directory left over from it would be noticed.
    writeFile("v2.pod", buildPod2(sampleMembers()));
    ASSERT_EQ(pod.openPodFile("v2.pod"), 1);
    writeFile("bad.pod", "POD2");
    EXPECT_EQ(pod.openPodFile("bad.pod"), 0);
    EXPECT_EQ(pod.count, 0);
    EXPECT_STREQ(pod.path, "");
    EXPECT_EQ(pod.directory, nullptr);
}

// Each case damages one field of a valid archive; none may open.
TEST_F(PodFileTest, EveryBoundOfTheReaderIsChecked) {
    const std::vector<SMember> members = sampleMembers();
    const std::string v1 = buildPod1(members);
    const std::string v2 = buildPod2(members);
    const std::string v3 = buildPod3(members, 1000);
    const std::string epd = buildEpd(members);
    // A POD3 stores the position of its directory at byte 256, so the case that damages a member
    // entry must read it first. In the other variants the entries start at fixed places: 84, 96
    // and 272.
    const size_t v3Directory = get32(v3, 256);
    // The offsets follow the layouts. A POD2 entry takes 20 bytes from 96 on, with the name offset
    // at 0, the size at 4 and the data offset at 8. The reader takes the first data offset as the
    // end of the name block: five entries end at 196, so the value 200 leaves 4 bytes for five
    // names, 1477 leaves 1281 where 5 times 256 is the limit, and 50 lies before the directory's
    // end.
    struct SCase {
        const char* what;
        std::string file;
        // Byte position of the 32-bit field that set32 overwrites with value.
        size_t at;
        uint32_t value;
        // The name the bytes are written under; an EPD is only read as one if this ends in .epd.
        const char* name;
    } cases[] = {
        {"first version count 0", v1, 0, 0, "a.pod"},
        {"first version count 100,000", v1, 0, 100000, "a.pod"},
        {"first version count beyond the file", v1, 0, 99999, "a.pod"},
        {"first version count negative", v1, 0, 0xFFFFFFFF, "a.pod"},
        {"first version member past the end", v1, 84 + 36, uint32_t(v1.size()), "a.pod"},
        {"first version negative size", v1, 84 + 32, 0xFFFFFFFF, "a.pod"},
        {"POD2 count 0", v2, 88, 0, "a.pod"},
        {"POD2 count huge", v2, 88, 0x7FFFFFFF, "a.pod"},
        {"POD2 name block smaller than the count", v2, 96 + 8, 96 + 20 * 5 + 4, "a.pod"},
        {"POD2 name block over 256 per member", v2, 96 + 8, 96 + 100 + 256 * 5 + 1, "a.pod"},
        {"POD2 first offset before the directory end", v2, 96 + 8, 50, "a.pod"},
        {"POD2 name offset past the block", v2, 96 + 20, 1000, "a.pod"},
        {"POD2 name offset negative", v2, 96 + 20, 0xFFFFFFFF, "a.pod"},
        {"POD2 member size past the end", v2, 96 + 24, 0x7FFFFFF0, "a.pod"},
        {"POD2 audit count past the end", v2, 92, 1, "a.pod"},
        {"POD3 count huge", v3, 252, 0x10000000, "a.pod"},
        {"POD3 count negative", v3, 252, 0x80000000, "a.pod"},
        {"POD3 directory past the end", v3, 256, uint32_t(v3.size()), "a.pod"},
        {"POD3 directory negative", v3, 256, 0xFFFFFFF0, "a.pod"},
        {"POD3 name block too small", v3, 268, 4, "a.pod"},
        {"POD3 name block without final NUL", v3, 268, get32(v3, 268) - 1, "a.pod"},
        {"POD3 dependency count past the end", v3, 272, 1000, "a.pod"},
        {"POD3 audit count negative", v3, 280, 0xFFFFFFFF, "a.pod"},
        {"POD3 member offset negative", v3, v3Directory + 8, 0x80000000, "a.pod"},
        {"epd count beyond the file", epd, 260, 1000, "a.epd"},
        {"epd count negative", epd, 260, 0xFFFFFFFF, "a.epd"},
        {"epd member past the end", epd, 272 + 64, 0x10000, "a.epd"},
    };
    // Every case damages a fresh copy and opens it with a fresh object, so a refusal can only come
    // from that one field.
    for (const SCase& c : cases) {
        std::string bytes = c.file;
        set32(bytes, c.at, c.value);
        writeFile(c.name, bytes);
        CPodFile pod;
        EXPECT_EQ(pod.openPodFile(c.name), 0) << c.what;
        EXPECT_EQ(pod.count, 0) << c.what;
    }
    // Names that fill their whole field leave no room for the NUL.
    writeFile("a.pod", buildPod1({{std::string(32, 'N'), "x"}}));
    // The name field is 64 bytes in an EPD and 32 in a first version, so the longest names that
    // fit have 63 and 31 characters.
    writeFile("a.epd", buildEpd({{std::string(64, 'N'), "x"}}));
    for (const char* name : {"a.pod", "a.epd"}) {
        CPodFile pod;
        EXPECT_EQ(pod.openPodFile(name), 0) << name;
    }
    // Too short for any header.
    for (const char* bytes : {"", "PO", "POD3", "POD2xxxx"}) {
        writeFile("short.pod", bytes);
        CPodFile pod;
        EXPECT_EQ(pod.openPodFile("short.pod"), 0) << bytes;
    }
}

TEST_F(PodFileTest, EpdIsRecognisedByItsExtensionOnly) {
    writeFile("x.Epd", buildEpd(sampleMembers()));
    writeFile("x.pod", buildEpd(sampleMembers()));
    CPodFile pod;
    // The extension is matched without regard to case, and the same bytes under .pod are refused
    // below.
    EXPECT_EQ(pod.openPodFile("X.EPD"), 1);
    EXPECT_EQ(pod.version, POD_VERSION_EPD);
    EXPECT_EQ(pod.openPodFile("x.pod"), 0);   // read as a first version with count 0
}

TEST_F(PodFileTest, LongEpdNamesFitTheGrowingNameBlock) {
    std::vector<SMember> members = {{std::string(63, 'A'), "a"}, {std::string(63, 'B'), "b"}};
    writeFile("long.epd", buildEpd(members));
    CPodFile pod;
    ASSERT_EQ(pod.openPodFile("long.epd"), 1);
    EXPECT_EQ(pod.findMember(std::string(63, 'b').c_str()), 1);
    // Two names of 63 characters with a NUL each: 2 * 64 = 128.
    EXPECT_EQ(pod.nameBlockSize, 128);
}

// Through the mount table's hook: the archive answers before the disk, and its members open as
// streams of their own.
TEST_F(PodFileTest, MembersOfAMountedArchiveOpenThroughTheFileLayer) {
    writeFile("x.pod", buildPod2({{"DATA\\TEXT.TXT", "one\r\ntwo\r\n", 5},
                                  {"ART\\DOOR.RAW", "archive door", 6}}));
    // Longer than the 12 bytes of the member with the same path, so the sizes checked below show
    // which of the two was found.
    writeFile("art/door.raw", "loose door, longer than the member");
    CPod table;
    table.mountPod("x.pod");
    ASSERT_EQ(table.getCount(), 1);
    // The hook is a plain function, and a lambda converts to one only if it captures nothing; a
    // static pointer is how it reaches the local table.
    static CPod* sTable;
    sTable = &table;
    addGetFileInfoHook([](SFileInfo* info) { return sTable->findFile(info); });
    addGetFileInfoHook(getDiskFileInfo);

    EXPECT_EQ(getFileSize("Art", "Door.raw"), 12);
    EXPECT_EQ(getFileAttributes("data", "text.txt"), -1);   // archive only
    // Text mode has to turn each CR LF of the member into a single newline and report the end of
    // file at the member's end, although the archive continues with other data.
    std::FILE* f = openInDir("data", "text.txt", "rt");
    ASSERT_NE(f, nullptr);
    char line[32];
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "one\n");
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "two\n");
    EXPECT_EQ(std::fgets(line, sizeof line, f), nullptr);
    DEBUG_FCLOSE(f);
    f = openInDir("art", "door.raw", "rb");
    ASSERT_NE(f, nullptr);
    // Seeking to the end and asking for the position must give the member's size, not the
    // archive's.
    std::fseek(f, 0, SEEK_END);
    EXPECT_EQ(std::ftell(f), 12);
    DEBUG_FCLOSE(f);
    // The hook reaches the local table through sTable, so it has to be removed before the table is
    // destroyed at the end of this test.
    resetFileInfoHooksForTest();
}

// ---------------------------------------------------------------------------------------------
// CRC checks
// ---------------------------------------------------------------------------------------------

// The checks of an archive file without windows; -1 when it does not open.
int checkFile(const char* file, SPodCrcCheck* result = nullptr,
              const SPodCrcProgress* progress = nullptr) {
    CPodFile pod;
    // Kept apart from 0, which means the archive opened but did not pass.
    if (!pod.openPodFile(file)) return -1;
    return pod.checkCrc(result, progress);
}

// What the checks told while they ran.
struct SProgressLog {
    // One entry for each member callback, in the order of the calls.
    std::vector<int32_t> offsets;
    int32_t end = 0;
    int wholeFile = 0;
};

// Keeps the address of the log, so the log has to outlive the returned struct. The callbacks
// capture nothing and get the log back through the context pointer.
SPodCrcProgress logging(SProgressLog& log) {
    SPodCrcProgress progress;
    progress.member = [](void* context, int32_t offset, int32_t end) {
        auto* l = static_cast<SProgressLog*>(context);
        l->offsets.push_back(offset);
        l->end = end;
    };
    progress.wholeFile = [](void* context) { ++static_cast<SProgressLog*>(context)->wholeFile; };
    progress.context = &log;
    return progress;
}

TEST_F(PodFileTest, ValidArchivesPassTheirChecks) {
    writeFile("v1.pod", buildPod1(sampleMembers()));
    writeFile("v2.pod", buildPod2(sampleMembers()));
    writeFile("v3.pod", buildPod3(sampleMembers(), 1000));
    // The EPD is left out because its check returns 0 even for an undamaged archive, as a later
    // test shows.
    for (const char* file : {"v1.pod", "v2.pod", "v3.pod"}) {
        SPodCrcCheck check;
        EXPECT_EQ(checkFile(file, &check), 1) << file;
        EXPECT_TRUE(check.failedMembers.empty()) << file;
        EXPECT_EQ(check.wholeFileChecked, 1) << file;
        EXPECT_EQ(check.wholeFileMatches, 1) << file;
    }
    EXPECT_EQ(checkFile("missing.pod"), -1);
}

TEST_F(PodFileTest, OneChangedMemberByteFailsTheMemberCheckAndNamesTheMember) {
    std::string bytes = buildPod2(sampleMembers());
    size_t at = bytes.find("ship model");
    // Turns the "i" of "ship" into "h". The sizes and offsets stay valid, so the archive still
    // opens and only the CRC can reveal the change.
    bytes[at + 2] ^= 1;
    writeFile("v2.pod", bytes);
    CPodFile pod;
    ASSERT_EQ(pod.openPodFile("v2.pod"), 1);
    SPodCrcCheck check;
    SProgressLog log;
    const SPodCrcProgress progress = logging(log);
    EXPECT_EQ(pod.checkCrc(&check, &progress), 0);
    ASSERT_EQ(check.failedMembers.size(), 1u);
    EXPECT_STREQ(pod.directory[check.failedMembers[0]].name, "MODELS\\SHIP.BIN");
    EXPECT_EQ(check.wholeFileChecked, 0); // stops before the whole file
    EXPECT_EQ(log.wholeFile, 0);
    // Every member in sorted order, by its data offset, out of the end of the members' data.
    ASSERT_EQ(log.offsets.size(), size_t(pod.count));
    int32_t end = 0;
    for (int32_t i = 0; i < pod.count; ++i) {
        EXPECT_EQ(log.offsets[size_t(i)], pod.directory[i].offset);
        // The end told to the callback is the largest offset plus size. It has to be searched for,
        // because the directory is sorted by name and its last entry need not lie last in the
        // file.
        end = std::max(end, pod.directory[i].offset + pod.directory[i].size);
    }
    EXPECT_EQ(log.end, end);
}

// A first version stores no member CRCs, so no member callback comes and the whole file is checked
// straight away. A mismatch is reported as checked but not matching, which differs from the early
// stop after a failed member.
TEST_F(PodFileTest, AFirstVersionIsCheckedByItsWholeFileCrcOnly) {
    std::string bytes = buildPod1(sampleMembers());
    writeFile("v1.pod", bytes);
    SProgressLog log;
    const SPodCrcProgress progress = logging(log);
    EXPECT_EQ(checkFile("v1.pod", nullptr, &progress), 1);
    EXPECT_TRUE(log.offsets.empty());
    EXPECT_EQ(log.wholeFile, 1);
    bytes[bytes.size() - 1] ^= 0x80;
    writeFile("v1.pod", bytes);
    SPodCrcCheck check;
    EXPECT_EQ(checkFile("v1.pod", &check), 0);
    EXPECT_EQ(check.wholeFileChecked, 1);
    EXPECT_EQ(check.wholeFileMatches, 0);
    // The CRC stored at offset 80 covers the bytes from 84 on.
    set32(bytes, 80, referenceCrc(bytes, 84));
    writeFile("v1.pod", bytes);
    EXPECT_EQ(checkFile("v1.pod"), 1);
}

TEST_F(PodFileTest, StorePodCrcThenTheChecksPass) {
    for (const char* file : {"v1.pod", "v2.pod"}) {
        std::string bytes = std::string(file) == "v1.pod" ? buildPod1(sampleMembers())
                                                          : buildPod2(sampleMembers());
        // The CRC field lies at 80 in a first version and at 4 in a POD2.
        size_t crcAt = std::string(file) == "v1.pod" ? 80 : 4;
        set32(bytes, crcAt, 0x12345678);   // a stale whole-file CRC
        writeFile(file, bytes);
        EXPECT_EQ(checkFile(file), 0) << file;
        EXPECT_EQ(storePodCrc(file), 1) << file;
        EXPECT_EQ(checkFile(file), 1) << file;
        // The CRC covers only the bytes behind its own field, from 84 or from 8 on, so storing it
        // does not change what it covers. That is why the expected value can be taken from the
        // bytes that still hold the stale CRC.
        EXPECT_EQ(get32(readFile(file), crcAt), referenceCrc(bytes, crcAt + 4)) << file;
    }
}

// An EPD has no whole-file CRC to compare or store, so the check returns 0 with wholeFileChecked
// at 0 and storePodCrc ends the process. A closed object gives 0 as well, and both pointers may be
// null.
TEST_F(PodFileTest, AnEpdNeverPassesAndStorePodCrcStopsOnIt) {
    writeFile("x.epd", buildEpd(sampleMembers()));
    SPodCrcCheck check;
    EXPECT_EQ(checkFile("x.epd", &check), 0);
    EXPECT_EQ(check.wholeFileChecked, 0);
    CPodFile closed;
    EXPECT_EQ(closed.checkCrc(nullptr, nullptr), 0);
    EXPECT_EXIT(storePodCrc("x.epd"), testing::ExitedWithCode(1), "");
    EXPECT_THAT(readFile("gtfo.txt"), HasSubstr("Invalid pod version for x.epd: 0"));
}

TEST_F(PodFileTest, StorePodCrcOnAMissingArchiveStops) {
    EXPECT_EXIT(storePodCrc("missing.pod"), testing::ExitedWithCode(1), "");
    EXPECT_THAT(readFile("gtfo.txt"), HasSubstr("Can't mount missing.pod to check version"));
}

TEST_F(PodFileTest, ComputeOneFileCrcOfABadIndexStops) {
    writeFile("v2.pod", buildPod2(sampleMembers()));
    CPodFile pod;
    ASSERT_EQ(pod.openPodFile("v2.pod"), 1);
    // The five members have the indexes 0 to 4, so 5 is the first invalid one.
    EXPECT_EXIT(pod.computeOneFileCRC(5), testing::ExitedWithCode(1), "");
    EXPECT_THAT(readFile("gtfo.txt"), HasSubstr("CPodFile::computeOneFileCRC - invalid index"));
}

// Files longer than the CRC's read block: ranges and tails that end inside, at and past a
// block boundary, and two threads computing at once (each call has its own block).
TEST_F(PodFileTest, FileCrcsAcrossReadBlocksAndThreads) {
    constexpr size_t BLOCK = size_t(1) << 20;
    std::string bytes(2 * BLOCK + 300, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 131) ^ (i >> 9));
    writeFile("big.bin", bytes);
    for (size_t offset : {size_t(0), size_t(7), BLOCK - 1, BLOCK + 300}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(crcOfFileFrom("big.bin", int32_t(offset)), referenceCrc(bytes, offset));
        // The second length ends exactly on a block boundary: offset 7 gives BLOCK - 7, and offset
        // BLOCK + 300 gives BLOCK - 300, which ends at 2 * BLOCK. The last length runs past the
        // end of the file for every offset but 0, and there the CRC has to stop at the last byte.
        for (size_t length : {size_t(1), BLOCK - offset % BLOCK, BLOCK + 1, bytes.size()}) {
            std::FILE* f = DEBUG_FOPEN("big.bin", "rb");
            ASSERT_NE(f, nullptr);
            // crcOfFileRange reads from the current position of the stream, so the seek decides
            // where the range starts.
            std::fseek(f, long(offset), SEEK_SET);
            const std::string range = bytes.substr(offset, length);   // cut at the end of file
            EXPECT_EQ(crcOfFileRange(f, int32_t(length)), referenceCrc(range)) << length;
            DEBUG_FCLOSE(f);
        }
    }
    const uint32_t expected = referenceCrc(bytes, 3);
    uint32_t results[2] = {};
    std::thread second([&] {
        // Or-ing the difference keeps a wrong result from any round, since a later correct one
        // adds only zero bits. Each thread writes its own element, and both are read after the
        // join, so no lock is needed.
        for (int i = 0; i < 4; ++i) results[1] |= crcOfFileFrom("big.bin", 3) ^ expected;
    });
    for (int i = 0; i < 4; ++i) results[0] |= crcOfFileFrom("big.bin", 3) ^ expected;
    second.join();
    EXPECT_EQ(results[0], 0u);
    EXPECT_EQ(results[1], 0u);
}

TEST_F(PodFileTest, RangeAndFileCrcHelpers) {
    writeFile("data.bin", "xx123456789");
    EXPECT_EQ(crcOfFileFrom("data.bin", 2), 0x0376E6E7u);
    // A file that does not open gives the start value, the same as a CRC over no bytes, so a
    // caller cannot tell the two apart by the result.
    EXPECT_EQ(crcOfFileFrom("missing.bin", 0), POD_CRC_INIT);
    std::FILE* f = DEBUG_FOPEN("DATA.BIN", "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 2, SEEK_SET);
    EXPECT_EQ(crcOfFileRange(f, 9), 0x0376E6E7u);
    DEBUG_FCLOSE(f);
}

} // namespace
