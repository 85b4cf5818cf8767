// setimport.cpp - the set editor's S3D scene import (the questions, the world geometry with a
// ground type per texture, the lights and cameras of the kinds chosen, the precomputations) and
// the light/camera export to .lc files.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editors/sets/fogprecompute.h"
#include "editors/sets/groundtypelist.h"
#include "editors/sets/s3dtext.h"
#include "editors/sets/seteditormenu.h"
#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/readstop.h"
#include "foundation/safesave.h"
#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "raster/backend.h"
#include "raster/keyboardclear.h"
#include "raster/screen.h"
#include "scene/world/raytrace.h"
#include "sets/groundtypes.h"
#include "sets/set.h"
#include "sets/thumbnails.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

namespace {

constexpr int S3D_VERSION = 103;
constexpr int MAX_S3D_TEXTURES = 1000;
constexpr int LC_VERSION = 1;
constexpr int CAMERA_RECORD_LINES = 5; // the name line, three matrix columns, the position
constexpr int ESCAPE = 27, ENTER = 13;
constexpr float CUBE_SIZE = 10.0f;
constexpr int QUESTION_ROW = 11;

// How the import's texts name a scene: the file importSet opened, else "scene".
std::string sScenePath = "scene";
// The append warning is shown once per program run.
bool sAppendWarned = false;

// The whole scene, read and checked before anything is asked or changed.
struct SSceneTriangle {
    int texture;
    int corners[3];
};
struct SScene {
    int cameraCount = 0;
    std::vector<std::string> textures; // each texture's file name without folder or extension
    std::vector<SSceneTriangle> triangles;
    std::vector<CVector> vertices;
    std::vector<C3DSLight> lights;
    std::vector<std::unique_ptr<C3DSCamera>> cameras; // a camera holds its PVS list: not copied
};

// Why a scene is refused: the import's own text for the fault (the fatal text where the scene
// is read without an editor's box); the reader's reason is recorded beside it
// (foundation/failreason.h).
struct SSceneFault {
    std::string text;
    // Records the text; returns false for `return fault.set(...)`.
    bool set(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char buffer[EDTOOLS_MESSAGE_SIZE];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        text = buffer;
        return false;
    }
};

// The scene's lines in order, counted for the reasons.
class CSceneLines {
public:
    CSceneLines(std::FILE* file, SSceneFault& fault) : mFile(file), mFault(fault) {}
    // The next line; false, with "ends early" recorded, when there is none.
    bool next(std::string& line, const char* what) {
        if (!s3dtext::readLine(mFile, line)) {
            failReason("the file ends at line %ld, before %s", mNumber, what);
            return mFault.set("S3D file %s ends early", sScenePath.c_str());
        }
        ++mNumber;
        return true;
    }
    bool skip(long count, const char* what) {
        std::string line;
        for (long i = 0; i < count; ++i)
            if (!next(line, what)) return false;
        return true;
    }
    long number() const { return mNumber; }
    void count(long lines) { mNumber += lines; }

private:
    std::FILE* mFile;
    SSceneFault& mFault;
    long mNumber = 0;
};

// A triangle line: texture, then per corner a vertex number and two texture coordinates.
bool readTriangle(const std::string& line, int& texture, int corners[3]) {
    const char* p = line.c_str();
    size_t used = 0;
    if (s3dtext::scanInts(p, &texture, 1, &used) != 1) return false;
    p += used;
    for (int c = 0; c < 3; ++c) {
        if (s3dtext::scanInts(p, &corners[c], 1, &used) != 1) return false;
        p += used;
        float uv[2];
        if (s3dtext::scanFloats(p, uv, 2, &used) != 2) return false;
        p += used;
    }
    return true;
}

// Reads the whole scene into `scene`, every line, count and index checked: false when the file is
// not a scene the import can take, with the import's text in fault and the reason recorded.
bool readScene(std::FILE* file, SScene& scene, SSceneFault& fault) {
    CSceneLines lines(file, fault);
    std::string line;
    int version = 0;
    if (!lines.skip(1, "the header") || !lines.next(line, "the version")) return false;
    if (s3dtext::scanInts(line.c_str(), &version, 1, nullptr) != 1) {
        failReason("line %ld: no version number", lines.number());
        return fault.set("S3D file %s ends early", sScenePath.c_str());
    }
    if (version != S3D_VERSION) {
        failReason("line %ld: version %d, the import reads version %d", lines.number(), version,
                   S3D_VERSION);
        return fault.set("Can't import S3D file version %d, I can only do version %d.", version,
                         S3D_VERSION);
    }
    int counts[7];
    if (!lines.skip(1, "the counts") || !lines.next(line, "the counts")) return false;
    if (s3dtext::scanInts(line.c_str(), counts, 7, nullptr) != 7) {
        failReason("line %ld: seven counts expected", lines.number());
        return fault.set("S3D file %s ends early", sScenePath.c_str());
    }
    for (int c : counts)
        if (c < 0) {
            failReason("line %ld: the count %d", lines.number(), c);
            return fault.set("S3D file %s gives a negative count", sScenePath.c_str());
        }
    const int textureCount = counts[0], triangleCount = counts[1], vertexCount = counts[2];
    const int partCount = counts[3], frameCount = counts[4], lightCount = counts[5];
    scene.cameraCount = counts[6];
    if (frameCount != 1) {
        failReason("line %ld: %d frames", lines.number(), frameCount);
        return fault.set("Scene contains %d frames.  Only single-frame scenes supported.",
                         frameCount);
    }
    if (textureCount > MAX_S3D_TEXTURES) {
        failReason("line %ld: %d textures, at most %d", lines.number(), textureCount,
                   MAX_S3D_TEXTURES);
        return fault.set("Too many textures!");
    }

    if (!lines.skip(1 + long(partCount) + 1, "the textures")) return false;
    for (int i = 0; i < textureCount; ++i) {
        if (!lines.next(line, "the polygons")) return false;
        char name[MAX_PATH_SIZE];
        splitPath(line.c_str(), nullptr, nullptr, name, nullptr);
        scene.textures.emplace_back(name);
    }
    if (!lines.skip(1, "the polygons")) return false;
    for (int i = 0; i < triangleCount; ++i) {
        SSceneTriangle t{};
        if (!lines.next(line, "the vertices")) return false;
        bool sound = readTriangle(line, t.texture, t.corners) && t.texture < textureCount;
        for (int c : t.corners) sound = sound && c >= 0 && c < vertexCount;
        if (!sound) {
            failReason("line %ld: polygon %d: a texture below %d and three vertices below %d "
                       "expected",
                       lines.number(), i, textureCount, vertexCount);
            return fault.set("File is corrupt on poly %d of %d", i, triangleCount);
        }
        scene.triangles.push_back(t);
    }
    if (!lines.skip(1, "the vertices")) return false;
    for (int i = 0; i < vertexCount; ++i) {
        float xyz[3];
        if (!lines.next(line, "the lights")) return false;
        if (s3dtext::scanFloats(line.c_str(), xyz, 3, nullptr) != 3) {
            failReason("line %ld: vertex %d: three numbers expected", lines.number(), i);
            return fault.set("File is corrupt on vertex %d of %d", i, vertexCount);
        }
        scene.vertices.emplace_back(xyz[0], xyz[1], xyz[2]);
    }
    if (!lines.skip(1, "the lights")) return false;
    for (int i = 0; i < lightCount; ++i) {
        C3DSLight light;
        bool unknownType = false;
        if (!s3dtext::readLightRecord(file, light, &unknownType))
            return fault.set(unknownType ? "Unknown light type!"
                                         : "Can't parse light from S3D file.");
        lines.count(1);
        scene.lights.push_back(light);
    }
    if (!lines.skip(1, "the cameras")) return false;
    for (int i = 0; i < scene.cameraCount; ++i) {
        auto camera = std::make_unique<C3DSCamera>();
        if (!s3dtext::readCameraRecord(file, *camera))
            return fault.set("File is corrupt in C3DSCamera::importS3D");
        lines.count(CAMERA_RECORD_LINES);
        scene.cameras.push_back(std::move(camera));
    }
    return true;
}

// What the user chose to import.
struct SImportChoice {
    bool geometry, omni, spot, cameras;
};

// The four questions drawn on rows 0, 11, 22, 33: false when one is answered with Escape.
bool askQuestions(SImportChoice& choice) {
    static const char* const QUESTIONS[4] = {"Import geometry", "Import omni lights",
                                             "Import spot lights", "Import cameras"};
    bool* answers[4] = {&choice.geometry, &choice.omni, &choice.spot, &choice.cameras};
    const char* shown[4] = {"", "", "", ""};
    clearKeyboard();
    for (int q = 0; q < 4; ++q) {
        int key = 0;
        for (;;) {
            clearFrameBuffer();
            for (int i = 0; i < q; ++i)
                printAt(0, i * QUESTION_ROW, "%s %s", QUESTIONS[i], shown[i]);
            printAt(0, q * QUESTION_ROW, "%s? [%c] ", QUESTIONS[q], 'Y');
            pagePresent();
            key = getKeyUpper();
            if (key == 0 || key == ESCAPE || key == 'Y' || key == 'N' || key == ENTER ||
                key == '\n')
                break;
        }
        if (key == 0 || key == ESCAPE) {
            clearFrameBuffer();
            for (int i = 0; i < q; ++i)
                printAt(0, i * QUESTION_ROW, "%s %s", QUESTIONS[i], shown[i]);
            printAt(0, q * QUESTION_ROW, "%s %s", QUESTIONS[q], "ESC");
            pagePresent();
            return false;
        }
        *answers[q] = key != 'N';
        shown[q] = key == 'N' ? "N" : "Y";
    }
    return true;
}

// The set's ground-type file for a geometry name: <groundTypeDirectory>\<name>.txt, as the
// file name and the whole path.
struct SGroundFile {
    char name[MAX_PATH_SIZE + 4];
    char path[MAX_PATH_SIZE];
};
SGroundFile groundFileOf(const char* geometryName) {
    SGroundFile f{};
    char base[MAX_PATH_SIZE];
    splitPath(geometryName, nullptr, nullptr, base, nullptr);
    std::snprintf(f.name, sizeof f.name, "%s.txt", base);
    joinPath(f.path, groundTypeDirectory, f.name);
    return f;
}

// Appends "<name>, DEFAULT" lines to the ground-type file through a temporary file (the old
// lines first); the warning box once per run when it cannot be written.
void appendDefaults(const SGroundFile& table, const std::vector<std::string>& names) {
    std::string old;
    if (std::FILE* in = DEBUG_FOPEN(table.path, "rb")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) old.append(buffer, n);
        DEBUG_FCLOSE(in);
    }
    if (!old.empty() && old.back() != '\n') old += '\n';
    CSafeSave save(groundTypeDirectory, table.name);
    std::FILE* out = save.open("wt");
    bool ok = out != nullptr;
    if (ok) {
        std::fwrite(old.data(), 1, old.size(), out);
        for (const std::string& name : names)
            std::fprintf(out, "%s, %s\n", name.c_str(), groundTypeName(0));
        ok = save.commit();
    }
    if (!ok && !sAppendWarned) {
        sAppendWarned = true;
        gEdTools->error("Warning: Can't create/append %s", table.path);
    }
}

