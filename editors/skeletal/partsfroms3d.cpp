// partsfroms3d.cpp - the parts of a deformable model from a segmented S3D scene of it: every
// model triangle takes the part of the segmented face it matches, segmented faces that match no
// triangle become cap triangles of their part facing the part across the cut. Everything is
// logged to parts.log in the program folder.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "editors/skeletal/modelbuild.h"
#include "editors/skeletal/partmatch.h"
#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "skeletal/deformable.h"
#include "skeletal/edithelpers.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

namespace {

// Reads a segmented text scene, fits it onto level 0 of the model and carries the scene's part
// division over to the model's triangles. The order of the steps matters: duplicates are dropped
// in scene units, then the vertices are scaled in place, and only then can normals, matching and
// cap corners be worked out in model units. The matching leaves its result in the faces' match
// fields, from which triPart, the part counts and finally the appended cap triangles are derived.
// The model's lists end up grouped by part, ordinary triangles first and caps behind them.
constexpr int32_t MAX_SCENE_TEXTURES = 150;
// Must stay above every real part index: sortByPart orders by this value, and the steps after it
// expect the unmatched triangles at the end.
constexpr int32_t UNMATCHED_PART = 999999;
// Measured per axis and in the scene's own units, since duplicates are removed before the scene is
// scaled.
constexpr float DUPLICATE_REACH = 0.02f;
// Being squared, this allows a straight distance of about 0.447 units, which is wider than the
// per-axis reach used for matching.
constexpr float CAP_CORNER_REACH2 = 0.2f; // squared distance to the nearest model vertex
constexpr int32_t AUTOMAP_SIZE = 100;
constexpr const char* SPECIAL_PART = "MySpecialTriangles";

// The two open files of one run, closed on every way out.
struct SRunFiles {
    std::FILE* scene = nullptr;
    std::FILE* log = nullptr;
    // Covers the early returns. Code that closes a file itself must set the pointer to null
    // afterwards, or the file would be closed a second time here.
    ~SRunFiles() {
        if (scene) DEBUG_FCLOSE(scene);
        if (log) DEBUG_FCLOSE(log);
    }
    // Needs an open log. The attribute counts the hidden object pointer as argument 1, so the
    // format is number 2 and its values start at 3.
    void logLine(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        std::vfprintf(log, format, args);
        va_end(args);
    }
    // Shows "Reading <what> from <path>" on the status line and writes that line to the log.
    void announceReading(const char* what, const char* path) {
        gEdTools->showStatus("Reading %s from %s", what, path);
        logLine("Reading %s from %s\n", what, path);
    }
};

// A float times 65536, truncated, within 32 bits.
int32_t fixed16(float value) {
    // The product is formed in double, so scaling by a power of two loses no digits: 0.5 gives
    // 32768, and -0.25 gives -16384.
    const double scaled = std::trunc(double(value) * 65536.0);
    // NaN would pass through the clamp unchanged, and converting it to an integer is undefined.
    if (std::isnan(scaled)) return 0;
    return int32_t(std::clamp(scaled, double(INT32_MIN), double(INT32_MAX)));
}

// A 16.16 coordinate as the model stores it (x 256): shifted right 8 bits, within 0..65535.
uint16_t capCoordinate(int32_t fixed) {
    if (fixed < 0) return 0;
    // 16777216 is 65536 x 256, the first value whose shifted result no longer fits 16 bits. Below
    // it 1.0, held as 65536, becomes 256.
    if (fixed >= 16777216) return 65535;
    return uint16_t(fixed >> 8);
}

float squaredDistance(const CVector& a, const CVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Has the signature matchModelTriangles expects of its progress callback. The percentage window is
// opened before the matching and closed after it.
void matchProgress(int32_t done, int32_t total) {
    gEdTools->updatePercentageWindow(float(done), float(total));
}

} // namespace

// Returns 1 once the parts and caps are in place. The part list is filled while the scene is still
// being read, so a failure return can leave partCount, partList and later the triangle order
// already changed.
int32_t CDeformableModel::determinePartsFromS3D(const SModelBuildProject& project) {
    // Only the lists of level 0 are reordered and extended below, so no further level may exist
    // yet.
    if (lodCount != 1)
        GTFO("CDeformableModel::determinePartsFromS3D - can't do this before building LODs!");
    const char* path = project.s3dFilename;
    const bool interactive = project.buildMode == eBuildInteractive;

    // 1-2. The scene and the log.
    gEdTools->showStatus("Opening %s", path);
    SRunFiles files;
    files.scene = DEBUG_FOPEN(path, "rt");
    if (!files.scene) return failBuild("Can't open %s", path);
    files.log = DEBUG_FOPEN("parts.log", "wt");
    if (!files.log) GTFO("Can't create log file!");
    files.logLine("Matching skeleton parts for %s\n", path);
    std::FILE* in = files.scene;

    // 3. Version and counts.
    int version = 0;
    skipLines(in, 1);
    // version starts at 0, so a line that holds no number is reported as version 0.
    if (std::fscanf(in, "%d\n", &version) != 1 || version < 101 || version > 103) {
        std::snprintf(gBuildError, sizeof gBuildError, "%s has incorrect S3D version %d", path,
                      version);
        return 0;
    }
    int sceneTextures = 0, faceCount = 0, vertCount = 0, scenePartCount = 0, extra[3] = {};
    skipLines(in, 1);
    // All seven numbers must be present, though the last three are not used. Negative counts are
    // refused because the counts become vector sizes and loop limits.
    if (std::fscanf(in, "%d,%d,%d,%d,%d,%d,%d\n", &sceneTextures, &faceCount, &vertCount,
                    &scenePartCount, &extra[0], &extra[1], &extra[2]) != 7 ||
        sceneTextures < 0 || faceCount < 0 || vertCount < 0 || scenePartCount < 0)
        return failBuild("%s is corrupt", path);
    // Has to come before the part loop, which writes into partList without a further check.
    if (scenePartCount > MAX_MODEL_PARTS) return failBuild("Too many parts in %s", path);

    // 4. Parts: each part's faces follow the previous part's; their counts must add up.
    partCount = scenePartCount;
    files.announceReading("part list", path);
    skipLines(in, 1);
    int64_t faceSum = 0;
    for (int32_t p = 0; p < partCount; ++p) {
        int first = 0, verts = 0, faces = 0;
        char partName[PART_NAME_SIZE] = {};
        // The starred field is read but not counted, hence 4 results. A name needs at least one
        // character, so an empty pair of quotes counts as corrupt.
        if (std::fscanf(in, "%d,%d,%*d,%d,\"%31[^\"]\"\n", &first, &verts, &faces, partName) != 4 ||
            faces < 0)
            return failBuild("%s is corrupt", path);
        SPart& part = partList[p];
        copyString(part.name, sizeof part.name, partName);
        // For now this holds the length of the part's face run in the scene. Step 12 uses it to
        // give the faces their parts, and step 13 replaces it with the number of matched
        // triangles.
        part.triCount[0] = faces;
        part.capTriCount[0] = 0;
        part.adjPartCount = 0;
        faceSum += faces;
        files.logLine("\t%2d: %s, verts=%d, tris=%d\n", p, partName, verts, faces);
    }
    // The sum is kept in 64 bits so that large counts cannot wrap to a matching total. Equality
    // guarantees that the runs walked in step 12 cover the faces exactly.
    if (faceSum != faceCount) return failBuild("%s is corrupt", path);

    // 5. The scene's textures, by file name without folder and extension.
    files.announceReading("texture list", path);
    if (sceneTextures > MAX_SCENE_TEXTURES) GTFO("Too many textures in parts .S3D!");
    std::vector<std::array<char, MAX_PATH_SIZE>> sceneTextureNames(
        static_cast<size_t>(sceneTextures));
    skipLines(in, 1);
    for (auto& name : sceneTextureNames) {
        char line[MAX_PATH_SIZE] = {};
        if (std::fscanf(in, "%255[^\n]\n", line) != 1) return failBuild("%s is corrupt", path);
        trimBlanks(line);
        splitPath(line, nullptr, nullptr, name.data(), nullptr); // the file name alone
    }

    // 6. The texture that every cap face takes, when one is named.
    char automap[AUTOMAP_SIZE] = "gore";
    if (interactive)
        gEdTools->inputString(
            "Automap cap faces to texture (blank to leave map as-is) NO EXTENSION", automap,
            sizeof automap, 1);
    trimBlanks(automap);
    int32_t automapTexture = -1;
    // The texture of set 0 whose file name (no folder, no extension) is `base`, added as
    // "<base>.raw" when none is: its index, or -1 when the set is full.
    auto modelTextureFor = [this](const char* base) {
        for (int32_t t = 0; t < textureCount; ++t) {
            char own[MAX_PATH_SIZE];
            splitPath(textureSets[0][t].name, nullptr, nullptr, own, nullptr);
            if (equalFolded(own, base)) return t;
        }
        if (textureCount >= MAX_MODEL_TEXTURES) return -1;
        STextureRef& ref = textureSets[0][textureCount];
        ref = STextureRef{};
        std::snprintf(ref.name, sizeof ref.name, "%s.raw", base);
        return textureCount++;
    };
    if (automap[0]) {
        automapTexture = modelTextureFor(automap);
        if (automapTexture < 0) return failBuild("Texture list full determining parts", path);
        files.logLine("Automap capped faces is active\n");
    }

    // 7. Faces, each in the run of its part.
    files.announceReading("faces", path);
    std::vector<SSegFace> faces(static_cast<size_t>(faceCount));
    skipLines(in, 1);
    for (int32_t i = 0; i < faceCount; ++i) {
        SSegFace& f = faces[size_t(i)];
        float u[3], v[3];
        if (std::fscanf(in, "%d,%d,%f,%f,%d,%f,%f,%d,%f,%f\n", &f.material, &f.index[0], &u[0],
                        &v[0], &f.index[1], &u[1], &v[1], &f.index[2], &u[2], &v[2]) != 10)
            return failBuild("%s is corrupt", path);
        f.kind = SEG_FACE_TRIANGLE;
        f.match = -1;
        for (int c = 0; c < 3; ++c) {
            // Later steps index sceneVerts with these values unchecked. The material index is not
            // tested here but where a cap needs it.
            if (f.index[c] < 0 || f.index[c] >= vertCount) return failBuild("%s is corrupt", path);
            f.u[c] = fixed16(u[c]);
            f.v[c] = fixed16(v[c]);
        }
        files.logLine("\t%4d: %4d %4d %4d\n", i, f.index[0], f.index[1], f.index[2]);
    }

    // 8. Vertices.
    files.announceReading("vertices", path);
    std::vector<CVector> sceneVerts(static_cast<size_t>(vertCount));
    skipLines(in, 1);
    for (int32_t i = 0; i < vertCount; ++i) {
        CVector& p = sceneVerts[size_t(i)];
        if (std::fscanf(in, "%f,%f,%f\n", &p.x, &p.y, &p.z) != 3)
            return failBuild("%s is corrupt", path);
        files.logLine("\t%4d: %7.3f %7.3f %7.3f\n", i, double(p.x), double(p.y), double(p.z));
    }
    DEBUG_FCLOSE(files.scene);
    // Keeps the destructor from closing the scene again.
    files.scene = nullptr;

    // 9. Duplicates: a face repeating an earlier one of the same material (any rotation) drops.
    files.logLine("Removing duplicate faces\n");
    for (int32_t k = 0; k < faceCount; ++k) {
        SSegFace& dup = faces[size_t(k)];
        // The loop condition ends the search as soon as the face is dropped. Faces already dropped
        // are not compared against, so the first of several copies survives.
        for (int32_t p = 0; p < k && dup.kind == SEG_FACE_TRIANGLE; ++p) {
            const SSegFace& earlier = faces[size_t(p)];
            if (earlier.kind != SEG_FACE_TRIANGLE || earlier.material != dup.material) continue;
            // Rotation 1 compares corners 0, 1, 2 with the earlier face's corners 1, 2, 0. The
            // reversed order is not tried, so the two opposite faces of a cut are not taken for
            // copies of each other.
            for (int r = 0; r < 3; ++r) {
                bool same = true;
                for (int j = 0; j < 3 && same; ++j) {
                    const CVector& a = sceneVerts[size_t(dup.index[j])];
                    const CVector& b = sceneVerts[size_t(earlier.index[(r + j) % 3])];
                    same = std::fabs(a.x - b.x) <= DUPLICATE_REACH &&
                           std::fabs(a.y - b.y) <= DUPLICATE_REACH &&
                           std::fabs(a.z - b.z) <= DUPLICATE_REACH;
                }
                if (same) {
                    // The face is marked rather than erased, because the part runs count positions
                    // in this list.
                    dup.kind = SEG_FACE_DROPPED;
                    files.logLine("Removing face %d, it is dup with face %d\n", k, p);
                    break;
                }
            }
        }
    }

    // 10. Fit the scene's box onto the model's.
    gEdTools->showStatus("Biasing %s", path);
    const int32_t modelTris = triCount[0];
    CBoundingBox3D sceneBox, modelBox;
    sceneBox.clear();
    modelBox.clear();
    for (const CVector& p : sceneVerts) sceneBox.addPoint(p);
    for (int32_t i = 0; i < vertexCount[0]; ++i) modelBox.addPoint(vertexList[0][i].boneLocal[0]);
    float scaleBy[3], sceneMin[3] = {0, 0, 0}, modelMin[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const float sceneSize =
            sceneVerts.empty() ? 0.0f : axisOf(sceneBox.maximum, k) - axisOf(sceneBox.minimum, k);
        const float modelSize =
            vertexCount[0] > 0 ? axisOf(modelBox.maximum, k) - axisOf(modelBox.minimum, k) : 0.0f;
        // A flat axis of the scene cannot be stretched: it keeps its size.
        scaleBy[k] = sceneSize > 0.0f ? modelSize / sceneSize : 1.0f;
        if (!sceneVerts.empty()) sceneMin[k] = axisOf(sceneBox.minimum, k);
        if (vertexCount[0] > 0) modelMin[k] = axisOf(modelBox.minimum, k);
    }
    // Scaled in place, so the matching, the cap corners and the search for opposing parts all see
    // model units.
    for (CVector& p : sceneVerts) {
        p.x = (p.x - sceneMin[0]) * scaleBy[0] + modelMin[0];
        p.y = (p.y - sceneMin[1]) * scaleBy[1] + modelMin[1];
        p.z = (p.z - sceneMin[2]) * scaleBy[2] + modelMin[2];
    }
    files.logLine("Scale = %7.3f %7.3f %7.3f\n", double(scaleBy[0]), double(scaleBy[1]),
                  double(scaleBy[2]));

    // 11. Normals.
    for (SSegFace& f : faces)
        if (f.kind == SEG_FACE_TRIANGLE)
            f.normal =
                partMatchNormal(sceneVerts[size_t(f.index[0])], sceneVerts[size_t(f.index[1])],
                                sceneVerts[size_t(f.index[2])]);
        else
            f.normal = CVector(0, 0, 0);
    std::vector<SModelTri> tris(static_cast<size_t>(modelTris));
    for (int32_t t = 0; t < modelTris; ++t) {
        SModelTri& tri = tris[size_t(t)];
        for (int c = 0; c < 3; ++c)
            tri.corner[c] = vertexList[0][triList[0][t].index[c]].boneLocal[0];
        tri.normal = partMatchNormal(tri.corner[0], tri.corner[1], tri.corner[2]);
    }

    // 12. Matching.
    files.logLine("Matching faces in %s\n", path);
    // A face holds at most one triangle, so with fewer faces some triangles could never be
    // matched. Dropped duplicates still count here.
    if (faceCount < modelTris)
        return failBuild("Deformable model has more faces than segmented model!", path);
    {
        int32_t p = 0, left = partCount > 0 ? partList[0].triCount[0] : 0;
        for (SSegFace& f : faces) {
            while (left == 0 && p + 1 < partCount) left = partList[++p].triCount[0];
            f.part = p;
            --left;
        }
    }
    gEdTools->openPercentageWindow("Matching faces");
    matchModelTriangles(faces, sceneVerts, tris, matchProgress);
    gEdTools->closeWindow();

    // 13. Recount: matched faces give their triangles a part, unmatched ones are caps.
    std::vector<int32_t> triPart(size_t(modelTris), UNMATCHED_PART);
    for (int32_t p = 0; p < partCount; ++p) {
        partList[p].triCount[0] = 0;
        partList[p].capTriCount[0] = 0;
    }
    int32_t capsCounted = 0;
    for (const SSegFace& f : faces) {
        // A dropped duplicate also has match -1 and would otherwise be counted as a cap.
        if (f.kind != SEG_FACE_TRIANGLE) continue;
        if (f.match < 0) {
            ++partList[f.part].capTriCount[0];
            ++capsCounted;
            continue;
        }
        // Each triangle may hand its part over only once. A second face naming the same triangle
        // would count it in two parts.
        if (triPart[size_t(f.match)] != UNMATCHED_PART)
            return failBuild("Unable to generate one-to-one polygon matching from %s", path);
        triPart[size_t(f.match)] = f.part;
        ++partList[f.part].triCount[0];
    }

    // 14. The triangles by part (stable), unmatched ones last.
    auto sortByPart = [&]() {
        std::vector<int32_t> order(static_cast<size_t>(modelTris));
        for (int32_t i = 0; i < modelTris; ++i) order[size_t(i)] = i;
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            return triPart[size_t(a)] < triPart[size_t(b)];
        });
        std::vector<SPackedTriangle> sortedTris(static_cast<size_t>(modelTris));
        std::vector<int32_t> sortedTextures(static_cast<size_t>(modelTris)),
            sortedParts(static_cast<size_t>(modelTris));
        for (int32_t i = 0; i < modelTris; ++i) {
            sortedTris[size_t(i)] = triList[0][order[size_t(i)]];
            sortedTextures[size_t(i)] = triTexture[0][order[size_t(i)]];
            sortedParts[size_t(i)] = triPart[size_t(order[size_t(i)])];
        }
        std::copy(sortedTris.begin(), sortedTris.end(), triList[0]);
        std::copy(sortedTextures.begin(), sortedTextures.end(), triTexture[0]);
        triPart = sortedParts;
    };
    sortByPart();

    // 15. Triangles no face matched: dropped, a part of their own, or the part of a neighbour.
    int32_t choice = 2;
    for (;;) {
        const int32_t unmatched =
            int32_t(std::count(triPart.begin(), triPart.end(), UNMATCHED_PART));
        if (unmatched == 0) break;
        char title[128];
        std::snprintf(title, sizeof title, "There are %d triangles I couldn't match.", unmatched);
        if (interactive) {
            CPickList list;
            list.add("Get rid of them them, I never want to see them again");
            list.add("They are special to me, put them in a seperate part called "
                     "\"MySpecialTriangles\"");
            list.add("Try best guess");
            int32_t picked;
            // A negative result is no selection, so the list is shown until an entry is picked.
            while ((picked = list.run(title, choice, 0)) < 0) {}
            choice = picked;
        }
        if (choice == 0) {
            // Lowering the count is enough to drop them, because the sort has put the unmatched
            // triangles at the end.
            triCount[0] = modelTris - unmatched;
            triPart.resize(size_t(triCount[0]));
            break;
        }
        if (choice == 1) {
            if (partCount >= MAX_MODEL_PARTS) GTFO("Too many parts");
            SPart& special = partList[partCount];
            std::memset(&special, 0, sizeof special);
            copyString(special.name, sizeof special.name, SPECIAL_PART);
            special.triCount[0] = unmatched;
            // The new part has the highest index and its triangles already stand last, so the list
            // stays grouped without another sort.
            for (int32_t& p : triPart)
                if (p == UNMATCHED_PART) p = partCount;
            ++partCount;
            break;
        }
        // Best guess: a triangle joins the part of the first placed triangle sharing an edge.
        for (int32_t pass = 0; pass < modelTris; ++pass) {
            bool left = false;
            for (int32_t t = 0; t < modelTris; ++t) {
                if (triPart[size_t(t)] != UNMATCHED_PART) continue;
                const uint16_t* a = triList[0][t].index;
                for (int32_t o = 0; o < modelTris; ++o) {
                    if (triPart[size_t(o)] == UNMATCHED_PART) continue;
                    const uint16_t* b = triList[0][o].index;
                    int shared = 0;
                    for (int i = 0; i < 3; ++i)
                        for (int j = 0; j < 3; ++j) shared += a[i] == b[j];
                    // Two equal vertex indices mean a common edge: 4, 7, 9 and 9, 7, 2 share 7 and
                    // 9. Triangles that touch only by position, with separate vertices, do not
                    // count.
                    if (shared >= 2) {
                        triPart[size_t(t)] = triPart[size_t(o)];
                        ++partList[triPart[size_t(o)]].triCount[0];
                        break;
                    }
                }
                if (triPart[size_t(t)] == UNMATCHED_PART) left = true;
            }
            if (!left) break;
        }
        // The newly placed triangles must move into their parts' runs, and any leftovers must be
        // last again for the next round.
        sortByPart();
        choice = 1;
    }

    // 16. Caps: every unmatched face, part by part, on the nearest model vertices, facing the
    // part across the cut.
    gEdTools->showStatus("Finding capped faces in %s", path);
    const int32_t tris0 = triCount[0];
    {
        // Room for the kept triangles and every counted cap, so the loop below can append without
        // growing the arrays. An empty list still asks for one element.
        const size_t all = size_t(tris0) + size_t(capsCounted);
        auto* grownTris =
            static_cast<SPackedTriangle*>(DEBUG_CALLOC(all ? all : 1, sizeof(SPackedTriangle)));
        auto* grownTextures = static_cast<int32_t*>(DEBUG_CALLOC(all ? all : 1, sizeof(int32_t)));
        if (!grownTris || !grownTextures)
            GTFO("out of memory in CDeformableModel::determinePartsFromS3D");
        auto* grownCaps = static_cast<int32_t*>(
            DEBUG_CALLOC(capsCounted ? size_t(capsCounted) : 1, sizeof(int32_t)));
        if (!grownCaps) GTFO("Out of memory.");
        std::copy(triList[0], triList[0] + tris0, grownTris);
        std::copy(triTexture[0], triTexture[0] + tris0, grownTextures);
        // The old arrays may go only now, after their contents have been copied.
        if (triList[0]) DEBUG_FREE(triList[0]);
        if (triTexture[0]) DEBUG_FREE(triTexture[0]);
        if (capTriPart[0]) DEBUG_FREE(capTriPart[0]);
        triList[0] = grownTris;
        triTexture[0] = grownTextures;
        capTriPart[0] = grownCaps;
    }
    capTriCount[0] = 0;
    // Going part by part puts the caps in the same order as the parts' capTriCount values, so each
    // part's caps form one run.
    for (int32_t v = 0; v < partCount; ++v)
        for (const SSegFace& x : faces) {
            if (x.part != v || x.kind != SEG_FACE_TRIANGLE || x.match >= 0) continue;
            int32_t texture = automapTexture;
            if (texture < 0) {
                // The material comes straight from the file, so it is tested before it selects a
                // name. With an automap texture it is not looked at.
                if (x.material < 0 || x.material >= sceneTextures) continue; // passed over
                texture = modelTextureFor(sceneTextureNames[size_t(x.material)].data());
                if (texture < 0) GTFO("Too many model textures!");
            }
            SPackedTriangle cap{};
            CVector corners[3];
            for (int c = 0; c < 3; ++c) {
                corners[c] = sceneVerts[size_t(x.index[c])];
                int32_t nearest = -1;
                float nearest2 = 0.0f;
                for (int32_t i = 0; i < vertexCount[0]; ++i) {
                    const float d2 = squaredDistance(corners[c], vertexList[0][i].boneLocal[0]);
                    // The strict comparison keeps the lowest vertex index when several are equally
                    // near.
                    if (nearest < 0 || d2 < nearest2) {
                        nearest = i;
                        nearest2 = d2;
                    }
                }
                // Also fails for a model without vertices. Caps reuse existing vertices and never
                // add one, so each corner needs a model vertex close by.
                if (nearest < 0 || nearest2 > CAP_CORNER_REACH2)
                    return failBuild(
                        "Can't find good match for capped face vertex, probably because "
                        "there was a new vertex created only for a capped face",
                        path);
                cap.index[c] = uint16_t(nearest);
                cap.u[c] = capCoordinate(x.u[c]);
                cap.v[c] = capCoordinate(x.v[c]);
            }
            // The part across the cut: the unmatched face of another part nearest in reversed
            // corner order.
            int32_t opposing = -1;
            float best = 0.0f;
            for (const SSegFace& y : faces) {
                // Only caps of other parts are candidates; a matched face is outer skin and does
                // not lie on a cut.
                if (y.part == v || y.kind != SEG_FACE_TRIANGLE || y.match >= 0) continue;
                for (int r = 0; r < 3; ++r) {
                    float sum = 0.0f;
                    // The second face is walked backwards, as the two sides of a cut wind opposite
                    // ways: r = 0 pairs corners 0, 1, 2 with 0, 2, 1, and r = 1 with 1, 0, 2.
                    // Adding 3 keeps the remainder from going negative.
                    for (int i = 0; i < 3; ++i)
                        sum += squaredDistance(corners[i],
                                               sceneVerts[size_t(y.index[(r - i + 3) % 3])]);
                    if (opposing < 0 || sum < best) {
                        opposing = y.part;
                        best = sum;
                    }
                }
            }
            // There is no distance limit, so this happens only when no other part has an unmatched
            // face.
            if (opposing < 0) return failBuild("Can't find opposing part for capped face!", path);
            const int32_t at = tris0 + capTriCount[0];
            triList[0][at] = cap;
            triTexture[0][at] = texture;
            // Indexed by cap number, not by position in triList, where the caps start at tris0.
            capTriPart[0][capTriCount[0]] = opposing;
            ++capTriCount[0];
        }
    // The parts' cap counts were fixed in step 13, so a cap passed over for its material would
    // shift the runs of the parts after it.
    if (capTriCount[0] != capsCounted) GTFO("Hell froze after adding capped triangles.");

    // 18-19. No adjacent parts are derived.
    gEdTools->showStatus("Determining adjacent parts from %s", path);
    for (int32_t p = 0; p < partCount; ++p) partList[p].adjPartCount = 0;
    files.logLine("Determined parts using %s OK!\n", path);
    DEBUG_FCLOSE(files.log);
    files.log = nullptr;
    gEdTools->showStatus("Determined parts using %s OK!", path);
    return 1;
}
