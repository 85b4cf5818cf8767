// failreason_test.cpp - why readers refuse files: the reason record and its file scopes, the
// fatal report that writes the reason on the line before its own, and the reasons of the
// foundation's readers (archives of every variant, pod.ini, the settings file, the message
// table) for tables of damaged inputs.
#include "foundation/failreason.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/inifile.h"
#include "foundation/msgtable.h"
#include "foundation/pod.h"
#include "foundation/podfile.h"
#include "foundation/settings.h"
#include "tests/foundation/podfile_testwriter.h"
#include "tests/foundation/settings_testfile.h"
#include "tests/support/refusal.h"
#include "tests/support/testhome.h"

// These tests share two things that outlive a single test: the one pending reason, which
// failReason sets and which a new scope, a successful open or writeFailReason clears, and the
// program folder on disk. Most tests write a damaged input, run its reader and compare the whole
// reason text. Where a reader ends the program, the run happens in a death test's child process,
// and the reason is looked for in what that child printed before it exited with code 1.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using namespace podwriter;
using refusal::stops;

// ---------------------------------------------------------------------------------------------
// The record
// ---------------------------------------------------------------------------------------------

// Empties the program folder when the test that holds it ends: the archives, pod.ini and
// settings a test wrote would meet the tests after it (a pod.ini that no mount survives).
struct SFolderClearedAfter {
    // As a destructor this also runs when a failed ASSERT leaves the test early, which a call on
    // the test's last line would not.
    ~SFolderClearedAfter() { testhome::clearProgramFolder(); }
};

TEST(FailReason, ScopesNameTheFileOfTheReason) {
    clearFailReason();
    EXPECT_STREQ(pendingFailReason(), "");
    // failReason formats like printf and returns false. With no scope open, the text has no file
    // name in front of it.
    EXPECT_FALSE(failReason("outside every scope %d", 1));
    EXPECT_STREQ(pendingFailReason(), "outside every scope 1");
    {
        CFailReasonFile archive(nullptr, "enemy.pod");
        EXPECT_STREQ(pendingFailReason(), "") << "a new scope forgets an unreported reason";
        failReason("member count %d", 0);
        EXPECT_STREQ(pendingFailReason(), "enemy.pod: member count 0");
        {
            // While two scopes are open the inner one gives the name, with its folder joined by a
            // backslash.
            CFailReasonFile bitmap("art", "door.raw");
            failReason("short");
            EXPECT_STREQ(pendingFailReason(), "art\\door.raw: short");
        }
        // Once the inner scope has ended, the outer file's name must be back in front, so a scope
        // has to restore the name it replaced.
        failReason("the latest reason replaces the pending one");
        EXPECT_STREQ(pendingFailReason(), "enemy.pod: the latest reason replaces the pending one");
    }
    {
        // An empty folder counts like a null one: there is no lone backslash before the name.
        CFailReasonFile emptyFolder("", "pod.ini");
        failReason("x");
        EXPECT_STREQ(pendingFailReason(), "pod.ini: x");
    }
    clearFailReason();
    EXPECT_STREQ(pendingFailReason(), "");
}

TEST(FailReason, LongReasonsAreCutAndWritingForgetsThem) {
    // The name alone is longer than the record and so is the reason, so the cut has to hold in the
    // middle of the name. What remains is FAIL_REASON_SIZE - 1 characters, with the last place
    // kept for the NUL.
    const std::string longName(FAIL_REASON_SIZE + 40, 'n');
    CFailReasonFile file(nullptr, longName.c_str());
    failReason("%s", std::string(FAIL_REASON_SIZE, 'r').c_str());
    EXPECT_EQ(std::string(pendingFailReason()).size(), FAIL_REASON_SIZE - 1);

    // The scope with the long name is still open here; the new one takes over the naming, which
    // gives "f: why".
    CFailReasonFile shorter(nullptr, "f");
    failReason("why");
    // Both writes fall inside one capture, so a second copy of the line would make the comparison
    // fail.
    testing::internal::CaptureStderr();
    writeFailReason(stderr);
    writeFailReason(stderr);   // nothing pending any more
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "f: why\n");
    EXPECT_STREQ(pendingFailReason(), "");
}

