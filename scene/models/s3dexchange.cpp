// s3dexchange.cpp - the model part of S3D scene text: the import of a modelling host's export
// into a keyframed model (with its textures copied into art as the user chooses) and the export
// of a keyframed model as an S3D scene.
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/readstop.h"
#include "foundation/safesave.h"
#include "foundation/strutil.h"
#include "scene/models/keyframedmodel.h"
#include "scene/models/kfmcopy.h"
#include "scene/models/textlines.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

namespace {

// Reads S3D text in one forward pass into a keyframed model, and writes such a model out in the
// same section order. The import checks the version and the counts before it allocates; the
// texture, triangle and vertex sections then fill arrays sized from those counts. A heading line,
// skipped unread, stands before each fixed section, so a step that reads one line too many or too
// few shifts everything after it. Texture coordinates are held in 1/65536 units and positions in
// 1/256 units, and the export divides by the same factors.
constexpr int32_t FIRST_VERSION = 102;
constexpr int32_t LAST_VERSION = 103;
constexpr const char* ART_FOLDER = "art";
constexpr int32_t OPACITY_KEPT = 6; // a model keeps its opacity list when one reaches this

// Fewest bytes a line takes (a last line may lack its line end): a triangle "0,0,0,0,0,0,0,0,0,0",
// a vertex "0,0,0", any other line one character or its line end.
constexpr double MIN_TRIANGLE_LINE = 19;
// Three one-digit numbers and two commas; the 19 above is ten numbers and nine commas in the same
// way.
constexpr double MIN_VERTEX_LINE = 5;

// The values follow the order in which importS3D adds the lines to its pick list, because the
// list's answer is compared with them directly. Reordering one means reordering the other.
enum ETextureChoice { eDontCopy, eCopyFromFolder, eCopyFromScenePath };

// Handed to CSceneText as its way to stop on bad text. Being noreturn, it lets the parsing code
// carry on after a check without handling a failed result.
[[noreturn]] void stopCorrupt(const char* path) { READ_STOP("%s is corrupt!", path); }

// The S3D counts line.
struct SS3DCounts {
    int32_t textures, tris, verts, parts, frames, lights, cameras;
};

// A coordinate times scale, truncated, when it fits in 32 bits.
int32_t scaled(CSceneText& text, double value, double scale, const char* what) {
    // Truncation comes before the range test, so a fraction beyond the last whole unit still fits.
    // With scale 256, 1.5 becomes 384 and -0.001 becomes 0, while 8388608 gives 2147483648 and is
    // refused.
    const double v = std::trunc(value * scale);
    // Written as a negated "in range" test so that a NaN, for which both comparisons are false,
    // fails too instead of reaching the integer cast.
    if (!(v >= double(INT32_MIN) && v <= double(INT32_MAX)))
        text.fail("%s %g does not fit the model's 32-bit units", what, value);
    return int32_t(v);
}

// The file-name part of a line: name and extension (each MAX_PATH_SIZE bytes).
void lineFileName(CSceneText& text, int32_t index, char* name, char* extension) {
    // Works on the line the reader currently stands on and does not advance, so the caller can
    // still take the whole line afterwards.
    char path[MAX_PATH_SIZE];
    text.lineText(path, sizeof path, "texture", index, "path");
    splitPath(path, nullptr, nullptr, name, extension);
}

} // namespace

