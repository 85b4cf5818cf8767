// podverify.cpp - the archive checks as the user sees them: CPodFile::checkCrc run under the
// editor toolkit's progress window, failure list and status lines, and the status line of an
// archive patch's whole-file CRC.
#include "foundation/podfile.h"

#include "foundation/podpatch.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

namespace {

constexpr const char* PROGRESS_TITLE = "Checking individual file CRCs";
constexpr const char* FAILURE_TITLE = "!!!CRC CHECK FAILED!! on these files:";

// The windows of one check: the progress window while the members are checked.
struct SCheckWindows {
    const CPodFile* pod;
    bool progressOpen;
};

void showMemberProgress(void* context, int32_t offset, int32_t end) {
    auto* windows = static_cast<SCheckWindows*>(context);
    if (!windows->progressOpen) {
        gEdTools->openPercentageWindow(PROGRESS_TITLE);
        windows->progressOpen = true;
    }
    gEdTools->updatePercentageWindow(float(offset), float(end));
}

void closeProgress(SCheckWindows* windows) {
    if (!windows->progressOpen) return;
    gEdTools->closeWindow();
    windows->progressOpen = false;
}

void showWholeFileCheck(void* context) {
    auto* windows = static_cast<SCheckWindows*>(context);
    closeProgress(windows);
    gEdTools->showStatus("Verifying CRC for %s...", windows->pod->path);
}

void showWholeFileCrc(const char* fileName) {
    gEdTools->showStatus("Computing CRC over entire pod: %s...", fileName);
}
// The file manager reports an archive patch's whole-file CRC on the status line.
[[maybe_unused]] const bool sPodCrcProgressFilled = (gPodCrcProgress = showWholeFileCrc, true);

} // namespace

int CPodFile::verifyPodCrc() const {
    SCheckWindows windows = {this, false};
    SPodCrcProgress progress;
    progress.member = showMemberProgress;
    progress.wholeFile = showWholeFileCheck;
    progress.context = &windows;
    SPodCrcCheck check;
    const int result = checkCrc(&check, &progress);
    closeProgress(&windows);
    if (!check.failedMembers.empty()) {
        CPickList failures;
        for (int32_t index : check.failedMembers) failures.add(directory[index].name);
        failures.run(FAILURE_TITLE, 0, 0);
    }
    return result;
}

int verifyPodFile(const char* fileName) {
    CPodFile pod;
    if (!pod.openPodFile(fileName)) return 0;
    return pod.verifyPodCrc();
}
