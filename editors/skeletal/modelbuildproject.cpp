// modelbuildproject.cpp - the model build's project record, its header text, batch lines and the
// precompute-file handshake (use, rebuild or skip a level-of-detail precompute file).
#include <cstring>

#include "editors/skeletal/modelbuild.h"
#include "foundation/clock.h"
#include "foundation/strutil.h"
#include "meshopt/lodmesh.h"
#include "foundation/screendevice.h"
#include "sound/sfx.h"
#include "sound/soundoutput.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

// Keeps a model build's settings and settles whether its level-of-detail collapse order is read
// from a precompute file or worked out anew. A project comes from a batch line or the menu, and
// its header text goes ahead of the mesh data in the precompute file, so reading that file means
// taking the header off first. Steps that fail quietly leave their text in this shared buffer and
// return 0 or -1; the menu shows it when it isn't empty.
char gBuildError[BUILD_ERROR_SIZE] = {};

// The format needs exactly one %s, for the path. The 0 it returns lets a build step fail with a
// single return statement.
int32_t failBuild(const char* format, const char* path) {
    std::snprintf(gBuildError, sizeof gBuildError, format, path);
    return 0;
}

// Zeroing the raw bytes gives empty paths and zero numbers, which holds only while the record is
// plain data without constructors or virtual methods.
void SModelBuildProject::clear() { std::memset(this, 0, sizeof *this); }

// Each value follows a comment line that read skips unseen, so the order of the pairs matters and
// their wording doesn't. The quotes let a path hold spaces or be empty. The build mode and face
// targets aren't stored.
void SModelBuildProject::write(std::FILE* file) const {
    std::fprintf(file, "// version\n1\n");
    std::fprintf(file, "// posFilename\n\"%s\"\n", posFilename);
    std::fprintf(file, "// sklFilename\n\"%s\"\n", sklFilename);
    std::fprintf(file, "// s3dFilename\n\"%s\"\n", s3dFilename);
    std::fprintf(file, "// forShadows\n%d\n", forShadows);
}

void SModelBuildProject::read(std::FILE* file) {
    clear();
    int version = 0;
    // The scans of the header in order; a path that is "" leaves its field empty.
    (void)std::fscanf(file, "%*[^\n]\n");
    (void)std::fscanf(file, "%d\n", &version);
    // Same order as in write. For an empty path the second scan takes the opening quote and fails
    // on the closing one, which the third scan then consumes.
    char* const paths[] = {posFilename, sklFilename, s3dFilename};
    for (char* path : paths) {
        path[0] = '\0';
        (void)std::fscanf(file, "%*[^\n]\n");
        (void)std::fscanf(file, " \"%255[^\"]", path);
        (void)std::fscanf(file, "\"\n");
    }
    (void)std::fscanf(file, "%*[^\n]\n");
    (void)std::fscanf(file, "%d\n", &forShadows);
}

// Takes two or three quoted paths and up to two numbers; returns 0 for a line without at least two
// paths.
int32_t SModelBuildProject::parseBatchLine(const char* line) {
    int used = -1;
    posFilename[0] = sklFilename[0] = s3dFilename[0] = '\0';
    (void)std::sscanf(line, "\"%255[^\"]\", \"%255[^\"]\", \"%255[^\"]\"%n", posFilename,
                      sklFilename, s3dFilename, &used);
    // %n is stored only when all before it matched, so -1 means there is no third path. For
    // "a.pos", "b.skl", 500, 100 the second scan sets used to 16, and the numbers are read from
    // the comma there.
    if (used < 0) {
        posFilename[0] = sklFilename[0] = s3dFilename[0] = '\0';
        (void)std::sscanf(line, "\"%255[^\"]\", \"%255[^\"]\"%n", posFilename, sklFilename, &used);
        s3dFilename[0] = '\0';
        if (used < 0) return 0;
    }
    // Both numbers are optional: sscanf leaves an unmatched one alone, so they start at 0.
    lodFaceTarget = 0;
    shadowFaceTarget = 0;
    (void)std::sscanf(line + used, " , %d , %d", &lodFaceTarget, &shadowFaceTarget);
    return 1;
}