TEST(FailReasonDeathTest, TheFatalReportWritesThePendingReasonOnTheLineBeforeItsOwn) {
    // The statement runs in a child process, so neither the scope nor the reason set there reaches
    // the parent, and the second check below starts without them.
    EXPECT_EXIT(
        {
            CFailReasonFile file("art", "door.raw");
            failReason("the file ends after 3 bytes");
            GTFO("Unable to read bitmap file (%s).", "door.raw");
        },
        testing::ExitedWithCode(1),
        stops("art\\door.raw: the file ends after 3 bytes",
              "Unable to read bitmap file (door.raw)."));
    // Without a pending reason the report stands alone.
    EXPECT_EXIT(GTFO("no reader involved"), testing::ExitedWithCode(1),
                testing::ContainsRegex("(^|\n)Fatal: no reader involved\n"));
}

// ---------------------------------------------------------------------------------------------
// Archives
// ---------------------------------------------------------------------------------------------

// Two members; the byte positions below follow from the format's tables:
// "POD2": header 96, entries at 96 and 116, names at 136 (24 bytes), data at 160 and 169, 170.
// "POD3": header 288, data at 288 and 297, directory at 298, names at 338, 362 bytes.
// first version: header 84, entries at 84 and 124, data at 164 and 173, 174 bytes.
// ".epd": header 272, entries at 272 and 352, data at 432 and 441, 442 bytes.
std::vector<SMember> twoMembers() {
    // The names take 13 and 11 bytes with their NULs, which makes the name block of 24; the data
    // takes 9 and 1 bytes. Changing a name or its data moves the offsets that the cases edit.
    return {{"ART\\DOOR.RAW", "door data", 7}, {"DATA\\X.TXT", "x", 9}};
}

// One damaged archive: the name it is written under, its whole contents and the complete reason
// expected, file name included.
struct SArchiveCase {
    const char* file;
    std::string bytes;
    const char* reason;
};

// A copy of an archive with one edit.
template <class Edit>
std::string edited(const std::string& built, Edit edit) {
    // The edit works on a copy, so one built archive serves many cases and their damages do not
    // add up.
    std::string s = built;
    edit(s);
    return s;
}

