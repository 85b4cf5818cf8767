// setfile.cpp - the set file (.set text in the models folder): reading versions 0 to 28 with the
// defaults older files lack, and writing version 28.
#include <cstring>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/msgtable.h"
#include "foundation/safesave.h"
#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "game/loadscreen.h"
#include "raster/backend.h"
#include "raster/keyboardclear.h"
#include "raster/screen.h"
#include "scene/models/keyframedmodel.h"
#include "scene/world/raytrace.h"
#include "sets/pathmap.h"
#include "sets/set.h"
#include "sets/thumbnails.h"
#include "sets/setfilelines.h"
#include "sets/water.h"

namespace {

constexpr const char* NO_GEOMETRY_WARNING = "Warning!  No .GEO file.  Press any key";
constexpr const char* OLD_SKY_NAME = "NITESKY.RAW";
constexpr int32_t OLD_SKY_PARAM = 0x4000;
constexpr float OLD_FOG_TEMPERATURE = 50.0f;
constexpr int WORD_SIZE = 256;

// Defaults that files older than a version choose from the first letters of the geometry name:
// the default first, then each prefix in order, later matches winning.
struct SPrefixDefault {
    const char* prefix;
    int32_t value;
};
constexpr SPrefixDefault ROOM_SIZE_DEFAULTS[] = {
    {"mauso", 2}, {"h109", 0}, {"smill", 3}, {"pier59", 0}, {"ndun", 3}};
constexpr SPrefixDefault GROUND_TYPE_DEFAULTS[] = {{"mauso", 8},  {"h109", 3},   {"smill", 2},
                                                   {"pier59", 7}, {"castle", 2}, {"ndun", 8}};

template <size_t N>
int32_t chooseByPrefix(const char* name, int32_t value, const SPrefixDefault (&table)[N]) {
    for (const SPrefixDefault& entry : table)
        if (hasPrefixFolded(name, entry.prefix)) value = entry.value;
    return value;
}

// The three lines of a room or director box: centre, half size, orientation (pitch, bank,
// heading).
template <typename Box>
void readBox(CSetFileReader& reader, Box& box, const char* what) {
    box.centre = reader.readVector(what);
    box.halfSize = reader.readVector(what);
    box.orientation.setRotation(reader.readAngles(what));
}

template <typename Box>
void writeBox(std::FILE* file, const Box& box) {
    writeVectorG(file, box.centre);
    writeVectorG(file, box.halfSize);
    CVector angles;
    box.orientation.getAngles(angles);
    writeVectorG(file, CVector(angles.x, angles.z, angles.y));
}

void showStep(const char* text) { drawLoadScreen(gLevelIndicator, translate(text), 0); }

} // namespace

void CMorvexSet::skipObsoleteSection(CSetFileReader& reader) {
    reader.skipLine("the obsolete block's label");
    const int32_t count = reader.readInt("the obsolete block's count");
    if (count < 0 || count > streamBytesLeft(reader.file))
        reader.fail("obsolete block count %d is negative or more than the lines left", int(count));
    for (int32_t i = 0; i < count; ++i) {
        char line[SET_LINE_SIZE];
        reader.readLine(line, sizeof line, "an obsolete entry");
        const char* open = std::strchr(line, '"');
        const char* close = open != nullptr ? std::strchr(open + 1, '"') : nullptr;
        int lines = 0;
        if (close == nullptr || std::sscanf(close + 1, "%d", &lines) != 1)
            reader.fail("obsolete entry \"%s\" is not a quoted name and a line count", line);
        if (lines < 0 || lines > streamBytesLeft(reader.file))
            reader.fail("obsolete entry line count %d is negative or more than the lines left",
                        lines);
        for (int k = 0; k < lines; ++k) reader.skipLine("an obsolete entry's line");
    }
}

void CMorvexSet::load(const char* name) {
    showStep("Loading set");
    freeResources();
    char path[MAX_PATH_SIZE];
    std::FILE* file = contentPath(path, "models", name) ? openInDir("models", name, "rt") : nullptr;
    if (file == nullptr) GTFO("CMorvexSet::Unable to open %s", name);
    char geometry[SET_FILE_NAME_SIZE];
    {
        CFailReasonFile scope("models", name);
        CSetFileReader reader(file, name, 0);
        readFile(reader, geometry);
    }
    DEBUG_FCLOSE(file);

    showStep("Loading set geometry");
    loadGeometry(geometry);

    showStep("Loading thumbs");
    char tables[SET_FILE_NAME_SIZE + 4];
    thumbnailFileName(geometryName, ".zth", tables, int(sizeof tables));
    loadZThumbs(tables);

    if (useEnviroModel) gEnviroModel.load(enviroModelName);
    for (int32_t i = 0; i < cameraCount; ++i) {
        cameras[i].tag = 0;
        cameras[i].directorEnabled = 1;
        cameras[i].ambient = ambient;
    }
}

