// modelbuild.h - the deformable model build: its project record (the .POS file, the skeleton
// and the optional segmented S3D scene, the build mode and the batch face targets), the project
// header that starts every level-of-detail precompute file, the batch-line syntax, the
// precompute-file handshake with the user, and the build's error text.
//
// The build itself (CDeformableModel::buildFromProject, setLodFromMesh, determinePartsFromS3D,
// packTextureSet, addTextureSet, setBoneOrigins) is declared with the model in
// skeletal/deformable.h and defined in this folder. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

class CDeformableModel;
class LodMesh;

constexpr int32_t MODEL_BUILD_PATH_SIZE = 256;   // bytes of each project path (255 characters)
constexpr int32_t BUILD_ERROR_SIZE = 504;        // bytes of gBuildError (503 characters)
constexpr uint32_t LOD_COMPLETE_TICKS = 3538944; // clock ticks the completion window stays (3 s)

enum EModelBuildMode { eBuildInteractive = 0, eBuildQuickTest = 1, eBuildBatch = 2 };

// One build's inputs; a new record is all zeros.
struct SModelBuildProject {
    char posFilename[MODEL_BUILD_PATH_SIZE]; // the .POS file: bones, first frame, mesh, weights
    char sklFilename[MODEL_BUILD_PATH_SIZE]; // the skeleton the model is built for
    char s3dFilename[MODEL_BUILD_PATH_SIZE]; // the segmented S3D scene; empty: one part
    int32_t lodFaceTarget;    // batch: face count at which the main mesh's precompute stops
    int32_t shadowFaceTarget; // batch: the same for the shadow mesh
    int32_t buildMode;        // EModelBuildMode
    int32_t forShadows;       // 1 while the shadow mesh's precompute file is in use

    SModelBuildProject() { clear(); }
    // Every byte zero.
    void clear();
    // The ten header lines: comments and version 1, the three quoted paths, forShadows.
    void write(std::FILE* file) const;
    // Clears the record and reads a header written by write (the version is not checked; each
    // path is read within its 255 characters, an empty quoted path reads empty).
    void read(std::FILE* file);
    // One batch line: three quoted paths, or two (no scene), each within 255 characters, then
    // optionally ", lodFaceTarget, shadowFaceTarget" (missing numbers are 0). 1, or 0 when the
    // line does not start with two quoted paths.
    int32_t parseBatchLine(const char* line);
};

// The reason the last build failed (empty when the user cancelled); emptied when a build starts.
extern char gBuildError[BUILD_ERROR_SIZE];
// Writes the reason of a failed build into gBuildError (format with one %s: path) and answers 0,
// the build's failure result.
int32_t failBuild(const char* format, const char* path);

// Opens the mesh's precompute file for writing, keeps it in the mesh and writes the project
// header into it: 1, or 0 with "Can't create mesh precompute file." in gBuildError when it cannot
// be created.
int32_t createLodPrecomputeFile(LodMesh& mesh, const SModelBuildProject& project);
// Makes sure the mesh's collapse order is available, asking the user about an existing
// precompute file: 1 loaded or computed, 0 no LOD work wanted (always in quick test), -1 the file
// could not be loaded (reported in an error box) or created (the reason in gBuildError).
int32_t prepareLods(LodMesh& mesh, const SModelBuildProject& project, int32_t displayMode);
// The completion sound "dixie.wav", then the box "LOD generation complete!" (messageBox set) or
// a text window with it for LOD_COMPLETE_TICKS of the clock.
void announceLodComplete(int32_t messageBox);

// The skeleton editor's entries: build one model from the files the user picks (interactive or
// quick test, saved as a .dfm on success), and build every project of a batch list in batch
// mode.
void buildDeformableModelFromMenu();
void runBatchBuildList();
// Builds each batch line of the open text file in batch mode, one model per line: the number of
// lines built, lines that do not parse skipped. Failures are listed in an error box each
// (interactive) and go on.
int32_t runBatchBuildFile(std::FILE* file);
