// modelbuild.cpp - building a deformable model from a project: the .POS file's bones, reference
// frame, mesh and skin weights checked against the skeleton, cut into parts, its textures copied
// and crammed, its mesh simplified into levels of detail (or, in batch mode, only the
// precompute files written); the bone origins, texture packing and derived texture sets.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "editors/skeletal/bonestructure.h"
#include "editors/skeletal/modelbuild.h"
#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/safesave.h"
#include "foundation/strutil.h"
#include "meshopt/lodmesh.h"
#include "raster/texturecache.h"
#include "shape/cram.h"
#include "skeletal/deformable.h"
#include "skeletal/edithelpers.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

namespace {

constexpr int32_t CRAM_PAGE_SIZE = 256;
constexpr int32_t CRAM_NAME_LENGTH = 64;
constexpr int32_t BATCH_CRAM_OPTION = 30;
// Goes into ints[3] of ordinary faces. setLodFromMesh reads that slot back for caps only, so the
// value never reaches the model.
constexpr int32_t NO_MATCHING_PART = -99999;
constexpr int32_t TEXTURE_DIRECTORY_SIZE = 260; // the input's buffer (259 characters)
constexpr size_t COPY_BLOCK = 4096;

// The .POS file of one build, closed on every way out.
struct SPosFile {
    std::FILE* file = nullptr;
    ~SPosFile() { close(); }
    // A second call does nothing, because the first leaves file null. The build can therefore
    // close early and still rely on the destructor for its early returns.
    void close() {
        if (file) DEBUG_FCLOSE(file);
        file = nullptr;
    }
};

// The file name of a path without folder and extension.
std::string baseNameOf(const char* path) {
    char name[MAX_PATH_SIZE];
    splitPath(path, nullptr, nullptr, name, nullptr);
    return name;
}

// The mismatch list: each entry shows one hierarchy until Esc.
void showHierarchyMismatch(const CBoneStructure& pos, const char* posName,
                           const CBoneStructure& skeleton, const char* skeletonName) {
    CPickList list;
    char line[MODEL_BUILD_PATH_SIZE + 16];
    std::snprintf(line, sizeof line, "Display %s", posName);
    list.add(line);
    std::snprintf(line, sizeof line, "Display %s", skeletonName);
    list.add(line);
    int32_t last = 0;
    for (;;) {
        const int32_t choice = list.run(gBuildError, last, 0);
        if (choice < 0) break;
        // Choices are compared in the order the entries were added: 0 is the .POS file's
        // hierarchy, 1 the skeleton's. Passing the last choice back into run keeps the list on the
        // entry just viewed.
        if (choice == 0)
            pos.showHierarchy(posName);
        else
            skeleton.showHierarchy(skeletonName);
        last = choice;
    }
}

// Copies one texture from the texture directory into "art": 1 copied or skipped, 0 when the
// user stopped the build or the copy failed (the reason in gBuildError; a destination that
// cannot be replaced, such as a read-only one, stays as it was).
int32_t copyTexture(const char* directory, const char* textureName, bool batch) {
    // The model names its textures .raw while the art to copy is .tga, so "wall.raw" is looked for
    // as "wall.tga".
    const std::string file = baseNameOf(textureName) + ".tga";
    const std::string source = std::string(directory) + file;
    std::FILE* in = DEBUG_FOPEN(source.c_str(), "rb");
    std::string opened = source;
    if (!in && file.find("gore") != std::string::npos) {
        // The shared enemy textures' drive; a drive-letter path names no folder on this host,
        // so this finds nothing here and the build goes on as for any missing texture.
        opened = "t:\\enemy\\" + file;
        in = DEBUG_FOPEN(opened.c_str(), "rb");
    }
    char destination[MAX_PATH_SIZE];
    joinPath(destination, "art", file.c_str());
    gEdTools->showStatus("Copying %s -> %s", opened.c_str(), destination);
    if (!in) {
        // A missing texture does not stop a batch build, where nobody is there to answer.
        // Otherwise the user's answer is the result, and a 0 ends the build with gBuildError still
        // empty, which marks a cancel.
        if (batch) return 1;
        return gEdTools->confirm("Can't open %s.  Keep going anyway?", source.c_str());
    }
    CSafeSave save("art", file.c_str());
    std::FILE* out = save.open("wb");
    if (!out) {
        DEBUG_FCLOSE(in);
        return failBuild("Can't create %s", destination);
    }
    char block[COPY_BLOCK];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0)
        if (std::fwrite(block, 1, got, out) != got) break;
    // fread gives 0 both at the end of the input and on an error, so the stream has to be asked
    // which it was, and before it is closed.
    const bool readFailed = std::ferror(in) != 0;
    DEBUG_FCLOSE(in);
    if (readFailed) return failBuild("Error reading %s", opened.c_str()); // the save is dropped
    if (!save.commit()) return failBuild("Error writing %s", destination);
    return 1;
}

} // namespace