void CMorvexSet::readFile(CSetFileReader& reader, char (&geometry)[SET_FILE_NAME_SIZE]) {
    const int32_t v = reader.readInt("the version");
    if (v < 0 || v > SET_FILE_VERSION)
        reader.fail("version %d is not 0..%d", int(v), SET_FILE_VERSION);
    reader.version = version = v;
    setScale = reader.readFloat("the set scale");
    char word[WORD_SIZE];
    reader.readWord(word, sizeof word, "the unused word");
    reader.readWord(geometry, sizeof geometry, "the geometry name");
    ambient = reader.readFloat("the ambient level");
    if (v == 0)
        for (int i = 0; i < 3; ++i) reader.skipLine("an old line");

    if (v > 16) {
        if (!readFogParams(fog, reader.file, v)) reader.fail("the set's fog block does not parse");
    } else {
        reader.skipLine("the old fog label");
        int32_t colour[4];
        reader.readInts(colour, 4, "the old fog colour");
        for (int i = 0; i < 3; ++i) fog.colorIndex[i] = colour[i + 1];
        reader.skipLine("the old fog velocity label");
        reader.readFloats(fog.velocity, 3, "the old fog velocity");
        float shape[4];
        reader.readFloats(shape, 4, "the old fog shape");
        fog.ceiling = shape[0];
        fog.density = shape[1];
        fog.temperature = OLD_FOG_TEMPERATURE;
    }

    reader.skipLine("waterHeight,waterTileSize");
    float water[2];
    reader.readFloats(water, 2, "the water height and tile size");
    gWater.height = water[0];
    gWater.tileSize = water[1];

    reader.skipLine("useEnviroModel,enviroModelName");
    useEnviroModel =
        reader.readIntAndWord(enviroModelName, sizeof enviroModelName, "the environment model");
    if (useEnviroModel && !isPlainName(enviroModelName))
        reader.fail("environment model %s is not a plain file name", enviroModelName);

    if (v < 5) {
        gWater.transparent = hasPrefixFolded(geometry, "ndun") ? 1 : 0;
    } else {
        reader.skipLine("transparentWaterFlag");
        gWater.transparent = reader.readInt("the transparent water flag");
    }
    if (v < 6) {
        hasSky = 1;
    } else {
        reader.skipLine("hasSky");
        hasSky = reader.readInt("the sky flag");
    }
    if (v < 12) {
        copyString(skyName, sizeof skyName, OLD_SKY_NAME);
        skyParam = OLD_SKY_PARAM;
    } else {
        skyParam = reader.readIntAndWord(skyName, sizeof skyName, "the sky");
    }
    if (v < 13) {
        useWorldGeometry = 0;
        copyString(worldGeometryName, sizeof worldGeometryName, "none");
    } else {
        reader.skipLine("useWorldGeometryFlag,worldGeometryName");
        useWorldGeometry = reader.readIntAndWord(worldGeometryName, sizeof worldGeometryName,
                                                 "the world geometry");
    }
    weatherType = 0;
    if (v >= 25) {
        reader.skipLine("weatherType");
        weatherType = reader.readInt("the weather type");
    }
    if (hasPrefixFolded(geometry, "train")) {
        groundPlane = 1;
        enableGroundPlane(gGroundPhase);
    } else {
        groundPlane = 0;
        disableGroundPlane(gGroundPhase);
    }

    if (v > 10) reader.skipLine("lightCount");
    lightCount = 0;
    const int32_t lights_ = reader.readCount(MAX_SET_LIGHTS, "the light count");
    for (int32_t i = 0; i < lights_; ++i) {
        lights[i] = C3DSLight();
        lights[i].read(reader);
        lightCount = i + 1;
    }
    if (v > 10) reader.skipLine("cameraCount");
    cameraCount = 0;
    const int32_t cameras_ = reader.readCount(MAX_SET_CAMERAS, "the camera count");
    for (int32_t i = 0; i < cameras_; ++i) {
        cameras[i].read(reader, fog);
        cameraCount = i + 1;
    }

    roomCount = 0;
    if (v >= 1) {
        reader.skipLine("Room size info");
        defaultRoomSize = reader.readInt("the default room size");
        const int32_t count = reader.readCount(MAX_ROOMS, "the room count");
        for (int32_t i = 0; i < count; ++i) {
            readBox(reader, rooms[i], "a room");
            rooms[i].roomSize = reader.readInt("a room's size");
            roomCount = i + 1;
        }
    } else {
        defaultRoomSize = chooseByPrefix(geometry, 0, ROOM_SIZE_DEFAULTS);
    }
    if (v >= 3) {
        reader.skipLine("Default ground type");
        defaultGroundType = reader.readInt("the default ground type");
    } else {
        defaultGroundType = chooseByPrefix(geometry, DEFAULT_GROUND_TYPE, GROUND_TYPE_DEFAULTS);
    }
    defaultReverb = 0;
    if (v >= 24) {
        reader.skipLine("Default master reverb");
        defaultReverb = reader.readInt("the default master reverb");
    }
    if (v >= 4 && v <= 9) skipObsoleteSection(reader);
    vdBoxCount = 0;
    if (v >= 5) {
        reader.skipLine("Virtual director boxes");
        const int32_t count = reader.readCount(MAX_VD_BOXES, "the director box count");
        for (int32_t i = 0; i < count; ++i) {
            readBox(reader, vdBoxes[i], "a director box");
            vdBoxes[i].groupLink = -1;
            vdBoxCount = i + 1;
        }
        groupDirectorBoxes();
    }
    if (v == 14) {
        reader.skipLine("an old line");
        reader.skipLine("an old line");
    }
    if (v >= 20) {
        reader.skipLine("PVS list");
        for (int32_t i = 0; i < cameraCount; ++i) cameras[i].readPVS(reader);
    }
}

