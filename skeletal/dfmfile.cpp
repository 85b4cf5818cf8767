// dfmfile.cpp - the .dfm file of the "models" folder: loading (versions 1 to 7, every line, count,
// index and name checked before use) and saving (version 7) through a temporary file.
#include <cstring>
#include <string>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/readstop.h"
#include "foundation/safesave.h"
#include "foundation/strutil.h"
#include "scene/models/textlines.h"
#include "skeletal/deformable.h"
#include "skeletal/edithelpers.h"
#include "ui/edtools.h"

namespace {

constexpr const char* MODELS_FOLDER = "models";
constexpr const char* CORRUPT = "Deformable model file is corrupt";
// saveStream stops with this text, while trySave hands it back to its caller.
constexpr const char* WRITE_ERROR = "CDeformableModel::saveStream - error writing file!";

// Fewest bytes of a vertex ("1\n0,0,0,0,0\n") and of a triangle line ("0,0,0,0,0,0,0,0,0,0\n"):
// counts are checked against what the file holds before anything is allocated.
constexpr int64_t MIN_VERTEX_BYTES = 12;
// The two minimums turn a LOD's counts into a lower bound of file bytes: 100 vertices, 150
// triangles and 10 caps need at least 100 x 12 + 160 x 20 = 4400 bytes. A count that no file of
// this size could back is refused on that basis.
constexpr int64_t MIN_TRIANGLE_BYTES = 20;

// The reader's stop: the reason is pending; the file is named on the report's second line.
[[noreturn]] void stopModel(const char* path) { READ_STOP("%s\n%s", CORRUPT, path); }

// A number of the current line within lo..hi.
int32_t numberIn(CSceneText& text, int32_t lo, int32_t hi, const char* what) {
    const int32_t n = text.number();
    // Callers use the result as an index or a count without testing it again, so they rely on
    // text.fail not returning; the reader is set up with stopModel, which is declared noreturn.
    if (n < lo || n > hi) text.fail("%s %d, not within %d..%d", what, n, lo, hi);
    return n;
}

// The corners of a triangle line (texture, then index, u, v for each) lie within the LOD's
// vertexCount vertices.
bool cornersFit(const int32_t (&values)[10], int32_t vertexCount) {
    // values[0] is the texture, so the corner indices sit at 1, 4 and 7, each followed by its u
    // and v. With a vertexCount of 0 no line fits, and the caller's slow path then names the
    // reason.
    for (int c = 0; c < 3; ++c)
        if (values[1 + 3 * c] < 0 || values[1 + 3 * c] >= vertexCount) return false;
    return true;
}

} // namespace

void CDeformableModel::load(const char* path) {
    CFailReasonFile opening(MODELS_FOLDER, path);
    if (!contentNameIsUsable(MODELS_FOLDER, path, MODEL_NAME_SIZE))
        READ_STOP("CDeformableModel::load - Can't open %s", path);
    // loadStream has no path parameter and builds its messages from name, so name has to be set
    // before the call.
    copyString(name, sizeof name, path);
    CReadFile file(openInDir(MODELS_FOLDER, path, "rb"));
    if (!file.get()) {
        recordOpenFailure();
        READ_STOP("CDeformableModel::load - Can't open %s", path);
    }
    // A named local stays alive until loadStream has returned; an unnamed temporary would be gone
    // at the semicolon.
    const CBinaryTextStream binary(file.get());
    loadStream(file.get());
}