void CKeyFramedModel::importS3D(const char* path) {
    const char* given = path ? path : "";
    // A bare name is looked up in the models folder: "ship.s3d" becomes "models\ship.s3d". A colon
    // or backslash anywhere makes the path count as complete; a forward slash alone does not.
    const std::string target =
        std::strpbrk(given, ":\\") ? std::string(given) : std::string("models\\") + given;
    CFailReasonFile scope(nullptr, target.c_str());
    std::FILE* file = openInDir(nullptr, target.c_str(), "rb");
    if (!file) {
        recordOpenFailure();
        READ_STOP("Can't open %s", target.c_str());
    }
    CSceneText text(file, target.c_str(), stopCorrupt);
    // The reader needs the file only while it is constructed, so closing it here leaves the many
    // early exits below with no file to close.
    DEBUG_FCLOSE(file);

    // 1. The version.
    text.skipLine();
    const int32_t version = text.lineValue("version");
    if (version < FIRST_VERSION || version > LAST_VERSION) {
        // The reason has to be recorded first, since READ_STOP does not come back.
        failReason("the model import reads versions %d and %d", FIRST_VERSION, LAST_VERSION);
        READ_STOP("Can't import S3D file version %d, I can only do up to version %d.", version,
                  LAST_VERSION);
    }

    // 2. The counts, the model and its one part.
    text.skipLine();
    text.valueLine("counts");
    SS3DCounts c;
    // The order of these pointers is the order of the numbers on the counts line, not just a list
    // of the members.
    int32_t* fields[] = {&c.textures, &c.tris,   &c.verts,  &c.parts,
                         &c.frames,   &c.lights, &c.cameras};
    for (size_t i = 0; i < std::size(fields); ++i) {
        if (i > 0) text.comma();
        *fields[i] = text.number();
    }
    text.endOfLine();
    // Negative counts must be gone before the size estimate, where they would lower the sum and
    // hide an oversized count.
    for (int32_t* field : fields)
        if (*field < 0) text.fail("a negative count");
    // With zero frames the estimate below would ask no bytes for the vertices, and triangles could
    // then refer to vertices that have no position.
    if (c.frames < 1 && (c.verts > 0 || c.tris > 0))
        text.fail("%d vertices and %d triangles in %d frames", c.verts, c.tris, c.frames);
    // Summed in double so that large counts cannot overflow. One part, one texture, two triangles
    // and four vertices in one frame need 1 + 1 + 38 + 20 = 60 bytes. Checking this before
    // allocate keeps a short file from claiming huge arrays.
    const double needed = double(c.parts) + double(c.textures) + MIN_TRIANGLE_LINE * c.tris +
                          MIN_VERTEX_LINE * double(c.frames) * c.verts + double(c.lights) +
                          double(c.cameras);
    if (needed > double(text.bytesLeft()))
        text.fail("the counts need at least %.0f bytes, %lld are left", needed,
                  (long long)text.bytesLeft());
    // A scene without vertices holds nothing per frame: the limit bounds its frame boxes.
    if (c.frames > KFM_MAX_FRAMES) text.fail("%d frames, at most %d", c.frames, KFM_MAX_FRAMES);
    allocate(c.verts, c.tris, c.textures, 1, c.frames);
    gEdTools->showStatus("Skipping parts");
    text.skipLine();
    for (int32_t i = 0; i < c.parts; ++i) text.skipLine();
    // The part lines of the file are skipped, and all vertices and polygons go into one part. This
    // needs the counts that allocate has set.
    setSinglePart();

    // 3. What to do about the textures.
    gEdTools->showStatus("Importing textures");
    CPickList choices;
    choices.add("Don't copy textures.");
    choices.add("Copy textures from another directory to art directory.");
    choices.add("Copy textures from path specified in .S3D file to art directory.");
    const int choice = choices.run("What do you want to do about the textures?", 0, 0);
    // The model is already allocated here, so giving up has to free it, as do the other exits at a
    // prompt below.
    if (choice < 0) {
        freeMemory();
        return;
    }
    char folder[MAX_PATH_SIZE] = "";
    if (choice == eCopyFromFolder) {
        char drive[MAX_PATH_SIZE], directory[MAX_PATH_SIZE];
        splitPath(target.c_str(), drive, directory, nullptr, nullptr);
        // The scene's own directory is the suggested answer; for "models\ship.s3d" that is the
        // models folder.
        makePath(folder, drive, directory, nullptr, nullptr);
        if (!gEdTools->inputString("Enter directory to copy textures from", folder, sizeof folder,
                                   1)) {
            freeMemory();
            return;
        }
        // The file name is joined with a separator of its own.
        for (size_t n = std::strlen(folder);
             n > 0 && (folder[n - 1] == '\\' || folder[n - 1] == '/');)
            folder[--n] = '\0';
    }

    // 4. The textures, named after their lines, copied as chosen.
    text.skipLine();
    for (int32_t i = 0; i < textureCount; ++i) {
        text.valueLine("texture");
        char name[MAX_PATH_SIZE], extension[MAX_PATH_SIZE], textureName[MAX_PATH_SIZE];
        lineFileName(text, i, name, extension);
        // The model refers to the texture as .raw whatever the line says: "c:\maps\wall.tga" is
        // stored as "wall.raw". The copy further down keeps the original extension and looks for
        // "wall.tga".
        makePath(textureName, nullptr, nullptr, name, "raw");
        // Equality is refused as well, because the terminating zero needs the last byte.
        if (std::strlen(textureName) >= size_t(TEXTURE_NAME_SIZE))
            text.fail("texture %d: a name of %zu characters, at most %d fit", i,
                      std::strlen(textureName), TEXTURE_NAME_SIZE - 1);
        textures[i].type = TEXTURE_REF_TYPE;
        textures[i].hint = 0;
        copyString(textures[i].name, sizeof textures[i].name, textureName);
        if (choice == eDontCopy) continue;

        char fileName[MAX_PATH_SIZE], source[MAX_PATH_SIZE] = "", destination[MAX_PATH_SIZE];
        makePath(fileName, nullptr, nullptr, name, extension);
        size_t length;
        const char* line = text.line(length);
        bool named = contentPath(destination, ART_FOLDER, fileName);
        // contentPath stands before named in the condition so that source is still worked out when
        // the destination was refused, for use in the question below.
        if (choice == eCopyFromFolder)
            named = contentPath(source, folder, fileName) && named;
        else
            copyStringN(source, sizeof source, line, length);
        // Paths still empty are joined here only so that the question can show them; with named
        // false no copy is attempted.
        if (!destination[0]) joinPath(destination, ART_FOLDER, fileName);
        if (!source[0]) joinPath(source, folder, fileName);
        if (named) gEdTools->showStatus("Copying %s -> %s", source, destination);
        if (named && copyFileQuiet(source, destination)) continue;
        // Answering yes moves on to the next texture; the name is already in the model, so only
        // the file is lacking.
        if (!gEdTools->askYesNo("I can't copy %s to %s.  Continue import anyway?", source,
                                destination)) {
            freeMemory();
            return;
        }
    }

    // 5. The triangles.
    gEdTools->showStatus("Importing polygons");
    text.skipLine();
    for (int32_t i = 0; i < polyCount; ++i) {
        text.valueLine("triangle");
        SKeyFramedPoly& poly = polys[i];
        const int32_t material = text.number();
        // A negative material falls back to the first texture.
        polyTexture[i] = material < 0 ? 0 : material;
        poly.cornerCount = 3;
        for (int k = 0; k < 3; ++k) {
            text.comma();
            const int32_t vertex = text.number();
            // Corners index the position array directly from here on, so each is checked before it
            // is stored.
            if (vertex < 0 || vertex >= vertexCount)
                text.fail("triangle %d, corner %d: vertex %d outside 0..%d", i, k, vertex,
                          vertexCount - 1);
            poly.corner[k][0] = vertex;
            text.comma();
            // In 16.16 fixed point a texX of 0.5 is stored as 32768.
            poly.corner[k][1] = scaled(text, text.real(), 65536.0, "texX");
            text.comma();
            poly.corner[k][2] = scaled(text, text.real(), 65536.0, "texY");
        }
    }

    // 6. The vertices of every frame.
    gEdTools->showStatus("Importing vertices");
    text.skipLine();
    // The vertices come frame after frame, the layout positions uses, so one running index covers
    // them all. The product is taken in 64 bits because it may exceed 32.
    const int64_t positionCount = int64_t(frameCount) * vertexCount;
    for (int64_t i = 0; i < positionCount; ++i) {
        text.valueLine("vertex");
        int32_t* p = positions + i * 3;
        for (int a = 0; a < 3; ++a) {
            if (a > 0) text.comma();
            p[a] = scaled(text, text.real(), 256.0, "coordinate");
        }
    }

    // 7. The light and camera lists, then the optional sections.
    text.skipLine();
    for (int32_t i = 0; i < c.lights; ++i) text.skipLine();
    text.skipLine();
    for (int32_t i = 0; i < c.cameras; ++i) text.skipLine();
    // Each optional section names its own line count, which lets unknown keywords be skipped whole
    // without knowing their content.
    while (text.nextLine("section")) {
        if (text.lineIsBlank()) continue;
        const std::string keyword = text.word();
        const int32_t lines = text.number();
        if (lines < 0) text.fail("section %s of %d lines", keyword.c_str(), lines);
        if (!equalFolded(keyword.c_str(), "matProp")) {
            for (int32_t i = 0; i < lines; ++i) text.skipLine();
            continue;
        }
        // Three leading lines plus three per texture: two textures need exactly 9. A different
        // count would make the per-texture reads below run out of step.
        if (lines != 3 + 3 * textureCount) {
            failReason("line %lld: matProp has %d lines, %d textures need %d", text.lineNumber(),
                       lines, textureCount, 3 + 3 * textureCount);
            READ_STOP("Invalid matProp format!");
        }
        for (int i = 0; i < 3; ++i) text.skipLine();
        std::vector<int32_t> opacity(size_t(textureCount), 0);
        for (int32_t t = 0; t < textureCount; ++t) {
            text.valueLine("matProp");
            // Maps 0.25..1 onto 0..1, clamped at both ends, then onto 0..255: 0.625 gives 0.5 and
            // is stored as 127, and anything up to 0.25 gives 0.
            const double value = (text.real() - 0.25) * 4.0 / 3.0;
            const double level = value > 0.0 ? (value < 1.0 ? value : 1.0) : 0.0;
            opacity[size_t(t)] = int32_t(255.0 * level);
            text.skipLine();
            text.skipLine();
        }
        // A repeated matProp section replaces the list of the earlier one. The pointer is cleared
        // at once because the next line may leave without allocating.
        if (envMapOpacity) DEBUG_FREE(envMapOpacity);
        envMapOpacity = nullptr;
        if (polyCount < 1) continue;
        envMapOpacity = static_cast<uint8_t*>(DEBUG_MALLOC(size_t(polyCount)));
        if (!envMapOpacity) GTFO("Out of memory for envMapOpacList");
        bool kept = false;
        for (int32_t i = 0; i < polyCount; ++i) {
            // The values are per texture in the file but per polygon in the model. The
            // textureCount test keeps an empty opacity vector from being indexed.
            envMapOpacity[i] = textureCount > 0 ? uint8_t(opacity[size_t(textureIndexOf(i))]) : 0;
            kept = kept || envMapOpacity[i] >= OPACITY_KEPT;
        }
        // If the highest value is 5, the whole list is dropped. A null list is how the polygon
        // tools recognise a model without opacities.
        if (!kept) {
            DEBUG_FREE(envMapOpacity);
            envMapOpacity = nullptr;
        }
    }

    // 8. Bounds, parts, flags; the vertex normals as a loaded model has them.
    computeBounds();
    // The counts and corners are checked against the single part before calcNormals makes use of
    // them.
    validateParts();
    transparentPixelFlag = 0;
    if (frameCount == 1) calcNormals();
}