void CDeformableModel::setBoneOrigins(const CBoneStructure& bones) {
    for (int32_t b = 0; b < bones.boneCount && b < MAX_BONES; ++b)
        boneOrigins[b] = bones.bones[b].local.getTranslation();
}

// Measures how much of each texture LOD 0 uses, caps included, hands those rectangles to the cram
// calls and returns the result of their textureList. The page count and page names stay with the
// cram calls, where buildFromProject fetches them, so they must be read before the next set is
// packed.
int32_t CDeformableModel::packTextureSet(const char* baseName, int32_t pageCount, int32_t pageSize,
                                         int32_t set, int32_t option) {
    const SKfmCramCalls& cram = kfmCramCalls();
    cram.listReset(1);
    cram.setMaxNameLength(CRAM_NAME_LENGTH);
    const int32_t all = lodCount > 0 ? triCount[0] + capTriCount[0] : 0;
    for (int32_t t = 0; t < textureCount; ++t) {
        // The limits start inverted so that the first corner replaces all four of them.
        int32_t minU = INT32_MAX, minV = INT32_MAX, maxU = -INT32_MAX, maxV = -INT32_MAX;
        bool used = false;
        for (int32_t i = 0; i < all; ++i) {
            if (triTexture[0][i] != t) continue;
            used = true;
            for (int c = 0; c < 3; ++c) {
                minU = std::min<int32_t>(minU, triList[0][i].u[c]);
                minV = std::min<int32_t>(minV, triList[0][i].v[c]);
                maxU = std::max<int32_t>(maxU, triList[0][i].u[c]);
                maxV = std::max<int32_t>(maxV, triList[0][i].v[c]);
            }
        }
        // An unused texture is left out: its limits are still the inverted start values, and
        // multiplying those by 256 would overflow. Stored coordinates are 1/256 texels and the
        // list takes 1/65536 texels, so texel 10.5 is stored as 2688 and passed as 688128. The
        // largest, 65535 x 256 = 16776960, fits an int32_t.
        if (used)
            cram.listAdd(textureSets[set][t].name, minU * 256, minV * 256, maxU * 256, maxV * 256);
    }
    SCramOptions options;
    cram.initOptions(&options);
    copyString(options.baseName, sizeof options.baseName, baseName);
    options.pageSize = pageSize;
    options.pageCount = pageCount;
    options.timeLimit = option;
    const int32_t written = cram.textureList(&options);
    // Pages may just have been rewritten under names the cache already holds, so the old images
    // must go.
    flushTextureCache();
    return written;
}

// Derives a further set from set 0 by renaming. With the pattern "%s_red", "wall.raw" becomes
// "wall_red.raw" if "wall_red.tga" is in "art"; otherwise the entry keeps set 0's texture. Only
// the first "%s" is replaced, and a pattern without one names the same file for each texture.
void CDeformableModel::addTextureSet(const char* pattern) {
    if (textureSetCount >= MAX_TEXTURE_SETS) GTFO("Can't add another texture set!");
    const int32_t set = textureSetCount++;
    const std::string form = pattern ? pattern : "";
    const size_t hole = form.find("%s");
    for (int32_t t = 0; t < textureCount; ++t) {
        // The pattern's "%s" takes the texture's name; nothing else in it is a format.
        const std::string base = baseNameOf(textureSets[0][t].name);
        const std::string name =
            hole == std::string::npos ? form : form.substr(0, hole) + base + form.substr(hole + 2);
        STextureRef& ref = textureSets[set][t];
        // The whole entry is copied first, so type and hint carry over and the name is already
        // right when no variant file is found.
        ref = textureSets[0][t];
        if (getFileSize("art", (name + ".tga").c_str()) >= 0)
            copyString(ref.name, sizeof ref.name, (name + ".raw").c_str());
    }
}