// Reads the sections in the fixed order of the file, each opened by a heading line that skipLine
// passes over. The version decides which fields and sections exist, and the counts then drive the
// allocations and every later loop, so no section can be moved. The old model is freed first, but
// name is read right after that, so freeMemory must leave it alone.
void CDeformableModel::loadStream(std::FILE* file) {
    freeMemory();
    const std::string path = std::string(MODELS_FOLDER) + "\\" + name;
    CFailReasonFile reading(MODELS_FOLDER, name);
    CSceneText text(file, path.c_str(), stopModel, true);
    if (std::ferror(file)) READ_STOP("CDeformableModel::loadStream - error reading file!");

    // 1. Version.
    text.skipLine();
    text.valueLine("version");
    const int32_t version = text.number();
    text.endOfLine();
    if (version > DFM_VERSION) {
        failReason("this program reads versions up to %d", DFM_VERSION);
        READ_STOP("Can't load model of version %d, this .exe can only handle up to version %d",
                  version, DFM_VERSION);
    }

    // 2. Counts; the LOD list.
    text.skipLine();
    text.valueLine("counts");
    // The ones stand for what old files lack: versions 1 and 2 have neither a LOD count nor a set
    // count, versions 3 and 4 no set count.
    int32_t lods = 1, sets = 1, textures = 0, bones = 0, parts = 0;
    int32_t lod0[3] = {}; // version 2 and below: LOD 0's vertices, triangles and caps
    // In version 2 a line "8,12,0,1,1,1" means 8 vertices, 12 triangles, no caps, 1 texture, 1
    // bone, 1 part. The first three wait in lod0 until allocMemory has made the LOD they belong
    // to.
    if (version <= 2) {
        for (int32_t& n : lod0) {
            n = numberIn(text, 0, INT32_MAX, "count");
            text.comma();
        }
    } else {
        lods = numberIn(text, 0, INT32_MAX, "LOD count");
        text.comma();
        if (version >= 5) {
            sets = numberIn(text, 0, INT32_MAX, "texture set count");
            text.comma();
        }
    }
    textures = numberIn(text, 0, INT32_MAX, "texture count");
    text.comma();
    // Kept only in this local: it bounds the bone indices and the per-bone lists below. On saving,
    // the count comes from the skeleton instead.
    bones = numberIn(text, 0, MAX_BONES, "bone count");
    text.comma();
    parts = numberIn(text, 0, INT32_MAX, "part count");
    text.endOfLine();
    allocMemory(lods, sets, textures, parts);
    // Fields the file's version doesn't carry, such as dominantBone before version 6, keep SPart's
    // defaults.
    for (int32_t p = 0; p < partCount; ++p) partList[p] = SPart();

    int64_t needed = 0; // the fewest bytes the vertices and triangles take
    // Called for the LODs in ascending order, because later LODs are compared with vertexCount[0].
    // The need adds up over all LODs, since their vertices and triangles all lie further on in the
    // file: 4400 bytes for LOD 0 and 2000 for LOD 1 must find 6400 left.
    const auto allocChecked = [&](int32_t lod, int32_t v, int32_t t, int32_t c) {
        // Corner indices are narrowed to uint16_t further down, so this limit must not be raised
        // above 65536.
        if (v > MAX_LOD_VERTICES)
            text.fail("LOD %d: %d vertices, at most %d", lod, v, MAX_LOD_VERTICES);
        // An instance's point list is sized for LOD 0's vertex count, so a coarser LOD with more
        // vertices would overrun it when skinned.
        if (lod > 0 && v > vertexCount[0])
            text.fail("LOD %d: %d vertices, more than LOD 0's %d", lod, v, vertexCount[0]);
        // t is widened before the addition because t and c may each be as large as INT32_MAX.
        needed += v * MIN_VERTEX_BYTES + (int64_t(t) + c) * MIN_TRIANGLE_BYTES;
        if (needed > text.bytesLeft())
            text.fail("the counts need at least %lld bytes, %lld are left", (long long)needed,
                      (long long)text.bytesLeft());
        allocLOD(lod, v, t, c);
    };
    if (version <= 2) {
        allocChecked(0, lod0[0], lod0[1], lod0[2]);
    } else {
        text.skipLine();
        for (int32_t lod = 0; lod < lodCount; ++lod) {
            text.valueLine("LOD");
            int32_t counts[3];
            for (int32_t& n : counts) {
                n = numberIn(text, 0, INT32_MAX, "LOD count");
                text.comma();
            }
            lodSwitch[lod].pixelHeight = text.number();
            text.comma();
            lodSwitch[lod].shadowOnlyFlag = text.number();
            text.endOfLine();
            allocChecked(lod, counts[0], counts[1], counts[2]);
        }
    }

    // 3. Skeleton file.
    text.skipLine();
    text.valueLine("skeleton file");
    text.lineText(skeletonFile, sizeof skeletonFile, "skeleton file", 0, "name");
    if (!skeletonFile[0]) text.fail("no skeleton file name");
    // Only the file name is read here; clearing the pointer keeps the previous model's skeleton
    // from being paired with the new name.
    skeleton = nullptr;

    // 4. Parts.
    text.skipLine();
    // A part is one line, then one line per adjacent part, then from version 3 one line per LOD.
    // In version 7 a part with 2 neighbours in a 3-LOD model takes 1 + 2 + 3 = 6 lines. Versions 1
    // and 2 hold the counts of their single LOD in the part's own line.
    for (int32_t p = 0; p < partCount; ++p) {
        SPart& part = partList[p];
        text.valueLine("part");
        text.quotedText(part.name, sizeof part.name, p, "part name");
        text.comma();
        if (version <= 2) {
            part.triCount[0] = numberIn(text, 0, INT32_MAX, "part triangle count");
            text.comma();
            part.capTriCount[0] = numberIn(text, 0, INT32_MAX, "part cap count");
            text.comma();
        } else if (version >= 6) {
            part.dominantBone = numberIn(text, 0, MAX_BONES - 1, "dominant bone");
            text.comma();
        }
        // This range is what bounds the writes into adjPartList in the loop below.
        part.adjPartCount = numberIn(text, 0, MAX_ADJACENT_PARTS, "adjacent part count");
        text.endOfLine();
        for (int32_t a = 0; a < part.adjPartCount; ++a) {
            text.valueLine("adjacent part");
            part.adjPartList[a] = text.number();
            text.endOfLine();
        }
        if (version >= 3)
            for (int32_t lod = 0; lod < lodCount; ++lod) {
                text.valueLine("part LOD");
                part.triCount[lod] = numberIn(text, 0, INT32_MAX, "part triangle count");
                text.comma();
                part.capTriCount[lod] = numberIn(text, 0, INT32_MAX, "part cap count");
                text.endOfLine();
            }
    }
    // Every part-wise walk takes the triangles with running sums of the parts' counts.
    for (int32_t lod = 0; lod < lodCount; ++lod) {
        // The sums are 64-bit because each part's count may reach INT32_MAX. In 32 bits, parts of
        // 2147483647, 2147483647 and 14 triangles would wrap to 12 and match a LOD of 12.
        int64_t tris = 0, caps = 0;
        for (int32_t p = 0; p < partCount; ++p) {
            tris += partList[p].triCount[lod];
            caps += partList[p].capTriCount[lod];
        }
        // Triangles and caps are compared separately, as they form two runs in triList; a correct
        // total with a wrong split would still shift the parts' ranges.
        if (tris != triCount[lod] || caps != capTriCount[lod])
            text.fail("LOD %d: the parts hold %lld triangles and %lld caps, the LOD %d and %d", lod,
                      (long long)tris, (long long)caps, triCount[lod], capTriCount[lod]);
    }

    // 5. Vertices and triangles.
    text.skipLine();
    for (int32_t lod = 0; lod < lodCount; ++lod)
        for (int32_t i = 0; i < vertexCount[lod]; ++i) {
            SVert& v = vertexList[lod][i];
            int32_t n;
            // The peek reads the line without consuming it. When the value fits, takeLine moves
            // on; otherwise the same line is read again field by field, so that a bad value is
            // reported with its name and range. A count of 0, for example, is refused by numberIn
            // below.
            if (text.peekInts(&n, 1) == 1 && n >= 1 && n <= MAX_VERTEX_BONES) {
                text.takeLine("vertex");
                v.boneCount = uint8_t(n);
            } else {
                text.valueLine("vertex");
                v.boneCount = uint8_t(numberIn(text, 1, MAX_VERTEX_BONES, "vertex bone count"));
                text.endOfLine();
            }
            for (int32_t k = 0; k < v.boneCount; ++k) {
                float values[4];
                // One line is bone, weight, then x, y, z of boneLocal. The index test has to come
                // before takeLine, since a consumed line could no longer be reported by the slower
                // reading. The narrowing to uint8_t relies on bones being at most MAX_BONES.
                if (text.peekReals(&n, 1, values, 4) && n >= 0 && n < bones) {
                    text.takeLine("vertex bone");
                    v.boneIndex[k] = uint8_t(n);
                    v.weight[k] = values[0];
                    v.boneLocal[k] = CVector(values[1], values[2], values[3]);
                    continue;
                }
                text.valueLine("vertex bone");
                // Without this test numberIn would still stop, but with the meaningless range
                // 0..-1. The texture and corner tests of the triangles exist for the same reason.
                if (bones == 0) text.fail("a vertex bone, but the model has no bones");
                v.boneIndex[k] = uint8_t(numberIn(text, 0, bones - 1, "vertex bone"));
                text.comma();
                v.weight[k] = text.finiteFloat();
                text.comma();
                v.boneLocal[k].x = text.finiteFloat();
                text.comma();
                v.boneLocal[k].y = text.finiteFloat();
                text.comma();
                v.boneLocal[k].z = text.finiteFloat();
                text.endOfLine();
            }
        }
    text.skipLine();
    for (int32_t lod = 0; lod < lodCount; ++lod)
        for (int32_t i = 0; i < triCount[lod] + capTriCount[lod]; ++i) {
            SPackedTriangle& tri = triList[lod][i];
            int32_t values[10];
            // All ten numbers are checked before any is stored, so a refused line leaves this
            // triangle untouched for the field-by-field reading below.
            if (text.peekInts(values, 10) == 10 && values[0] >= 0 && values[0] < textureCount &&
                cornersFit(values, vertexCount[lod])) {
                text.takeLine("triangle");
                triTexture[lod][i] = values[0];
                for (int c = 0; c < 3; ++c) {
                    tri.index[c] = uint16_t(values[1 + 3 * c]);
                    // Drops the 8 fraction bits and keeps the low 16 bits of the rest: 65280
                    // becomes 255, 300 becomes 1 (and is saved as 256), and 16777216 wraps to 0.
                    tri.u[c] = uint16_t(values[2 + 3 * c] >> 8);
                    tri.v[c] = uint16_t(values[3 + 3 * c] >> 8);
                }
                continue;
            }
            text.valueLine("triangle");
            if (textureCount == 0) text.fail("a triangle, but the model has no textures");
            triTexture[lod][i] = numberIn(text, 0, textureCount - 1, "texture index");
            for (int c = 0; c < 3; ++c) {
                text.comma();
                if (vertexCount[lod] == 0) text.fail("a triangle, but LOD %d has no vertices", lod);
                tri.index[c] = uint16_t(numberIn(text, 0, vertexCount[lod] - 1, "corner"));
                text.comma();
                tri.u[c] = uint16_t(text.number() >> 8); // 8 fraction bits in the file
                text.comma();
                tri.v[c] = uint16_t(text.number() >> 8);
            }
            text.endOfLine();
        }

    // 6. Cap parts and textures.
    text.skipLine();
    for (int32_t lod = 0; lod < lodCount; ++lod)
        for (int32_t i = 0; i < capTriCount[lod]; ++i) {
            text.valueLine("cap");
            // partCount is at least 1 here: with no parts, the comparison of the sums above only
            // lets LODs without caps through.
            capTriPart[lod][i] = numberIn(text, 0, partCount - 1, "matching part");
            text.endOfLine();
        }
    text.skipLine();
    // Every set lists the same textureCount entries, so a triangle's texture index stays valid
    // whichever set its part draws with.
    for (int32_t s = 0; s < textureSetCount; ++s)
        for (int32_t t = 0; t < textureCount; ++t) {
            STextureRef& ref = textureSets[s][t];
            text.valueLine("texture");
            text.lineText(ref.name, sizeof ref.name, "texture", t, "name");
            if (!ref.name[0]) text.fail("texture %d: no name", t);
        }

    // 7, 8. Bone origins; scale, bias and the parts of the bones where the version has them.
    text.skipLine();
    for (int32_t b = 0; b < bones; ++b) readVectorLine(text, "bone origin", boneOrigins[b]);
    // Version 1 has no scale line; a factor of 1 leaves the root offsets as they are. It is
    // assigned on each load because the object may still hold another model's value, and biasUsed
    // is reset for the same reason.
    defaultRootOffsetScale = CVector(1, 1, 1);
    if (version >= 2) {
        text.skipLine();
        readVectorLine(text, "defaultRootOffsetScale", defaultRootOffsetScale);
    }
    biasUsed = CVector(0, 0, 0);
    if (version >= 4) {
        text.skipLine();
        readVectorLine(text, "biasUsed", biasUsed);
    }
    if (version >= 7) {
        text.skipLine();
        for (int32_t b = 0; b < bones; ++b) {
            text.valueLine("part of bone");
            // Without parts the upper bound is 0, not -1, so a model with bones but no parts can
            // still load its lines of 0.
            partForBoneList[b] = numberIn(text, 0, partCount > 0 ? partCount - 1 : 0, "part");
            text.endOfLine();
        }
    }
    // 9. Older files derive their dominant bones and the parts of their bones.
    if (version <= 6) computePartDominantBones();
}

