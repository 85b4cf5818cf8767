// modelbuildmenu.cpp - where the skeleton editor offers the model build: one model from files the
// user picks, and a batch list of projects built in batch mode.
#include <cstring>
#include <new>
#include <string>

#include "editors/skeletal/modelbuild.h"
#include "editors/skeletal/skeleditsettings.h"
#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "skeletal/deformable.h"
#include "skeletal/modelmanager.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

namespace {

constexpr int32_t BATCH_LINE_SIZE = 1024;

// Builds one project into a fresh model bound to the project's skeleton; saves it when asked.
int32_t buildProject(SModelBuildProject& project, bool offerSave) {
    // A skeleton name typed into a batch list may name nothing: that build fails, the rest go on.
    if (!isPlainName(project.sklFilename) || getFileSize("data", project.sklFilename) < 0) {
        std::snprintf(gBuildError, sizeof gBuildError, "Can't open %s", project.sklFilename);
        return 0;
    }
    CDeformableModel* model = new (std::nothrow) CDeformableModel;
    if (!model) GTFO("buildProject - out of memory!");
    model->setSkeletonName(project.sklFilename);
    model->setSkeleton(loadSkeleton(project.sklFilename));
    const int32_t built = model->buildFromProject(project);
    if (built && offerSave) {
        char name[EDTOOLS_FILENAME_SIZE] = {};
        std::string failure;
        if (gEdTools->inputFilename("Save deformable model as", "models", "dfm", name, 0) &&
            !model->trySave(name, &failure))
            gEdTools->error("%s", failure.c_str());
    }
    delete model;
    freeAllSkeletons();
    return built;
}

} // namespace

void buildDeformableModelFromMenu() {
    SModelBuildProject project;
    if (!gEdTools->browseForFile("Select .POS file to build a model from", "*.pos", lastPOSimported,
                                 lastPOSimported[0] ? 1 : 0))
        return;
    copyString(project.posFilename, sizeof project.posFilename, lastPOSimported);
    char skeleton[MAX_PATH_SIZE] = {};
    if (!gEdTools->chooseFile("Select skeleton to build for", "data", "*.skl", skeleton, 0)) return;
    copyString(project.sklFilename, sizeof project.sklFilename, skeleton);
    // Escape here builds the model as one part.
    char scene[MAX_PATH_SIZE] = {};
    if (gEdTools->browseForFile("Select segmented S3D file for the parts (Esc: one part)", "*.s3d",
                                scene, 0))
        copyString(project.s3dFilename, sizeof project.s3dFilename, scene);
    CPickList modes;
    modes.add("Interactive build");
    modes.add("Quick test build");
    modes.add("Batch precompute");
    const int32_t mode = modes.run("Build mode", 0, 0);
    if (mode < 0) return;
    project.buildMode = mode;
    if (!buildProject(project, mode != eBuildBatch) && gBuildError[0])
        gEdTools->error("%s", gBuildError);
}

int32_t runBatchBuildFile(std::FILE* file) {
    int32_t built = 0;
    char line[BATCH_LINE_SIZE];
    while (std::fgets(line, sizeof line, file)) {
        SModelBuildProject project;
        if (!project.parseBatchLine(line)) continue;
        project.buildMode = eBuildBatch;
        built += buildProject(project, false);
    }
    return built;
}

void runBatchBuildList() {
    char path[MAX_PATH_SIZE] = {};
    if (!gEdTools->browseForFile("Select batch build list", "*.txt", path, 0)) return;
    std::FILE* file = DEBUG_FOPEN(path, "rt");
    if (!file) {
        gEdTools->error("Can't open %s", path);
        return;
    }
    runBatchBuildFile(file);
    DEBUG_FCLOSE(file);
}