TEST(ArchiveReasons, EveryRefusalSaysWhichBytesAreWrong) {
    testhome::clearProgramFolder();
    const SFolderClearedAfter cleared;
    resetFileInfoHooksForTest();
    const std::string pod2 = buildPod2(twoMembers());
    const std::string pod3 = buildPod3(twoMembers(), 500);
    const std::string pod1 = buildPod1(twoMembers());
    const std::string epd = buildEpd(twoMembers());
    // The edits below use fixed byte positions. If the test writer's layout changes, the test
    // stops here instead of damaging the wrong fields in case after case.
    ASSERT_EQ(pod2.size(), 170u);
    ASSERT_EQ(pod3.size(), 362u);
    ASSERT_EQ(pod1.size(), 174u);
    ASSERT_EQ(epd.size(), 442u);
    // The returned edit holds offset and value by copy, since it runs after this call has ended
    // and a reference would dangle. A value of uint32_t(-1) is reported by the readers as -1.
    const auto at = [](size_t offset, uint32_t value) {
        return [=](std::string& s) { set32(s, offset, value); };
    };
    // The name block's size is not stored in "POD2" but derived: the first member's data offset
    // less the directory's end, 96 + 2 * 20 = 136. Offset 160 gives the true 24 bytes, 136 gives
    // 0, and 136 + 513 gives one byte more than 2 * 256 = 512. An offset of 100 lies before 136,
    // inside the directory. Other ends are sums of the same kind: 1000 entries end at 96 + 1000 *
    // 20 = 20096, and one audit record of 312 bytes from 170 ends at 482.
    const std::vector<SArchiveCase> cases = {
        // "POD2"
        {"p.pod", edited(pod2, at(88, 0)),
         "p.pod: member count 0: the name block's size comes from the first member"},
        {"p.pod", edited(pod2, at(88, 1000)),
         "p.pod: directory runs past the end of the file (1000 entries of 20 bytes from byte 96 "
         "end at byte 20096, the file has 170)"},
        {"p.pod", edited(pod2, at(92, uint32_t(-1))), "p.pod: audit record count -1 is negative"},
        {"p.pod", edited(pod2, at(104, 100)),
         "p.pod: the first member's data offset 100 lies inside the directory (the name block "
         "starts at byte 136)"},
        {"p.pod", edited(pod2, at(104, 136)),
         "p.pod: name block of 0 bytes is smaller than the member count 2"},
        {"p.pod", edited(pod2, at(104, 136 + 513)),
         "p.pod: name block of 513 bytes is larger than 256 bytes for each of the 2 members"},
        {"p.pod", edited(pod2, [](std::string& s) { s[159] = 'X'; }),
         "p.pod: name block (24 bytes from byte 136) does not end with a NUL"},
        {"p.pod", edited(pod2, at(120, 1000)),
         "p.pod: the last member's data (1000 bytes at byte 169), after which the audit records "
         "begin, does not lie inside the file (170 bytes)"},
        {"p.pod", edited(pod2, at(92, 1)),
         "p.pod: audit records run past the end of the file (1 records from byte 170 end at "
         "byte 482, the file has 170)"},
        {"p.pod", edited(pod2, at(96, 500)),
         "p.pod: member 0 (entry at byte 96): name offset 500 lies outside the name block of 24 "
         "bytes"},
        {"p.pod", edited(pod2, at(100, 1000)),
         "p.pod: member 0 (entry at byte 96): its data (1000 bytes at byte 160) runs past the "
         "end of the file (170 bytes)"},
        {"p.pod", edited(pod2, at(100, uint32_t(-1))),
         "p.pod: member 0 (entry at byte 96): negative size -1"},
        {"p.pod", pod2.substr(0, 50),
         "p.pod: the file has 50 bytes, too few for the 96-byte header of \"POD2\""},
        // "POD3"
        {"q.pod", edited(pod3, at(256, 350)),
         "q.pod: directory runs past the end of the file (2 entries of 20 bytes from byte 350 "
         "end at byte 390, the file has 362)"},
        {"q.pod", edited(pod3, at(252, uint32_t(-1))), "q.pod: member count -1 is negative"},
        {"q.pod", edited(pod3, at(256, uint32_t(-8))), "q.pod: directory offset -8 is negative"},
        {"q.pod", edited(pod3, at(268, uint32_t(-1))), "q.pod: name block size -1 is negative"},
        {"q.pod", edited(pod3, at(268, 30)),
         "q.pod: name block runs past the end of the file (30 bytes from byte 338, the file has "
         "362)"},
        {"q.pod", edited(pod3, at(272, 1)),
         "q.pod: dependency records run past the end of the file (1 records from byte 362, the "
         "file has 362)"},
        {"q.pod", edited(pod3, at(280, 2)),
         "q.pod: audit records run past the end of the file (2 records from byte 362 end at "
         "byte 986, the file has 362)"},
        // first version
        {"r.pod", edited(pod1, at(0, 0)),
         "r.pod: member count 0 lies outside 1 to 99999 (a first-version archive)"},
        {"r.pod", edited(pod1, at(0, 100000)),
         "r.pod: member count 100000 lies outside 1 to 99999 (a first-version archive)"},
        {"r.pod", edited(pod1, at(0, 5)),
         "r.pod: directory runs past the end of the file (5 entries of 40 bytes from byte 84 "
         "end at byte 284, the file has 174)"},
        {"r.pod", edited(pod1, [](std::string& s) { s.replace(124, 32, 32, 'A'); }),
         "r.pod: member 1: its 32-byte name field at byte 124 holds no NUL"},
        {"r.pod", "abc",
         "r.pod: the file has 3 bytes, too few for the 84-byte header of the first version (no "
         "\"POD2\" or \"POD3\")"},
        // ".epd"
        {"s.epd", edited(epd, at(260, uint32_t(-1))), "s.epd: member count -1 is negative"},
        {"s.epd", edited(epd, at(260, 9)),
         "s.epd: directory runs past the end of the file (9 entries of 80 bytes from byte 272 "
         "end at byte 992, the file has 442)"},
        {"s.epd", edited(epd, [](std::string& s) { s.replace(272, 64, 64, 'A'); }),
         "s.epd: member 0: its 64-byte name field at byte 272 holds no NUL"},
        {"s.epd", edited(epd, at(352 + 64, 1000)),
         "s.epd: member 1 (entry at byte 352): its data (1000 bytes at byte 441) runs past the "
         "end of the file (442 bytes)"},
    };
    for (const SArchiveCase& c : cases) {
        // The checks in this loop do not stop it, so the trace tells which case a failure belongs
        // to.
        SCOPED_TRACE(c.reason);
        testhome::writeFile(c.file, c.bytes);
        // A new object for each case keeps the state of one refused archive out of the next. The
        // file of the same name is overwritten before it.
        CPodFile pod;
        // openPodFile reports damage by returning 0 and leaving the reason pending; it does not
        // end the program as mountPod does in the next test.
        EXPECT_EQ(pod.openPodFile(c.file), 0);
        EXPECT_STREQ(pendingFailReason(), c.reason);
    }

    // The undamaged archives open, and opening forgets the last refusal.
    for (const auto& [file, bytes] : {std::pair{"p.pod", pod2}, std::pair{"q.pod", pod3},
                                      std::pair{"r.pod", pod1}, std::pair{"s.epd", epd}}) {
        // The first pass begins with the last case's refusal still pending, so the empty reason
        // below shows that the open itself dropped it.
        testhome::writeFile(file, bytes);
        CPodFile pod;
        EXPECT_EQ(pod.openPodFile(file), 1) << file;
        EXPECT_STREQ(pendingFailReason(), "") << file;
    }
    // A file that does not exist takes the same path as a damaged one: 0 is returned and a reason
    // names the file.
    CPodFile missing;
    EXPECT_EQ(missing.openPodFile("gone.pod"), 0);
    EXPECT_STREQ(pendingFailReason(), "gone.pod: no file of this name on the disk");
}