// For a stream the caller opened and still has to close. ferror only knows of errors met so far,
// so output still buffered can fail later, at the caller's flush or close.
void CDeformableModel::saveStream(std::FILE* file) {
    writeStream(file);
    if (std::ferror(file)) GTFO("%s", WRITE_ERROR);
}

// Writes the version 7 layout whatever version was loaded, and has to mirror loadStream line for
// line. Each section gets exactly one heading line, because the reader skips one there. It returns
// no result: saveStream tests the stream afterwards, trySave the commit.
void CDeformableModel::writeStream(std::FILE* file) {
    // The model keeps no bone count of its own, so saving needs the skeleton; boneOrigins and
    // partForBoneList are written to this length.
    const int32_t bones = getSkeleton()->boneCount;
    std::fprintf(file, "// version\n%d\n", DFM_VERSION);
    std::fprintf(file, "// lodCount,textureSetCount,textureCount,boneCount,partCount\n");
    std::fprintf(file, "%d,%d,%d,%d,%d\n", lodCount, textureSetCount, textureCount, bones,
                 partCount);
    std::fprintf(file,
                 "// Lod list: VertexCount,triCount,capTriCount,pixelHeight,shadowOnlyFlag\n");
    for (int32_t lod = 0; lod < lodCount; ++lod)
        std::fprintf(file, "%d,%d,%d,%d,%d\n", vertexCount[lod], triCount[lod], capTriCount[lod],
                     lodSwitch[lod].pixelHeight, lodSwitch[lod].shadowOnlyFlag);
    std::fprintf(file, "// skeleton file\n%s\n", skeletonFile);
    std::fprintf(file, "// partList: \"name\", dominantBone, adjPartCount, adjpartList, "
                       "lods(triCount, capTriCount)\n");
    for (int32_t p = 0; p < partCount; ++p) {
        const SPart& part = partList[p];
        // The part's name is quoted because the reader fetches it with quotedText, and more fields
        // follow on the line.
        std::fprintf(file, "\"%s\", %d, %d\n", part.name, part.dominantBone, part.adjPartCount);
        for (int32_t a = 0; a < part.adjPartCount; ++a)
            std::fprintf(file, "\t%d\n", part.adjPartList[a]);
        for (int32_t lod = 0; lod < lodCount; ++lod)
            std::fprintf(file, "\t%d, %d\n", part.triCount[lod], part.capTriCount[lod]);
    }
    std::fprintf(file, "// vertexList: boneCount, boneInfo(index, weight, x,y,z)\n");
    for (int32_t lod = 0; lod < lodCount; ++lod)
        for (int32_t i = 0; i < vertexCount[lod]; ++i) {
            const SVert& v = vertexList[lod][i];
            std::fprintf(file, "%d\n", v.boneCount);
            // %g keeps six significant digits, so 123.45678 is written as 123.457 and a loaded and
            // saved model need not match bit for bit.
            for (int32_t k = 0; k < v.boneCount; ++k)
                std::fprintf(file, "%d, %g, %g,%g,%g\n", v.boneIndex[k], double(v.weight[k]),
                             double(v.boneLocal[k].x), double(v.boneLocal[k].y),
                             double(v.boneLocal[k].z));
        }
    std::fprintf(file, "// triList: textureIndex, verts(index, u, v)\n");
    for (int32_t lod = 0; lod < lodCount; ++lod)
        for (int32_t i = 0; i < triCount[lod] + capTriCount[lod]; ++i) {
            const SPackedTriangle& tri = triList[lod][i];
            std::fprintf(file, "%d", triTexture[lod][i]);
            // Undoes the reader's shift: 255 is written as 65280. The largest value, 65535 x 256 =
            // 16776960, fits an int32_t.
            for (int c = 0; c < 3; ++c)
                std::fprintf(file, ",%d,%d,%d", tri.index[c], int32_t(tri.u[c]) << 8,
                             int32_t(tri.v[c]) << 8);
            std::fprintf(file, "\n");
        }
    std::fprintf(file, "// capTriList: matching part\n");
    for (int32_t lod = 0; lod < lodCount; ++lod)
        for (int32_t i = 0; i < capTriCount[lod]; ++i)
            std::fprintf(file, "%d\n", capTriPart[lod][i]);
    std::fprintf(file, "// texture list\n");
    for (int32_t s = 0; s < textureSetCount; ++s)
        for (int32_t t = 0; t < textureCount; ++t)
            std::fprintf(file, "%s\n", textureSets[s][t].name);
    std::fprintf(file, "// bone origin list\n");
    writeVectorLines(file, boneOrigins, bones);
    std::fprintf(file, "// defaultRootOffsetScale\n");
    writeVectorLines(file, &defaultRootOffsetScale, 1);
    std::fprintf(file, "// biasUsed\n");
    writeVectorLines(file, &biasUsed, 1);
    std::fprintf(file, "// partForBoneList\n");
    for (int32_t b = 0; b < bones; ++b) std::fprintf(file, "%d\n", partForBoneList[b]);
}

