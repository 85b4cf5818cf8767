// setimport.cpp - the set editor's S3D scene import (the questions, the world geometry with a
// ground type per texture, the lights and cameras of the kinds chosen, the precomputations) and
// the light/camera export to .lc files.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editors/sets/fogprecompute.h"
#include "editors/sets/groundtypelist.h"
#include "editors/sets/s3dtext.h"
#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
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

// How the fatal reports of a scene name it: the file importSet opened, else "scene".
std::string sScenePath = "scene";
// The append warning is shown once per program run.
bool sAppendWarned = false;

[[noreturn]] void endsEarly() { GTFO("S3D file %s ends early", sScenePath.c_str()); }

void skipLines(std::FILE* file, long count) {
    for (long i = 0; i < count; ++i)
        if (!s3dtext::skipLine(file)) endsEarly();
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

// Step 6: the texture list read into a ground type per texture, with the ground-type file; the
// file's position at the list. false when the user left at the pick list.
bool readTextures(std::FILE* file, const char* geometryName, int textureCount,
                  std::vector<int32_t>& groundOf) {
    const long listStart = std::ftell(file);
    const SGroundFile table = groundFileOf(geometryName);
    for (;;) {
        gGroundTypeList.clear();
        gGroundTypeList.import(table.path);
        gEdTools->showStatus("Reading textures");
        if (textureCount > MAX_S3D_TEXTURES) GTFO("Too many textures!");
        groundOf.assign(size_t(textureCount), 0);
        std::vector<std::string> unknown;
        bool anyDefault = false;
        std::string line;
        for (int i = 0; i < textureCount; ++i) {
            if (!s3dtext::readLine(file, line)) endsEarly();
            char name[MAX_PATH_SIZE];
            splitPath(line.c_str(), nullptr, nullptr, name, nullptr);
            const int32_t entry = gGroundTypeList.find(name);
            if (entry >= 0) {
                groundOf[size_t(i)] = gGroundTypeList.types[entry];
                if (groundOf[size_t(i)] == 0) anyDefault = true;
                continue;
            }
            gGroundTypeList.add(name, 0);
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
        if (std::fseek(file, listStart, SEEK_SET) != 0) endsEarly();
    }
}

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

// The import; false when the user abandoned it before anything changed.
bool importScene(CMorvexSet& set, std::FILE* file) {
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
    const bool precomputeLights = gEdTools->askYesNo("Precompute light visibility?") != 0;
    const bool precomputeFog = gEdTools->askYesNo("Precompute fog?") != 0;

    // 4. Header and counts.
    gEdTools->showStatus("Reading S3D header, parts, and materials");
    std::string line;
    int version = 0;
    skipLines(file, 1);
    if (!s3dtext::readLine(file, line) ||
        s3dtext::scanInts(line.c_str(), &version, 1, nullptr) != 1)
        endsEarly();
    if (version != S3D_VERSION)
        GTFO("Can't import S3D file version %d, I can only do version %d.", version, S3D_VERSION);
    int counts[7];
    skipLines(file, 1);
    if (!s3dtext::readLine(file, line) || s3dtext::scanInts(line.c_str(), counts, 7, nullptr) != 7)
        endsEarly();
    for (int c : counts)
        if (c < 0) GTFO("S3D file %s gives a negative count", sScenePath.c_str());
    const int textureCount = counts[0], triangleCount = counts[1], vertexCount = counts[2];
    const int partCount = counts[3], frameCount = counts[4], lightCount = counts[5];
    const int cameraCount = counts[6];
    if (frameCount != 1)
        GTFO("Scene contains %d frames.  Only single-frame scenes supported.", frameCount);
    if (choice.cameras && cameraCount > MAX_SET_CAMERAS)
        GTFO("Scene contains %d cameras.  Maximum number of cameras is %d.", cameraCount,
             MAX_SET_CAMERAS);

    // 5. Parts.
    gEdTools->showStatus("Skipping part list");
    skipLines(file, 1 + long(partCount) + 1);

    // 6. Textures.
    std::vector<int32_t> groundOf;
    if (!choice.geometry) {
        gEdTools->showStatus("Skipping textures");
        skipLines(file, textureCount);
    } else if (!readTextures(file, set.geometryName, textureCount, groundOf)) {
        return false;
    }

    // 7. The triangles are read last.
    gEdTools->showStatus("Skipping polygons");
    skipLines(file, 1);
    const long triangleStart = std::ftell(file);
    for (int i = 0; i < triangleCount; ++i)
        if (!s3dtext::skipLine(file)) GTFO("File is corrupt on poly %d of %d", i, triangleCount);

    // 8. Vertices.
    std::vector<CVector> vertices;
    set.resetLights();
    if (choice.geometry) {
        set.freeResources();
        gRaytrace.init();
        set.setScale = 1.0f;
        gEdTools->showStatus("Reading vertices");
        skipLines(file, 1);
        for (int i = 0; i < vertexCount; ++i) {
            float xyz[3];
            if (!s3dtext::readLine(file, line) ||
                s3dtext::scanFloats(line.c_str(), xyz, 3, nullptr) != 3)
                GTFO("File is corrupt on vertex %d of %d", i, vertexCount);
            vertices.emplace_back(xyz[0], xyz[1], xyz[2]);
        }
    } else {
        gEdTools->showStatus("Locating lights");
        skipLines(file, 1 + long(vertexCount));
    }

    // 9. Lights.
    skipLines(file, 1);
    if (choice.omni || choice.spot) {
        auto imported = [&](int32_t type) {
            return (type == eOmniLight && choice.omni) || (type == eSpotLight && choice.spot);
        };
        int32_t kept = 0;
        for (int32_t i = 0; i < set.lightCount; ++i)
            if (!imported(set.lights[i].type)) {
                if (kept != i) set.lights[kept] = set.lights[i];
                ++kept;
            }
        set.lightCount = kept;
        gEdTools->showStatus("Reading lights");
        C3DSLight light;
        for (int i = 0; i < lightCount; ++i) {
            light.importS3D(file);
            if (light.type != eSpotLight && light.type != eOmniLight)
                GTFO("unknown light type: %d", int(light.type));
            if (!imported(light.type)) continue;
            if (set.lightCount >= MAX_SET_LIGHTS) GTFO("Too many lights!");
            set.lights[set.lightCount++] = light;
        }
    } else {
        skipLines(file, lightCount);
    }

    // 10. Cameras.
    skipLines(file, 1);
    if (choice.cameras) {
        gEdTools->showStatus("Reading cameras");
        for (int i = 0; i < cameraCount; ++i) set.cameras[i].importS3D(file);
        set.cameraCount = cameraCount;
    }

    // 11. The world geometry.
    if (choice.geometry) {
        gEdTools->showStatus("Reading polygons");
        if (std::fseek(file, triangleStart, SEEK_SET) != 0) endsEarly();
        for (int i = 0; i < triangleCount; ++i) {
            int texture = 0, corners[3] = {0, 0, 0};
            if (!s3dtext::readLine(file, line) || !readTriangle(line, texture, corners) ||
                texture >= textureCount)
                GTFO("File is corrupt on poly %d of %d", i, triangleCount);
            for (int c : corners)
                if (c < 0 || c >= vertexCount)
                    GTFO("File is corrupt on poly %d of %d", i, triangleCount);
            const int32_t ground = texture < 0 ? 0 : groundOf[size_t(texture)];
            gRaytrace.addTriangle(vertices[size_t(corners[0])], vertices[size_t(corners[1])],
                                  vertices[size_t(corners[2])], ground);
        }
        std::vector<CVector>().swap(vertices);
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

void CMorvexSet::importS3D(std::FILE* file) { importScene(*this, file); }

void CMorvexSet::importSet() {
    char path[MAX_PATH_SIZE] = "models";
    if (!gEdTools->browseForFile("Import set", "*.s3d", path, 1)) return;
    char name[MAX_PATH_SIZE], extension[MAX_PATH_SIZE];
    splitPath(path, nullptr, nullptr, name, extension);
    char geometry[MAX_PATH_SIZE + 4];
    std::snprintf(geometry, sizeof geometry, "%s.geo", name);
    // The name must fit the set's geometry field, which the set file and the thumbnails use.
    if (std::strlen(geometry) >= sizeof geometryName) {
        gEdTools->error("The geometry name %s is too long for a set (at most %d characters).",
                        geometry, int(sizeof geometryName) - 1);
        return;
    }
    std::FILE* file = DEBUG_FOPEN(path, "rt");
    if (!file) {
        char text[MAX_PATH_SIZE + 16];
        std::snprintf(text, sizeof text, "Can't open %s", path);
        showUntilKey(text);
        return;
    }
    sScenePath = path;
    char previous[SET_FILE_NAME_SIZE];
    copyString(previous, sizeof previous, geometryName);
    copyString(geometryName, sizeof geometryName, geometry);
    bool imported = false;
    if (equalFolded(extension, ".s3d")) {
        imported = importScene(*this, file);
    } else if (equalFolded(extension, ".a3d")) {
        DEBUG_FCLOSE(file);
        GTFO("Import A3D is broken again");
    } else {
        showUntilKey("Can't decide how to process file based on extension!");
    }
    DEBUG_FCLOSE(file);
    sScenePath = "scene";
    if (!imported) {
        copyString(geometryName, sizeof geometryName, previous);
        return;
    }
    removeThumbFile(geometryName, ".zth");
    removeThumbFile(geometryName, ".thm");
}

void CMorvexSet::exportLC() {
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