// The scene's textures given a ground type each from the ground-type file of the geometry; the
// names the file lacks are added to it as DEFAULT. false when the user left at the pick list.
bool groundTypesOf(const SScene& scene, const char* geometryName, std::vector<int32_t>& groundOf) {
    const SGroundFile table = groundFileOf(geometryName);
    for (;;) {
        gGroundTypeList.clear();
        if (!gGroundTypeList.tryImport(table.path)) return false;
        gEdTools->showStatus("Reading textures");
        groundOf.assign(scene.textures.size(), 0);
        std::vector<std::string> unknown;
        bool anyDefault = false;
        for (size_t i = 0; i < scene.textures.size(); ++i) {
            const char* name = scene.textures[i].c_str();
            const int32_t entry = gGroundTypeList.find(name);
            if (entry >= 0) {
                groundOf[i] = gGroundTypeList.types[entry];
                if (groundOf[i] == 0) anyDefault = true;
                continue;
            }
            // A name the list cannot hold is the scene's fault: a box, and nothing changed.
            std::string failure;
            if (!gGroundTypeList.addChecked(name, 0, &failure)) {
                gEdTools->error("%s", failure.c_str());
                return false;
            }
            unknown.push_back(name);
        }
        if (!unknown.empty()) appendDefaults(table, unknown);
        if (unknown.empty() && !anyDefault) return true;

        char question[EDTOOLS_MESSAGE_SIZE];
        if (!unknown.empty())
            std::snprintf(question, sizeof question,
                          "You have some new textures which have not been groun typed\nThey have "
                          "been added to %s and assigned DEFAULT\nWhat do you want to do about it?",
                          table.path);
        else
            std::snprintf(question, sizeof question,
                          "You have some textures which are currently assigned DEFAULT\nWhat do "
                          "you want to do about it?");
        CPickList choices;
        choices.add("Edit the gound types now.");
        choices.add("Just leave the default assignments for now.  I can always fix this later.");
        const int chosen = choices.run(question, 0, 0);
        if (chosen < 0) return false;
        if (chosen == 1) return true;
        editGroundTypes(table.path);
    }
}