// The fatal form of trySave, for callers that can't go on after a failed save.
void CDeformableModel::save(const char* path) {
    std::string failure;
    if (!trySave(path, &failure)) GTFO("%s", failure.c_str());
}

// Returns 1 when the file was committed, else 0 with the reason in failure. failure is written
// only on the failing paths and without a null test, so the caller must pass a string.
int CDeformableModel::trySave(const char* path, std::string* failure) {
    gEdTools->showStatus("Saving model to %s...", path);
    char cantCreate[MAX_PATH_SIZE + 48];
    // Prepared once for the two exits that use it. The fixed text takes 38 characters, so the 48
    // extra bytes also cover the terminator; snprintf would cut a longer path.
    std::snprintf(cantCreate, sizeof cantCreate, "CDeformableModel::save - Can't create %s", path);
    if (!contentNameIsUsable(MODELS_FOLDER, path, MODEL_NAME_SIZE)) {
        *failure = cantCreate;
        return 0;
    }
    warnIfInPods(MODELS_FOLDER, path);
    CSafeSave saver(MODELS_FOLDER, path);
    std::FILE* file = saver.open("wt");
    if (!file) {
        *failure = cantCreate;
        return 0;
    }
    writeStream(file);
    // The only place where trySave learns of a write error, so the success message has to come
    // after it.
    if (!saver.commit()) {
        *failure = WRITE_ERROR;
        return 0;
    }
    gEdTools->showStatus("Saved model to %s OK", path);
    return 1;
}