void CKeyFramedModel::exportS3D(const char* path) const {
    const char* target = path ? path : "";
    CSafeSave save(target);
    std::FILE* f = save.open("w");
    if (!f) {
        gEdTools->error("Can't create %s", target);
        return;
    }
    char name[MAX_PATH_SIZE];
    splitPath(target, nullptr, nullptr, name, nullptr);
    int64_t triangles = 0;
    // A polygon of n corners is written as n - 2 triangles, a quad as 2; the max keeps polygons
    // with fewer than three corners from lowering the total.
    for (int32_t i = 0; i < polyCount; ++i) triangles += std::max(polys[i].cornerCount - 2, 0);

    std::fprintf(f, "// .S3D version\n%d\n", LAST_VERSION);
    std::fprintf(f, "// numTextures,numTris,numVerts,numParts,numFrames,numLights,numCameras\n");
    std::fprintf(f, "%d,%lld,%d,1,%d,0,0\n", textureCount, (long long)triangles, vertexCount,
                 frameCount);
    std::fprintf(f, "// partList: firstVert,numVerts,firstTri,numTris,\"name\"\n");
    std::fprintf(f, "0,%d,0,%lld,\"%s\"\n", vertexCount, (long long)triangles, name);
    std::fprintf(f, "// texture list: name\n");
    for (int32_t i = 0; i < textureCount; ++i) std::fprintf(f, "%s\n", textures[i].name);
    std::fprintf(f, "// triList: materialIndex,vertices(index, texX, texY)\n");
    for (int32_t i = 0; i < polyCount; ++i) {
        const SKeyFramedPoly& poly = polys[i];
        auto corner = [&](int k, int w) { return double(poly.corner[k][w]) / 65536.0; };
        // Fans out from corner 0: a quad becomes the triangles 0,1,2 and 0,2,3, which keeps the
        // winding of the original.
        for (int k = 2; k < std::min(poly.cornerCount, KFM_MAX_CORNERS); ++k)
            std::fprintf(f, "%d, %d,%g,%g, %d,%g,%g, %d,%g,%g\n", polyTexture[i], poly.corner[0][0],
                         corner(0, 1), corner(0, 2), poly.corner[k - 1][0], corner(k - 1, 1),
                         corner(k - 1, 2), poly.corner[k][0], corner(k, 1), corner(k, 2));
    }
    std::fprintf(f, "// vertList: x,y,z\n");
    const int64_t positionCount = int64_t(frameCount) * vertexCount;
    for (int64_t i = 0; i < positionCount; ++i) {
        const int32_t* p = positions + i * 3;
        std::fprintf(f, "%g,%g,%g\n", double(p[0]) / 256.0, double(p[1]) / 256.0,
                     double(p[2]) / 256.0);
    }
    // The last two headings are written although both lists are empty, because the import skips
    // one line for each of them.
    std::fprintf(f, "// lightList: \"name\", type, x,y,z, r,g,b, (type-specific info)\n");
    std::fprintf(f, "// cameraList: \"name\", x,y,z, p,b,h, fov(rad)\n");
    // Write errors are not checked line by line; the result is judged once, here.
    if (!save.commit()) gEdTools->error("Can't create %s", target);
}