TEST(ArchiveReasonsDeathTest, MountingADamagedArchiveStopsWithItsReason) {
    testhome::clearProgramFolder();
    const SFolderClearedAfter cleared;
    resetFileInfoHooksForTest();
    std::string damaged = buildPod2(twoMembers());
    // Byte 88 holds the member count of a "POD2" archive. 1000 entries cannot fit into 170 bytes,
    // the same damage that openPodFile only reports.
    set32(damaged, 88, 1000);
    testhome::writeFile("damaged.pod", damaged);
    // mountPod turns the refusal into a fatal stop, and the reader's reason must come out before
    // the report that the archive can't be mounted.
    EXPECT_EXIT(
        {
            CPod table;
            table.mountPod("damaged.pod");
        },
        testing::ExitedWithCode(1),
        stops("damaged.pod: directory runs past the end of the file (1000 entries of 20 bytes "
              "from byte 96 end at byte 20096, the file has 170)",
              "Can't mount damaged.pod"));
}

TEST(PodIniReasonsDeathTest, EachFaultOfTheListIsNamed) {
    const SFolderClearedAfter cleared;
    resetFileInfoHooksForTest();
    // Gives a setup step that writes the list together with two whole archives, so that the list
    // itself is at fault. The text is captured by copy because the step runs after this call has
    // returned.
    const auto podIni = [](std::string text) {
        return [=] {
            testhome::writeFile("a.pod", buildPod2(twoMembers()));
            testhome::writeFile("b.pod", buildPod2(twoMembers()));
            testhome::writeFile("pod.ini", text);
        };
    };
    // Each run gets its own table, so nothing mounted for one row is there for the next.
    const auto readPodIni = [] {
        CMorvexPod table;
        table.readPodIni();
    };
    // A row holds its name, the setup, the call that must stop, the reason and the fatal report.
    // Three faults of the count share one report, and the reason alone tells them apart. In the
    // last row the reason names nowhere.pod and not pod.ini, because the fault lies with the
    // archive the list points to.
    refusal::expectAll({
        {"empty", podIni(""), readPodIni, "pod.ini: the file holds no archive count",
         "Bad archive count in pod.ini"},
        {"word", podIni("two\n"), readPodIni,
         "pod.ini: the archive count \"two\" is not a number of at most 9 digits",
         "Bad archive count in pod.ini"},
        {"negative", podIni("-2\n"), readPodIni, "pod.ini: the archive count -2 is negative",
         "Bad archive count in pod.ini"},
        {"short list", podIni("3\na.pod\nb.pod\n"), readPodIni,
         "pod.ini: the file ends after 2 of the 3 archive paths",
         "pod.ini names 3 archives but lists 2"},
        {"long path", podIni("1\n" + std::string(300, 'p') + "\n"), readPodIni,
         "pod.ini: archive path 1 is too long",
         "Archive path longer than 255 characters in pod.ini"},
        {"missing archive", podIni("1\nnowhere.pod\n"), readPodIni,
         "nowhere.pod: no file of this name on the disk", "Can't mount nowhere.pod"},
    });
}

// ---------------------------------------------------------------------------------------------
// The settings file
// ---------------------------------------------------------------------------------------------