// On success the file stays open with the header written, ready for the simplify call that follows
// in prepareLods.
int32_t createLodPrecomputeFile(LodMesh& mesh, const SModelBuildProject& project) {
    mesh.closeCache();
    mesh.cacheFile = mesh.openCache("wt");
    if (!mesh.cacheFile) {
        copyString(gBuildError, sizeof gBuildError, "Can't create mesh precompute file.");
        return 0;
    }
    project.write(mesh.cacheFile);
    return 1;
}

namespace {

// The existing file's pick list: 0 use it, 1 rebuild it, 2 or Esc leave it.
int32_t askAboutExistingFile(const SModelBuildProject& project) {
    // Both lists keep the same order of answers, because prepareLods reads the index without
    // asking which list was shown.
    CPickList list;
    if (project.forShadows) {
        list.add("Use the file and select a shadow LOD now.");
        list.add("Rebuild shadow LOD, recreating the precompute file.");
        list.add("Don't select a shadow LOD at this time.  I can always use the precompute "
                 "file later.");
        return list.run("Precomputed LOD exists for this model for shadow LOD", -1, 0);
    }
    list.add("Use the file and select LODs now.");
    list.add("Rebuild LODs, recreating the precompute file.");
    list.add("Don't select LODs at this time.  I can always use the precompute file later.");
    return list.run("Precomputed LOD exists for this model", -1, 0);
}

// The collapse order of an existing file: 1, or -1 after the error box.
int32_t loadPrecomputeFile(LodMesh& mesh) {
    mesh.closeCache();
    mesh.cacheFile = mesh.openCache("rt");
    if (!mesh.cacheFile) {
        gEdTools->error("Error loading precompute file.");
        return -1;
    }
    // Reading the header moves the file position on to the mesh data that loadCache expects. The
    // header's values are dropped; the caller's project stays in force.
    SModelBuildProject scratch;
    scratch.read(mesh.cacheFile);
    const int32_t loaded = mesh.loadCache(mesh.cacheFile);
    mesh.closeCache();
    if (!loaded) {
        gEdTools->error("Error loading precompute file.");
        return -1;
    }
    return 1;
}

} // namespace

// Returns 1 when a collapse order was loaded or made, 0 when the user or the quick test wants
// none, and -1 on failure.
int32_t prepareLods(LodMesh& mesh, const SModelBuildProject& project, int32_t displayMode) {
    if (project.buildMode == eBuildQuickTest) return 0;
    mesh.degradeInteractive(0, displayMode);
    if (mesh.cacheExists()) {
        const int32_t choice = askAboutExistingFile(project);
        if (choice == 0) return loadPrecomputeFile(mesh);
        if (choice != 1) return 0;
    } else {
        const int32_t yes =
            project.forShadows
                ? gEdTools->askYesNo("No precompute file exists.  Generate an LOD for shadows now?")
                : gEdTools->askYesNo("No precompute file exists.  Generate a LODs now?");
        if (!yes) return 0;
    }
    if (!createLodPrecomputeFile(mesh, project)) return -1;
    mesh.simplify(0, displayMode);
    announceLodComplete(1);
    return 1;
}

void announceLodComplete(int32_t messageBox) {
    soundStart();
    startSfx("dixie.wav");
    if (messageBox) {
        gEdTools->message("LOD generation complete!");
    } else {
        gEdTools->showText("LOD generation complete!");
        // The unsigned difference survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 counts as
        // 32 ticks.
        const uint32_t start = readClock();
        while (readClock() - start < LOD_COMPLETE_TICKS) pagePresent();
        gEdTools->closeWindow();
    }
    soundStop();
}
