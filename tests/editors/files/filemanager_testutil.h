// filemanager_testutil.h - shared by the file manager's tests: the editor toolkit's headless
// test frame (tests/ui/edtools_testutil.h) over an emptied program folder, the mount table and
// the file-information hooks as start-up registers them, a fixed time zone, a known user, and
// the dialog driver that answers the boxes (tests/support/dialogs.h).
#pragma once

#include "tests/ui/edtools_testutil.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "editors/files/filemanager.h"
#include "foundation/fileio.h"
#include "foundation/pod.h"
#include "foundation/podfile.h"
#include "foundation/standin.h"
#include "tests/foundation/podfile_testwriter.h"
#include "tests/support/dialogs.h"

namespace fmtest {

// A fixed calendar time: 1999-07-04 13:05:09 UTC.
constexpr int32_t JULY_4_1999 = 931093509;

class CFileManagerTest : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        edtest::CToolkitTest::SetUp();
        setenv("TZ", "UTC0", 1);
        tzset();
        resetFileInfoHooksForTest();
        addGetFileInfoHook(podFileInfoHook);
        addGetFileInfoHook(getDiskFileInfo);
        gPod->dismountAll();
        setFileManagerUserForTest("tester");
        setNoSystemUserForTest(false);
        gFileManager.quiet = 0;
        gFileManager.askBeforeOverwrite = 1;
        clearStandIns();
    }
    void TearDown() override {
        setOpenFailure(nullptr);
        setWriteFailure(nullptr, 0);
        setRenameFailure(nullptr);
        gFileManager.closeExtractFile();
        gPod->dismountAll();
        resetFileInfoHooksForTest();
        edtest::CToolkitTest::TearDown();
    }

    // The members of an archive in directory order, as the reader sees them.
    static std::vector<std::string> memberNames(const char* pod) {
        CPodFile file;
        std::vector<std::string> names;
        if (!file.openPodFile(pod)) return names;
        for (int32_t i = 0; i < file.count; ++i) names.push_back(file.directory[i].name);
        return names;
    }
    // Its audit records.
    static std::vector<SPodAuditRecord> auditOf(const char* pod) {
        CPodFile file;
        std::vector<SPodAuditRecord> records;
        if (!file.openPodFile(pod)) return records;
        for (int32_t i = 0; i < file.auditCount; ++i) {
            SPodAuditRecord record;
            file.getAuditRecord(&record, i);
            records.push_back(record);
        }
        return records;
    }
    // Sets a file's modification time.
    static void touch(const std::string& path, int32_t time) {
        ASSERT_EQ(setFileTime(path.c_str(), time), 1) << path;
    }
};

} // namespace fmtest