// The import of a scene read whole; false when the user abandoned it before anything changed.
bool importScene(CMorvexSet& set, SScene& scene) {
    // 1. - 3. The questions.
    SImportChoice choice{};
    if (!askQuestions(choice)) return false;
    if (!choice.geometry && !choice.omni && !choice.spot && !choice.cameras) {
        gEdTools->error("Nothing to do!");
        return false;
    }
    if (!choice.omni && !choice.spot && set.lightCount == 0 &&
        !gEdTools->confirm("There are currently no lights currently in the set, and you have "
                           "chosen not to import any.  Continue anyway?"))
        return false;
    if (!choice.cameras && set.cameraCount == 0 &&
        !gEdTools->confirm("There are currently no cameras currently in the set, and you have "
                           "chosen not to import any.  Continue anyway?"))
        return false;
    if (choice.cameras && scene.cameraCount > MAX_SET_CAMERAS) {
        gEdTools->error("Scene contains %d cameras.  Maximum number of cameras is %d.",
                        scene.cameraCount, MAX_SET_CAMERAS);
        return false;
    }
    auto imported = [&](int32_t type) {
        return (type == eOmniLight && choice.omni) || (type == eSpotLight && choice.spot);
    };
    if (choice.omni || choice.spot) {
        int32_t lights = 0;
        for (int32_t i = 0; i < set.lightCount; ++i) lights += !imported(set.lights[i].type);
        for (const C3DSLight& light : scene.lights) lights += imported(light.type);
        if (lights > MAX_SET_LIGHTS) {
            gEdTools->error("Too many lights! (%d, at most %d)", int(lights), MAX_SET_LIGHTS);
            return false;
        }
    }
    const bool precomputeLights = gEdTools->askYesNo("Precompute light visibility?") != 0;
    const bool precomputeFog = gEdTools->askYesNo("Precompute fog?") != 0;

    // 6. Textures.
    std::vector<int32_t> groundOf;
    if (choice.geometry && !groundTypesOf(scene, set.geometryName, groundOf)) return false;

    // 8. Vertices.
    set.resetLights();
    if (choice.geometry) {
        set.freeResources();
        gRaytrace.init();
        set.setScale = 1.0f;
    }

    // 9. Lights.
    if (choice.omni || choice.spot) {
        int32_t kept = 0;
        for (int32_t i = 0; i < set.lightCount; ++i)
            if (!imported(set.lights[i].type)) {
                if (kept != i) set.lights[kept] = set.lights[i];
                ++kept;
            }
        set.lightCount = kept;
        gEdTools->showStatus("Reading lights");
        for (const C3DSLight& light : scene.lights)
            if (imported(light.type)) set.lights[set.lightCount++] = light;
    }

    // 10. Cameras.
    if (choice.cameras) {
        gEdTools->showStatus("Reading cameras");
        for (int i = 0; i < scene.cameraCount; ++i) {
            const C3DSCamera& read = *scene.cameras[size_t(i)];
            C3DSCamera& camera = set.cameras[i];
            camera.reset();
            copyString(camera.name, sizeof camera.name, read.name);
            camera.pos = read.pos;
            camera.orient = read.orient;
            camera.fov = read.fov;
            camera.vmat = read.vmat;
        }
        set.cameraCount = scene.cameraCount;
    }

    // 11. The world geometry.
    if (choice.geometry) {
        gEdTools->showStatus("Reading polygons");
        for (const SSceneTriangle& t : scene.triangles) {
            const int32_t ground = t.texture < 0 ? 0 : groundOf[size_t(t.texture)];
            gRaytrace.addTriangle(scene.vertices[size_t(t.corners[0])],
                                  scene.vertices[size_t(t.corners[1])],
                                  scene.vertices[size_t(t.corners[2])], ground);
        }
        std::vector<CVector>().swap(scene.vertices);
        gRaytrace.crunch(CUBE_SIZE);
        gEdTools->showStatus("Saving raytrace database");
        gRaytrace.save(set.geometryName);
        gRaytrace.load(set.geometryName);
    }

    // 12. - 15. The precomputations.
    if (precomputeLights) set.precomuputeLightVisibility(-1);
    if (choice.geometry || choice.cameras) {
        gEdTools->showStatus("Precalcs for virtual director");
        set.buildZThumbs(nullptr);
        gEdTools->showStatus("Deleting possibly out-of-date fog files");
        for (int32_t i = 0; i < set.cameraCount; ++i) dropCameraFogAndPVS(set.cameras[i]);
    }
    if (precomputeFog) precomputeFogAndPVS(&set);
    gEdTools->showStatus("CMorvexSet::importS3D completed OK");
    return true;
}