void CMorvexSet::loadGeometry(const char* geometry) {
    if (equalFolded(geometry, geometryName)) {
        clearObstacles();
        return;
    }
    copyString(geometryName, sizeof geometryName, geometry);
    char path[MAX_PATH_SIZE];
    std::FILE* probe =
        contentPath(path, "data", geometry) ? openInDir("data", geometry, "rb") : nullptr;
    int loaded = 0;
    if (probe != nullptr) {
        DEBUG_FCLOSE(probe);
        loaded = gRaytrace.load(geometry);
    }
    if (!loaded) {
        // The set goes on without static geometry: the previous set's is let go.
        gRaytrace.freeCubeList();
        gRaytrace.freeNewCubeList();
        gRaytrace.freeTriList();
        clearFrameBuffer();
        drawString(NO_GEOMETRY_WARNING, 0, 0);
        pagePresent();
        clearKeyboard();
        waitKey();
    }
    invalidateAllPathMaps();
}

void CMorvexSet::save(const char* name) {
    version = SET_FILE_VERSION;
    CSafeSave target("models", name);
    std::FILE* file = target.open("w");
    if (file == nullptr) GTFO("CMorvexSet::Unable to save output");
    std::fprintf(file, "%d\n", version);
    std::fprintf(file, "%f\n", double(setScale));
    std::fprintf(file, "unused.act\n");
    std::fprintf(file, "%s\n", geometryName);
    std::fprintf(file, "%f\n", double(ambient));
    writeFogParams(fog, file);
    std::fprintf(file, "waterHeight,waterTileSize\n%f,%f\n", double(gWater.height),
                 double(gWater.tileSize));
    std::fprintf(file, "useEnviroModel,enviroModelName\n%d,%s\n", useEnviroModel, enviroModelName);
    std::fprintf(file, "transparentWaterFlag\n%d\n", gWater.transparent);
    std::fprintf(file, "hasSky\n%d\n", hasSky);
    if (hasSky)
        std::fprintf(file, "%d,%s\n", skyParam, skyName);
    else
        std::fprintf(file, "0,none\n");
    std::fprintf(file, "useWorldGeometryFlag,worldGeometryName\n");
    if (useWorldGeometry)
        std::fprintf(file, "1,%s\n", worldGeometryName);
    else
        std::fprintf(file, "0,none\n");
    std::fprintf(file, "weatherType\n%d\n", weatherType);
    std::fprintf(file, "lightCount\n%d\n", lightCount);
    for (int32_t i = 0; i < lightCount; ++i) lights[i].write(file);
    std::fprintf(file, "cameraCount\n%d\n", cameraCount);
    for (int32_t i = 0; i < cameraCount; ++i) cameras[i].write(file);
    std::fprintf(file, "Room size info\n%d\n%d\n", defaultRoomSize, roomCount);
    for (int32_t i = 0; i < roomCount; ++i) {
        writeBox(file, rooms[i]);
        std::fprintf(file, "%d\n", rooms[i].roomSize);
    }
    std::fprintf(file, "Default ground type\n%d\n", defaultGroundType);
    std::fprintf(file, "Default master reverb\n%d\n", defaultReverb);
    std::fprintf(file, "Virtual director boxes\n%d\n", vdBoxCount);
    for (int32_t i = 0; i < vdBoxCount; ++i) {
        writeBox(file, vdBoxes[i]);
    }
    std::fprintf(file, "PVS list\n");
    for (int32_t i = 0; i < cameraCount; ++i) cameras[i].writePVS(file);
    if (!target.commit()) GTFO("CMorvexSet::Unable to save output");

    char tables[SET_FILE_NAME_SIZE + 4];
    thumbnailFileName(geometryName, ".zth", tables, int(sizeof tables));
    buildZThumbs(nullptr);
    saveZThumbs(tables);
}