TEST(SettingsReasons, MakingAFileWritableSaysWhyItCannot) {
    testhome::clearProgramFolder();
    const SFolderClearedAfter cleared;
    testhome::writeFile("kept.ini", "[Graphics]\n");
    // A file that can already be written counts as success and must leave no reason behind.
    EXPECT_TRUE(makeFileWritable("kept.ini"));
    EXPECT_STREQ(pendingFailReason(), "");
    // A missing file is a failure with its own reason, different from that of an attribute that
    // cannot be cleared.
    EXPECT_FALSE(makeFileWritable("missing.ini"));
    EXPECT_STREQ(pendingFailReason(), "missing.ini: the file does not exist");
    // The file exists and was writable a moment ago, so the failure below comes from this switch
    // alone.
    setMakeFileWritableFailure(true);
    EXPECT_FALSE(makeFileWritable("kept.ini"));
    EXPECT_STREQ(pendingFailReason(), "kept.ini: its read-only attribute cannot be cleared");
    // The switch outlives the test and would make later calls fail. The checks above are EXPECTs,
    // which let the test go on, so this line is reached even when one of them fails.
    setMakeFileWritableFailure(false);
}

TEST(SettingsReasonsDeathTest, TheSettingsReadPathStopsWithItsReasons) {
    testhome::clearProgramFolder();
    const SFolderClearedAfter cleared;
    // The settings file has to exist: without it makeFileWritable would give the reason for a
    // missing file instead of the one expected below.
    settingsfile::writeSettings("[Graphics]\n[Sound]\n[Control]\n[Debug]\n[Editor]\n");
    // The failure switch is set inside the child process, so it needs no turning back here, unlike
    // in the test above.
    EXPECT_EXIT(
        {
            setMakeFileWritableFailure(true);
            loadSettings();
        },
        testing::ExitedWithCode(1),
        stops(".\\system\\grimholt.ini: its read-only attribute cannot be cleared",
              "Please copy Grimholt to your hard drive"));
    // absent.ini is not written by this test, so opening it fails, and the reason carries the
    // system's own words for the error in brackets.
    EXPECT_EXIT(
        {
            char out[16];
            gIni.getProfileString("Graphics", "gamma", "", out, sizeof out, "absent.ini");
        },
        testing::ExitedWithCode(1),
        stops("absent.ini: cannot be opened for reading (No such file or directory)",
              "cIni::getProfileString: Unable to open input"));
}

// ---------------------------------------------------------------------------------------------
// The message table
// ---------------------------------------------------------------------------------------------

TEST(MessageTableReasonsDeathTest, TheLineAndTheRuleItBreaksAreNamed) {
    const SFolderClearedAfter cleared;
    const std::string header = "; table\n0\n; fonts\n0\n; face\n\"Sans\"\n";
    std::string fiveHundredAndOne;
    for (int i = 0; i < 501; ++i)
        fiveHundredAndOne += "\"k" + std::to_string(i) + "\", \"v\"\n";
    // As with pod.ini, the text is captured by copy, for the file is written later, when the row
    // runs.
    const auto table = [](std::string text) {
        return [=] { testhome::writeFile("msg.txt", text); };
    };
    const auto load = [] { loadMessageTable("msg.txt"); };
    // Faults in the form of a line share this report, so the line number and the broken rule come
    // from the reason. A bad version and too many entries have reports of their own.
    const char* const unreadable = "Error reading msg.txt";
    refusal::expectAll({
        {"version", table("; table\n1\n; fonts\n0\n; face\n\"Sans\"\n"), load,
         "msg.txt: format version 1, only version 0 is known", "Unknown message file version"},
        {"no version", table("; table\nzero\n"), load,
         "msg.txt: line 2: no format version number", "Unknown message file version"},
        {"face", table("; table\n0\n; fonts\n0\n; face\nSans\n"), load,
         "msg.txt: line 6: no OS-font face name in double quotes (at most 255 characters)",
         unreadable},
        {"long key", table(header + "\"a\", \"b\"\n\"" + std::string(128, 'k') + "\", \"v\"\n"),
         load, "msg.txt: line 8: the English text is longer than 127 characters", unreadable},
        {"long value", table(header + "\"k\", \"" + std::string(256, 'v') + "\"\n"), load,
         "msg.txt: line 7: the translation is longer than 255 characters", unreadable},
        {"no comma", table(header + "\"Yes\" \"Ja\"\n"), load,
         "msg.txt: line 7: no comma after the English text", unreadable},
        {"empty key", table(header + "\"\", \"nothing\"\n"), load,
         "msg.txt: line 7: the English text is empty", unreadable},
        {"unquoted key", table(header + "  Yes, \"Ja\"\n"), load,
         "msg.txt: line 7: the English text does not start with a double quote", unreadable},
        {"open value", table(header + "\"Yes\", \"Ja\n"), load,
         "msg.txt: line 7: the translation has no closing double quote", unreadable},
        {"501 entries", table(header + fiveHundredAndOne), load,
         "msg.txt: line 507: entry 501, the table holds at most 500",
         "Too many messages in msg.txt"},
    });
}

} // namespace