// Shows the text on a cleared screen until a key is pressed.
void showUntilKey(const char* text) {
    clearFrameBuffer();
    drawStringAt(0, 0, text);
    pagePresent();
    clearKeyboard();
    waitKey();
    clearKeyboard();
}

// Removes data\<geometry name up to its first full stop><extension>.
void removeThumbFile(const char* geometry, const char* extension) {
    char name[SET_FILE_NAME_SIZE + 8];
    thumbnailFileName(geometry, extension, name, int(sizeof name));
    removeInDir("data", name);
}

} // namespace

bool hasGeometryName(const CMorvexSet& set, const char* refusal) {
    char base[SET_FILE_NAME_SIZE + 8];
    thumbnailFileName(set.geometryName, "", base, int(sizeof base));
    if (base[0]) return true;
    gEdTools->error("%s: the set has no geometry yet.\nLoad a set or import a scene first.",
                    refusal);
    return false;
}

void CMorvexSet::importS3D(std::FILE* file) {
    SScene scene;
    SSceneFault fault;
    if (!readScene(file, scene, fault)) GTFO("%s", fault.text.c_str());
    importScene(*this, scene);
}

void CMorvexSet::importSet() {
    char path[MAX_PATH_SIZE] = "models";
    if (!gEdTools->browseForFile("Import set", "*.s3d", path, 1)) return;
    char name[MAX_PATH_SIZE], extension[MAX_PATH_SIZE];
    splitPath(path, nullptr, nullptr, name, extension);
    if (equalFolded(extension, ".a3d")) {
        gEdTools->error("Import A3D is broken again");
        return;
    }
    if (!equalFolded(extension, ".s3d")) {
        showUntilKey("Can't decide how to process file based on extension!");
        return;
    }
    char geometry[MAX_PATH_SIZE + 4];
    std::snprintf(geometry, sizeof geometry, "%s.geo", name);
    // The name must fit the set's geometry field, which the set file and the thumbnails use.
    if (std::strlen(geometry) >= sizeof geometryName) {
        gEdTools->error("The geometry name %s is too long for a set (at most %d characters).",
                        geometry, int(sizeof geometryName) - 1);
        return;
    }
    // The scene is read whole and checked before the questions: a file the import refuses is a
    // box naming it with the reason, and the set stays as it was.
    SScene scene;
    {
        CFailReasonFile reading(nullptr, path);
        CReadFile file(DEBUG_FOPEN(path, "rt"));
        if (!file.get()) {
            char text[MAX_PATH_SIZE + 16];
            std::snprintf(text, sizeof text, "Can't open %s", path);
            showUntilKey(text);
            return;
        }
        sScenePath = path;
        SSceneFault fault;
        const bool read = readScene(file.get(), scene, fault);
        sScenePath = "scene";
        if (!read) {
            gEdTools->error("%s\n\n%s", fault.text.c_str(), pendingFailReason());
            clearFailReason();
            return;
        }
    }
    char previous[SET_FILE_NAME_SIZE];
    copyString(previous, sizeof previous, geometryName);
    copyString(geometryName, sizeof geometryName, geometry);
    if (!importScene(*this, scene)) {
        copyString(geometryName, sizeof geometryName, previous);
        return;
    }
    removeThumbFile(geometryName, ".zth");
    removeThumbFile(geometryName, ".thm");
}

