// filemanagerbuild.cpp - the file manager's archive build: the list, the names, the replaced
// archive's trail and CRCs, the missing files, the writer under a progress window, the remount
// and the result with its tools.
#include "editors/files/filemanager.h"

#include <ctime>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "editors/files/filemanagerinternal.h"
#include "foundation/fileio.h"
#include "foundation/pod.h"
#include "foundation/podbuild.h"
#include "foundation/podfile.h"
#include "foundation/strutil.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

namespace {

constexpr int VOLUME_SIZE = 80; // 79 characters

// The file layer as the archive writer reaches files: program paths, tracked opens.
SPodBuildIo fileLayerIo() {
    SPodBuildIo io;
    io.openSource = [](void*, const char* source) { return DEBUG_FOPEN(source, "rb"); };
    io.createTemp = [](void*, const char* target, std::string* temp) {
        return openSaveTemp(target, "wb", temp);
    };
    io.closeFile = [](void*, std::FILE* stream) { return DEBUG_FCLOSE(stream); };
    io.replaceTarget = [](void*, const char* temp, const char* target) {
        return replaceWithTemp(temp, target);
    };
    io.removeFile = [](void*, const char* path) { return removeFile(path); };
    return io;
}

void showBuildProgress(void*, int64_t done, int64_t total) {
    gEdTools->updatePercentageWindow(float(done), float(total));
}

// What the replaced archive brings: its audit records (into the audit list) and its members
// with their CRCs (computed for the versions that store none). A missing or unreadable archive
// counts as empty.
void readReplacedArchive(const char* podName, std::vector<SPodOldMember>& members) {
    SFileInfo info;
    if (!diskFileInfo(podName, &info)) return;
    CPodFile old;
    if (!old.openPodFile(podName)) return;
    for (int32_t i = 0; i < old.auditCount; ++i) {
        SPodAuditRecord record;
        old.getAuditRecord(&record, i);
        addAuditRecord(&record);
    }
    const bool computeCrcs = old.version < 2;
    if (computeCrcs)
        gEdTools->showStatus("Upgrading version 1 Pod...Computing individual file CRCs");
    for (int32_t i = 0; i < old.count; ++i) {
        const SPodEntry& entry = old.directory[i];
        const uint32_t crc = computeCrcs ? old.computeOneFileCRC(i) : entry.crc;
        members.push_back({entry.name, entry.time, entry.size, crc});
    }
}

} // namespace

void fileManager::remountAll() {
    gEdTools->showStatus("Remounting all pods...");
    gPod->dismountAll();
    gPod->readPodIni();
}

int fileManager::buildPod(const char* podName, const char* volumeName) {
    SAuditListScope auditScope; // the audit list lives only during the build

    // 1. The file list.
    gEdTools->showStatus("Sorting file list...");
    if (!readExtractList()) return 0;
    if (fileCount == 0) {
        gEdTools->error("No files!!");
        return 0;
    }

    // 2. The archive's name.
    char name[EDTOOLS_FILENAME_SIZE] = "";
    if (podName) {
        copyString(name, sizeof name, podName);
    } else if (!gEdTools->inputFilename("Enter name of .POD to build", "", "pod", name, 0)) {
        return 0;
    }
    // The archive goes into the program folder: a name with a folder, a drive or ".." is refused.
    if (!isPlainName(name)) {
        gEdTools->error("Can't create %s", name);
        return 0;
    }
    const int32_t attributes = getFileAttributes(nullptr, name);
    if (attributes >= 0 && (attributes & eAttrReadOnly)) {
        gEdTools->error("%s exists and is read only.  Cannot build POD.", name);
        return 0;
    }

    // 3. The volume name.
    char volume[VOLUME_SIZE] = "";
    if (volumeName) {
        copyString(volume, sizeof volume, volumeName);
    } else if (!gEdTools->inputString("Enter volume name", volume, sizeof volume, 0)) {
        return 0;
    }
    clearAuditList();

    // 4. The user and the time of this build's records.
    if (!getUserName()) return 0;
    SPodBuildInput input;
    input.userName = userName();
    input.buildTime = int32_t(std::time(nullptr));
    input.volumeName = volume;
    input.target = name;

    // 5. The replaced archive: its trail, its members' CRCs; the members no longer listed.
    readReplacedArchive(name, input.oldMembers);
    input.oldAudit.assign(auditList(), auditList() + auditListCount());
    gEdTools->showStatus("Generating audit records for deleted files...");

    // 6.-8. The files, from the disk only; missing ones end the build.
    gEdTools->showStatus("Checking files...");
    CPickList missing;
    for (int32_t i = 0; i < fileCount; ++i) {
        SFileInfo info;
        if (diskFileInfo(fileList[i], &info))
            input.members.push_back({fileList[i], fileList[i], info.size, info.time});
        else
            missing.add(fileList[i]);
    }
    if (missing.getCount() > 0) {
        char title[EDTOOLS_MESSAGE_SIZE];
        std::snprintf(title, sizeof title,
                      "Couldn't build %s because the following files don't exist on the hard "
                      "disk",
                      name);
        missing.run(title, 0, 0);
        return 0;
    }

    // 9.-11. The archive, written beside the old one and renamed over it.
    gEdTools->showStatus("Creating %s...", name);
    char progressTitle[EDTOOLS_MESSAGE_SIZE];
    std::snprintf(progressTitle, sizeof progressTitle, "Building %s...", name);
    gEdTools->openPercentageWindow(progressTitle);
    SPodBuildProgress progress;
    progress.member = showBuildProgress;
    const SPodBuildResult result = writePod2Archive(input, fileLayerIo(), &progress);
    gEdTools->closeWindow();
    switch (result.error) {
    case ePodBuildDone:
        break;
    case ePodBuildCannotCreate:
    case ePodBuildCannotReplace:
        gEdTools->error("Can't create %s", name);
        return 1;
    case ePodBuildCannotOpen:
        gEdTools->error("Can't open %s", result.file.c_str());
        return 1;
    case ePodBuildReadError:
        gEdTools->error("Error reading %s", result.file.c_str());
        return 1;
    case ePodBuildWriteError:
        gEdTools->error("Error writing %s", name);
        return 1;
    case ePodBuildTooLarge:
        gEdTools->error("Error writing %s: the archive would be 2 GB or larger", name);
        return 1;
    }

    // 12. The archives as they are now.
    remountAll();

    // 13. The result, with the tools for the new archive.
    char text[EDTOOLS_MESSAGE_SIZE];
    std::snprintf(text, sizeof text,
                  "Successfully built %s\n\n%d files totaling %d bytes\n\n%d files added\n%d "
                  "files removed\n%d files changed\n\nTotal pod size %d bytes",
                  name, int(input.members.size()), int(result.dataBytes), int(result.added),
                  int(result.removed), int(result.changed), int(result.podSize));
    for (int choice = 3;;) {
        CPickList done;
        done.add("Catalog the pod");
        done.add("View audit trail");
        done.add("Verify CRC");
        done.add("OK");
        choice = done.run(text, choice, 0);
        if (choice == 0)
            catalogPod(name);
        else if (choice == 1)
            viewAuditTrail(name);
        else if (choice == 2)
            verifyPod(name);
        else
            break;
    }
    return 1;
}