// Returns 1 when the build is done and 0 when it failed or was cancelled; gBuildError is empty
// after a cancel. The .POS file is read strictly front to back, and its skin weights come after
// the vertex list, so it stays open through the texture copying and cramming. Steps 1 to 10 work
// on the model's own lists, step 11 moves them into a LodMesh, and the later steps write
// simplified levels back over LOD 0 and up. Batch mode ends after step 12.
int32_t CDeformableModel::buildFromProject(SModelBuildProject& project) {
    const char* posPath = project.posFilename;
    const bool batch = project.buildMode == eBuildBatch;
    const bool quickTest = project.buildMode == eBuildQuickTest;

    // 1-2. The .POS file's bones and reference frame.
    gBuildError[0] = '\0';
    SPosFile pos;
    pos.file = DEBUG_FOPEN(posPath, "rt");
    if (!pos.file) return failBuild("Can't open %s", posPath);
    // Done only once the file is open, so a wrong path leaves the current model untouched.
    freeMemory();
    std::FILE* in = pos.file;
    int version = 0;
    skipLines(in, 1);
    (void)std::fscanf(in, "%d\n", &version);
    CBoneStructure* bonesOwned = new CBoneStructure;
    CBoneStructure* skeletonOwned = new CBoneStructure;
    // Sole owner of the two structures; the references below are just shorter names. Each return
    // from here on deletes both.
    struct SOwned {
        CBoneStructure* a;
        CBoneStructure* b;
        ~SOwned() {
            delete a;
            delete b;
        }
    } owned{bonesOwned, skeletonOwned};
    CBoneStructure& bones = *bonesOwned;
    CBoneStructure& skeletonBones = *skeletonOwned;
    int32_t frames = 0;
    bones.readBONheader(in, &frames, posPath);
    bones.readBONframe(in, 0, posPath);

    // 3. The hierarchy must be the skeleton's.
    skeletonBones.copyFromSkeleton(*getSkeleton());
    if (!bones.sameHierarchy(skeletonBones)) {
        std::snprintf(gBuildError, sizeof gBuildError,
                      "Heirarchy in %s does not match that in skeleton %s", posPath, skeletonFile);
        if (batch) return 0;
        // The list waits for the user, so the file is released before it opens.
        pos.close();
        showHierarchyMismatch(bones, posPath, skeletonBones, skeletonFile);
        return 0;
    }

    // 4-5. Counts, then the texture, triangle and vertex lists.
    int textures = 0, vertices = 0, triangles = 0;
    skipLines(in, 1);
    const long left = streamBytesLeft(in);
    // The order is textures, vertices, triangles, unlike the S3D header, which has triangles
    // second. Each list entry takes at least one byte, so a count above the bytes left cannot be
    // true: with 5000 bytes left, 2000000 triangles are refused before anything is allocated.
    if (std::fscanf(in, "%d,%d,%d\n", &textures, &vertices, &triangles) != 3 || textures < 0 ||
        textures > MAX_MODEL_TEXTURES || vertices < 0 || vertices > MAX_LOD_VERTICES ||
        vertices > left || triangles < 0 || triangles > left)
        return failBuild("%s is corrupt!", posPath);
    // The readers take their counts from the model, and the triangle reader checks corners against
    // vertexCount, so both allocations come first. Duplicate faces are removed while reading, so
    // triCount[0] may end up below the local triangles; use triCount[0] from here on.
    allocMemory(1, 1, textures, 1);
    allocLOD(0, vertices, triangles, 0);
    if (!readS3DTextureList(in) || !readS3DTriangles(in) || !readS3DVertices(in))
        return failBuild("%s is corrupt!", posPath);

    // 6. Parts.
    if (!project.s3dFilename[0]) {
        makeSinglePart();
    } else if (!determinePartsFromS3D(project)) {
        return 0;
    }
    removeUnusedTextures();

    // 7. Bones reduced to their positions; the bind transforms' inverses.
    CXform rotations[MAX_BONE_STRUCTURE_BONES];
    // Must precede the next two steps: origins and inverses both have to come from the reduced
    // bones, or vertices stored in bone space would not match the origins.
    bones.extractRotations(rotations);
    setBoneOrigins(bones);
    CXform inverseBind[MAX_BONES];
    // Takes a model-space point into a bone's space for setLodFromMesh. With a bone at (0,10,0)
    // and no rotation, the vertex (0,12,0) becomes (0,2,0).
    for (int32_t b = 0; b < bones.boneCount && b < MAX_BONES; ++b)
        inverseBind[b] = bones.bones[b].world.inverse();

    // 8-9. Textures copied into "art" from the .POS file's folder (or another).
    char directory[TEXTURE_DIRECTORY_SIZE];
    {
        char drive[MAX_PATH_SIZE] = {}, folder[MAX_PATH_SIZE] = {};
        splitPath(posPath, drive, folder, nullptr, nullptr);
        copyString(directory, sizeof directory, (std::string(drive) + folder).c_str());
    }
    // Quick test and batch use the .POS file's folder without asking. An emptied answer skips the
    // copying below.
    if (project.buildMode == eBuildInteractive &&
        !gEdTools->inputString("Copy textures from a directory (empty string if textures are "
                               "already in art directory.)",
                               directory, sizeof directory, 1))
        return 0;
    if (directory[0]) {
        // A separator is added only when it fits along with the terminator: 258 characters become
        // 259 in the 260-byte buffer, while a 259-character path is left as it is.
        const size_t length = std::strlen(directory);
        if (directory[length - 1] != '\\' && directory[length - 1] != '/' &&
            length + 1 < sizeof directory)
            std::strcat(directory, "\\");
        for (int32_t s = 0; s < textureSetCount; ++s)
            for (int32_t t = 0; t < textureCount; ++t)
                if (!copyTexture(directory, textureSets[s][t].name, batch)) return 0;
    }

    // 10. Set 0 crammed into 256 x 256 pages.
    int pageCount = 2;
    char baseName[CRAM_NAME_LENGTH] = {};
    int32_t option = 0;
    if (batch) {
        copyString(baseName, sizeof baseName, "$$BATCH");
        option = BATCH_CRAM_OPTION;
    } else {
        if (!gEdTools->inputInt("Enter number of 256x256 crams", &pageCount, 1, 1, 8, 1)) return 0;
        if (quickTest) {
            copyString(baseName, sizeof baseName, "$$TEST");
        } else {
            // Longest base name allowed: 59 characters for one page and one set, 58 for two pages,
            // 57 for two pages and several sets. Several sets cost one character because step 18
            // appends the set's number to the name.
            const int32_t length = 57 + (pageCount < 10 ? 1 : 0) + (pageCount < 2 ? 1 : 0) -
                                   (textureSetCount > 1 ? 1 : 0);
            const std::string own = baseNameOf(posPath).substr(0, size_t(length));
            copyString(baseName, sizeof baseName, own.c_str());
            if (!gEdTools->inputString("Enter crammed texture base name (no path or extension)",
                                       baseName, length + 1, 1))
                return 0;
        }
    }
    const int32_t written = packTextureSet(baseName, pageCount, CRAM_PAGE_SIZE, 0, option);
    // Fetched now because packing another set replaces the count. Level 0 and each further set are
    // later held against this number.
    const int32_t pages = kfmCramCalls().getPageCount();
    // A model needs its pages: without them it would keep no texture, or an earlier cram's.
    if (!batch && (!written || pages < 1))
        return failBuild("No texture pages were crammed for %s", posPath);

    // 11. The main mesh: positions, summed weights per bone, faces part by part, caps after.
    LodMesh mesh;
    mesh.allocate(vertexCount[0], triCount[0] + capTriCount[0], textureCount);
    skipLines(in, 1);
    for (int32_t i = 0; i < vertexCount[0]; ++i) {
        LodVert& vert = mesh.verts[i];
        // Still the model-space position from the file: readS3DVertices put it under bone 0 with
        // weight 1, and setLodFromMesh has not yet converted it.
        const CVector& p = vertexList[0][i].boneLocal[0];
        vert.pos[0] = p.x;
        vert.pos[1] = p.y;
        vert.pos[2] = p.z;
        int weights = 0;
        if (std::fscanf(in, "%d\n", &weights) != 1 || weights < 1 || weights > bones.boneCount)
            return failBuild("%s is corrupt!", posPath);
        for (int k = 0; k < weights; ++k) {
            int bone = -1;
            float weight = 0.0f;
            if (std::fscanf(in, "%d,%f\n", &bone, &weight) != 2 || bone < 0 ||
                bone >= bones.boneCount)
                return failBuild("%s is corrupt!", posPath);
            // orderMap turns the file's bone number into the index in bones.bones, which is also
            // the index into inverseBind. Adding lets a bone be listed twice for a vertex: 0.25
            // and 0.25 count as 0.5.
            vert.channels[bones.orderMap[bone]] += weight;
        }
    }
    int32_t face = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const bool caps = pass == 1;
        // first walks through the parts' runs, which lie in part order, triangles before caps. Two
        // parts with 10 and 5 triangles and 2 and 1 caps occupy 0-9 and 10-14, then 15-16 and 17.
        int32_t first = caps ? triCount[0] : 0;
        for (int32_t p = 0; p < partCount; ++p) {
            const int32_t count = caps ? partList[p].capTriCount[0] : partList[p].triCount[0];
            for (int32_t i = first; i < first + count; ++i) {
                LodFace& f = mesh.faces[face++];
                const SPackedTriangle& tri = triList[0][i];
                f.ints[0] = triTexture[0][i];
                f.ints[1] = p;
                f.ints[2] = caps ? 1 : 0;
                // capTriPart counts from the first cap, not the first triangle, hence the
                // subtraction.
                f.ints[3] = caps ? capTriPart[0][i - triCount[0]] : NO_MATCHING_PART;
                for (int c = 0; c < 3; ++c) {
                    f.v[c] = tri.index[c];
                    // Back to texels, 2688 giving 10.5; setLodFromMesh multiplies by 256 again
                    // when it stores the level.
                    f.uv[c][0] = float(tri.u[c]) / 256.0f;
                    f.uv[c][1] = float(tri.v[c]) / 256.0f;
                }
            }
            first += count;
        }
    }
    mesh.numFaceInts = LOD_FACE_INTS;
    // Texture, part and cap flag are what setLodFromMesh sorts and counts by; the fourth number is
    // only carried along.
    mesh.faceIntMustMatch[0] = mesh.faceIntMustMatch[1] = mesh.faceIntMustMatch[2] = 1;
    mesh.faceIntMustMatch[3] = 0;
    mesh.numCornerFloats = 2;
    mesh.numVertFloats = bones.boneCount;
    for (int32_t t = 0; t < textureCount; ++t) {
        mesh.textures[t].word[0] = textureSets[0][t].type;
        mesh.textures[t].word[1] = textureSets[0][t].hint;
        copyString(mesh.textures[t].name, LOD_TEXTURE_NAME_SIZE, textureSets[0][t].name);
    }
    gLodExtraMidpoints = 1;
    pos.close();
    mesh.prepare();
    // Copied before the main mesh is simplified, so the shadow levels start from full detail.
    LodMesh shadow(mesh);
    shadow.resetFaces();

    // 12. Batch: both precompute files, and no model.
    if (batch) {
        // Set before the file is created, because the project header written into it records the
        // flag. The same holds for the shadow file below.
        project.forShadows = 0;
        if (!createLodPrecomputeFile(mesh, project)) return 0;
        mesh.simplify(project.lodFaceTarget, 2);
        project.forShadows = 1;
        gLodRelaxedChecks = 1;
        if (!createLodPrecomputeFile(shadow, project)) return 0;
        shadow.simplify(project.shadowFaceTarget, 0);
        announceLodComplete(0);
        return 1;
    }

    // 13-14. The levels.
    project.forShadows = 0;
    // An earlier build may have left this at 1, since the shadow steps set it and do not put it
    // back.
    gLodRelaxedChecks = 0;
    const int32_t ready = prepareLods(mesh, project, 2);
    if (ready < 0) return 0;
    int32_t heights[MAX_MODEL_LODS] = {}, levels[MAX_MODEL_LODS] = {};
    // Ready 0 means no LOD work is wanted: nothing is chosen and the loop below copies the whole
    // mesh instead of extracting a level.
    if (ready == 1) {
        const int32_t chosen = mesh.chooseLodsInteractive(heights, levels, MAX_MODEL_LODS, 2);
        if (chosen < 1) return 0;
        lodCount = std::min(chosen, MAX_MODEL_LODS);
        for (int32_t j = 0; j < lodCount; ++j) lodSwitch[j] = {heights[j], 0};
    }

    // 15-16. Each level onto the pages and into its LOD.
    for (int32_t j = 0; j < lodCount; ++j) {
        gEdTools->showStatus("Extracting LOD %d of %d", j, lodCount);
        LodMesh level;
        if (ready == 1)
            mesh.getLOD(levels[j], &level);
        else
            level.copy(mesh);
        level.fixupAfterCram();
        if (j == 0) {
            if (level.numTextures != pages) GTFO("Texture cram count mismatch!");
            // Set 0 now names pages instead of source textures, matching the texture numbers in
            // the levels' faces.
            for (int32_t t = 0; t < level.numTextures && t < MAX_MODEL_TEXTURES; ++t)
                copyString(textureSets[0][t].name, sizeof textureSets[0][t].name,
                           level.textures[t].name);
        }
        setLodFromMesh(j, level, inverseBind);
    }
    // Replaces the height chosen for level 0. The second value is 0 for an ordinary level and 1
    // for the shadow level.
    lodSwitch[0] = {999999, 0};

    // 17. The shadow level, when there is room for it.
    if (lodCount < MAX_MODEL_LODS) {
        project.forShadows = 1;
        gLodRelaxedChecks = 1;
        const int32_t shadowReady = prepareLods(shadow, project, 0);
        if (shadowReady < 0) return 0;
        if (shadowReady == 1) {
            int32_t shadowHeights[2] = {}, shadowLevels[2] = {};
            const int32_t chosen = shadow.chooseLodsInteractive(shadowHeights, shadowLevels, 2, 0);
            if (chosen < 1) return 0;
            // Of the two possible picks the second becomes the shadow LOD; a single pick adds
            // none.
            if (chosen == 2) {
                const int32_t lod = lodCount++;
                lodSwitch[lod] = {999999, 1};
                LodMesh level;
                shadow.getLOD(shadowLevels[1], &level);
                setLodFromMesh(lod, level, inverseBind);
            }
        }
    }

    // 18-19. The other texture sets on pages of their own; the model's texture count.
    for (int32_t s = 1; s < textureSetCount; ++s) {
        char setBase[CRAM_NAME_LENGTH + 16];
        std::snprintf(setBase, sizeof setBase, "%s%d", baseName, s);
        packTextureSet(setBase, pageCount, CRAM_PAGE_SIZE, s, 0);
        // Faces hold one page number that serves each set, so the sets must agree on the number of
        // pages.
        if (kfmCramCalls().getPageCount() != pages) GTFO("Cram getNumCramsUsed() mismatch!");
        for (int32_t k = 0; k < pages && k < MAX_MODEL_TEXTURES; ++k)
            copyString(textureSets[s][k].name, sizeof textureSets[s][k].name,
                       kfmCramCalls().getPageName(k));
    }
    // Changed last, because packTextureSet loops over the source textures by the old count.
    textureCount = std::min(pages, MAX_MODEL_TEXTURES);
    return 1;
}