void CMorvexSet::exportLC() {
    // The file is named after the geometry: a set without one has nothing to name it by.
    if (!hasGeometryName(*this, "Nothing to export")) return;
    char base[MAX_PATH_SIZE], name[MAX_PATH_SIZE + 4];
    splitPath(geometryName, nullptr, nullptr, base, nullptr);
    std::snprintf(name, sizeof name, "%s.lc", base);
    gEdTools->showStatus("Exporting lights and cameras to %s", name);
    // A save that fails is reported in a box; the set and the old file stay.
    CSafeSave save("models", name);
    std::FILE* file = save.open("wt");
    if (!file) {
        gEdTools->error("Can't create models\\%s", name);
        return;
    }
    std::fprintf(file, "// version\n%d\n// lightCount,cameraCount\n%d,%d\n// light list\n",
                 LC_VERSION, int(lightCount), int(cameraCount));
    for (int32_t i = 0; i < lightCount; ++i) lights[i].exportLC(file);
    std::fprintf(file, "// camera list\n");
    for (int32_t i = 0; i < cameraCount; ++i) cameras[i].exportLC(file);
    if (!save.commit()) {
        gEdTools->error("Can't create models\\%s", name);
        return;
    }
    gEdTools->showStatus("Exported %s OK.", name);
}
