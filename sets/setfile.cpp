// setfile.cpp - the set file (.set text in the models folder): reading versions 0 to 28 with the
// defaults older files lack, and writing version 28; the editors' forms of both that report in
// place of the fatal stops.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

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
#include "sound/sound.h"

namespace {

// The defaults down to the prefix tables serve readFile alone. The sky pair fills in files below
// version 12, which carry no sky line, and the temperature goes with the old fog block of versions
// 0 to 16, from which readFile takes only velocity, colour, ceiling and density.
constexpr const char* NO_GEOMETRY_WARNING = "Warning!  No .GEO file.  Press any key";
constexpr const char* OLD_SKY_NAME = "NITESKY.RAW";
constexpr int32_t OLD_SKY_PARAM = 0x4000;
constexpr float OLD_FOG_TEMPERATURE = 50.0f;
// Room for the third line's word, which is read and dropped; 256 characters or more are refused.
constexpr int WORD_SIZE = 256;

// Defaults that files older than a version choose from the first letters of the geometry name:
// the default first, then each prefix in order, later matches winning.
struct SPrefixDefault {
    const char* prefix;
    int32_t value;
};
// Used for version 0 only. readFile starts from 0, so the entries holding 0 give the same result
// as no match.
constexpr SPrefixDefault ROOM_SIZE_DEFAULTS[] = {
    {"mauso", 2}, {"h109", 0}, {"smill", 3}, {"pier59", 0}, {"ndun", 3}};
// Used for versions 0 to 2, starting from DEFAULT_GROUND_TYPE.
constexpr SPrefixDefault GROUND_TYPE_DEFAULTS[] = {{"mauso", 8},  {"h109", 3},   {"smill", 2},
                                                   {"pier59", 7}, {"castle", 2}, {"ndun", 8}};

// Does not stop at the first match, so a later entry overrides an earlier one. A geometry name
// starting with "castle" matches nothing in the room table and keeps the value passed in, but gets
// 2 from the ground table.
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
    // The three reads must stay in the order writeBox writes them, one line for each value.
    box.centre = reader.readVector(what);
    box.halfSize = reader.readVector(what);
    box.orientation.setRotation(reader.readAngles(what));
}

template <typename Box>
void writeBox(std::FILE* file, const Box& box) {
    writeVectorG(file, box.centre);
    writeVectorG(file, box.halfSize);
    // The file wants pitch, bank, heading while getAngles gives pitch, heading, bank, so the last
    // two change places. Angles of (10, 90, 5) are written as "10,5,90", and readAngles swaps them
    // back.
    CVector angles;
    box.orientation.getAngles(angles);
    writeVectorG(file, CVector(angles.x, angles.z, angles.y));
}

void showStep(const char* text) { drawLoadScreen(gLevelIndicator, translate(text), 0); }

} // namespace

// Steps over a block that only versions 4 to 9 hold: a label, a count, then for every entry a
// quoted name with a line count and that many lines. Nothing in it is kept, but it must be walked
// exactly or the director boxes' label would be looked for in the wrong place.
void CMorvexSet::skipObsoleteSection(CSetFileReader& reader) {
    reader.skipLine("the obsolete block's label");
    const int32_t count = reader.readInt("the obsolete block's count");
    // An entry takes at least one byte, so a count above the bytes left cannot be met and is
    // refused before the loop starts.
    if (count < 0 || count > streamBytesLeft(reader.file))
        reader.fail("obsolete block count %d is negative or more than the lines left", int(count));
    for (int32_t i = 0; i < count; ++i) {
        char line[SET_LINE_SIZE];
        reader.readLine(line, sizeof line, "an obsolete entry");
        // Searching for the quotes lets the name hold blanks: for the entry "old door" 3 the scan
        // starts after the second quote, reads 3, and three more lines are skipped. A missing
        // opening quote leaves close null, so one test covers both quotes.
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

// The fatal form: the old set's resources are freed before the file is opened, so there is no set
// to go back to if the open or the read fails. Callers that must survive a bad file use tryLoad,
// which checks the whole file first.
void CMorvexSet::load(const char* name) {
    showStep("Loading set");
    freeResources();
    char path[MAX_PATH_SIZE];
    std::FILE* file = contentPath(path, "models", name) ? openInDir("models", name, "rt") : nullptr;
    if (file == nullptr) GTFO("CMorvexSet::Unable to open %s", name);
    // The name stays in a local until loadGeometry has compared it with geometryName. Reading it
    // straight into the member would make the two equal and the new geometry would not be loaded.
    char geometry[SET_FILE_NAME_SIZE];
    // readFile hands the water back instead of setting gWater, so that checkFile can run the same
    // reading without changing the current water.
    SWaterSettings water;
    {
        CFailReasonFile scope("models", name);
        CSetFileReader reader(file, name, 0);
        readFile(reader, geometry, water);
    }
    DEBUG_FCLOSE(file);
    gWater.height = water.height;
    gWater.tileSize = water.tileSize;
    gWater.transparent = water.transparent;
    // The geometry name alone decides the ground plane. The other branch must switch it off, since
    // gGroundPhase is shared and may still have it on from the set before.
    if (hasPrefixFolded(geometry, "train")) {
        groundPlane = 1;
        enableGroundPlane(gGroundPhase);
    } else {
        groundPlane = 0;
        disableGroundPlane(gGroundPhase);
    }

    showStep("Loading set geometry");
    // Must come before the thumbnails, whose file name is made from the geometryName that this
    // call updates.
    loadGeometry(geometry);

    showStep("Loading thumbs");
    // Four bytes more than a name field, so the longest name still fits with ".zth" and its
    // terminator.
    char tables[SET_FILE_NAME_SIZE + 4];
    thumbnailFileName(geometryName, ".zth", tables, int(sizeof tables));
    loadZThumbs(tables);

    if (useEnviroModel) gEnviroModel.load(enviroModelName);
    // Done after the whole read, so these values replace whatever the cameras held: all of them
    // start with the set's ambient level and open to the director.
    for (int32_t i = 0; i < cameraCount; ++i) {
        cameras[i].tag = 0;
        cameras[i].directorEnabled = 1;
        cameras[i].ambient = ambient;
    }
}

// Reads from the stream's current position and leaves it open, so the caller rewinds beforehand
// and closes afterwards. With expected null only the reading is tested; otherwise the names are
// compared with that set's too.
bool CMorvexSet::checkFile(std::FILE* file, const char* name, const CMorvexSet* expected,
                           std::string* failure) {
    // A set of its own, which owns none of the shared resources: reading it changes nothing
    // outside it, and its end frees nothing of the current set's.
    std::unique_ptr<CMorvexSet> scratch(new CMorvexSet);
    scratch->mScratch = true;
    CFailReasonFile scope("models", name);
    CSetFileReader reader(file, name, 0);
    // Must be set before readFile, or the first refusal would stop the program instead of reaching
    // the catch below.
    reader.trying = true;
    char geometry[SET_FILE_NAME_SIZE];
    SWaterSettings water;
    try {
        scratch->readFile(reader, geometry, water);
    } catch (const SSetFileRefused&) {
        // The reason is copied out before it is cleared, so a later failure does not find this one
        // still pending.
        if (failure) *failure = pendingFailReason();
        clearFailReason();
        return false;
    }
    if (expected == nullptr) return true;
    // Names the file holds as one word come back shortened when they are not one.
    const char* changed = nullptr;
    // These start out describing the geometry name and are replaced only when a camera differs. A
    // geometry called "old town.geo" comes back as "old", because readWord ends at the blank, and
    // the message quotes both.
    char what[64] = "the geometry name";
    const char* was = expected->geometryName;
    if (std::strcmp(geometry, was) != 0) changed = geometry;
    // Stops at the first camera that differs. Camera i of one set is compared with camera i of the
    // other, which holds because trySave has just written the text from expected.
    for (int32_t i = 0; changed == nullptr && i < expected->cameraCount; ++i) {
        if (std::strcmp(scratch->cameras[i].name, expected->cameras[i].name) != 0) {
            std::snprintf(what, sizeof what, "the name of camera %d", int(i));
            was = expected->cameras[i].name;
            changed = scratch->cameras[i].name;
        }
    }
    if (changed == nullptr) return true;
    // changed may point into the scratch set, so the message is built here, while that set still
    // exists.
    if (failure)
        *failure = std::string("models\\") + name + ": " + what + " \"" + was +
                   "\" would load as \"" + changed + "\"";
    return false;
}

// Reads the file twice: once into a scratch set, where a refusal only fills in failure, then
// through load, which frees the current set. A file that is refused therefore leaves the current
// set as it was. Returns 1 when loaded and 0 when not.
int CMorvexSet::tryLoad(const char* name, std::string* failure) {
    char path[MAX_PATH_SIZE];
    const bool plain = contentPath(path, "models", name);
    std::FILE* file = plain ? openInDir("models", name, "rt") : nullptr;
    if (file == nullptr) {
        if (failure) {
            CFailReasonFile scope("models", name);
            // A name contentPath turns down was not opened at all, so there is no open failure to
            // record and the reason is given in words.
            if (plain)
                recordOpenFailure();
            else
                failReason("not a plain file name");
            *failure = std::string("Can't open ") + pendingFailReason();
            clearFailReason();
        }
        return 0;
    }
    std::string reason;
    const bool good = checkFile(file, name, nullptr, &reason);
    DEBUG_FCLOSE(file);
    if (!good) {
        if (failure) *failure = "Can't load " + reason;
        return 0;
    }
    load(name);
    return 1;
}

// Fills the set's own fields in file order, each version test standing where that version's lines
// sit, so moving a read breaks the files that have the line. Counts go up only after a record has
// been read whole, so a refusal midway leaves no half-read record counted. The version 28 path
// must match writeText line for line.
void CMorvexSet::readFile(CSetFileReader& reader, char (&geometry)[SET_FILE_NAME_SIZE],
                          SWaterSettings& water) {
    const int32_t v = reader.readInt("the version");
    if (v < 0 || v > SET_FILE_VERSION)
        reader.fail("version %d is not 0..%d", int(v), SET_FILE_VERSION);
    // The reader needs the version before any record is read: readPlacement, for one, expects
    // labels only above version 10.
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
        // The first of the four values is dropped: "7,10,20,30" gives colour indices 10, 20 and
        // 30.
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
    float heightAndTile[2];
    reader.readFloats(heightAndTile, 2, "the water height and tile size");
    water.height = heightAndTile[0];
    water.tileSize = heightAndTile[1];
    // Written as a negated test so that NaN and infinity are refused along with zero and negative
    // sizes.
    if (!(std::isfinite(water.tileSize) && water.tileSize > 0.0f))
        reader.fail("the water tile size %g is not a positive number", double(water.tileSize));

    reader.skipLine("useEnviroModel,enviroModelName");
    useEnviroModel =
        reader.readIntAndWord(enviroModelName, sizeof enviroModelName, "the environment model");
    // The name is checked only when the flag is on, since only then does load pass it to
    // gEnviroModel. With the flag off a word must still be present, but it may be anything.
    if (useEnviroModel && !isPlainName(enviroModelName))
        reader.fail("environment model %s is not a plain file name", enviroModelName);

    // Relies on the geometry name having been read above.
    if (v < 5) {
        water.transparent = hasPrefixFolded(geometry, "ndun") ? 1 : 0;
    } else {
        reader.skipLine("transparentWaterFlag");
        water.transparent = reader.readInt("the transparent water flag");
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
        // This line has no label of its own, unlike its neighbours; it follows the sky flag
        // directly.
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

    if (v > 10) reader.skipLine("lightCount");
    lightCount = 0;
    const int32_t lights_ = reader.readCount(MAX_SET_LIGHTS, "the light count");
    for (int32_t i = 0; i < lights_; ++i) {
        // Starts from a fresh light, so nothing of the light that was in this slot before shows
        // through where the record leaves a field alone.
        lights[i] = C3DSLight();
        lights[i].read(reader);
        lightCount = i + 1;
    }
    if (v > 10) reader.skipLine("cameraCount");
    cameraCount = 0;
    const int32_t cameras_ = reader.readCount(MAX_SET_CAMERAS, "the camera count");
    for (int32_t i = 0; i < cameras_; ++i) {
        // The camera is given the set's fog, so the fog block has to be read before the cameras.
        cameras[i].read(reader, fog);
        cameraCount = i + 1;
    }

    roomCount = 0;
    if (v >= 1) {
        reader.skipLine("Room size info");
        defaultRoomSize = reader.readIntIn(0, MAX_ROOM_SIZE_CLASS, "the default room size");
        const int32_t count = reader.readCount(MAX_ROOMS, "the room count");
        for (int32_t i = 0; i < count; ++i) {
            readBox(reader, rooms[i], "a room");
            rooms[i].roomSize = reader.readIntIn(0, MAX_ROOM_SIZE_CLASS, "a room's size");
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
        defaultReverb = reader.readIntIn(0, REVERB_PRESET_COUNT - 1, "the default master reverb");
    }
    if (v >= 4 && v <= 9) skipObsoleteSection(reader);
    vdBoxCount = 0;
    if (v >= 5) {
        reader.skipLine("Virtual director boxes");
        const int32_t count = reader.readCount(MAX_VD_BOXES, "the director box count");
        for (int32_t i = 0; i < count; ++i) {
            readBox(reader, vdBoxes[i], "a director box");
            // The file holds no grouping. Links start at -1, and groupDirectorBoxes works them out
            // once all the boxes are in.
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
        // One record for every camera, in camera order and with no count of its own, so it depends
        // on cameraCount from above.
        for (int32_t i = 0; i < cameraCount; ++i) cameras[i].readPVS(reader);
    }
}

// When the name is the one already loaded, the geometry is kept and only the obstacles are
// cleared, which spares a reload between sets that share geometry.
void CMorvexSet::loadGeometry(const char* geometry) {
    if (equalFolded(geometry, geometryName)) {
        clearObstacles();
        return;
    }
    copyString(geometryName, sizeof geometryName, geometry);
    char path[MAX_PATH_SIZE];
    // Opened only to see that the file is there; gRaytrace.load takes the name, so the probe is
    // closed first.
    std::FILE* probe =
        contentPath(path, "data", geometry) ? openInDir("data", geometry, "rb") : nullptr;
    int loaded = 0;
    if (probe != nullptr) {
        DEBUG_FCLOSE(probe);
        loaded = gRaytrace.load(geometry);
    }
    // Reached both when the file is missing and when loading it fails. The call blocks until a key
    // is pressed.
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
    std::string failure;
    if (!trySave(name, &failure)) {
        // The text is passed as an argument, not as the format, so a percent sign in a name does
        // no harm.
        failReason("%s", failure.c_str());
        GTFO("CMorvexSet::Unable to save output");
    }
}

// Writes to a safe-save target, reads the result back through checkFile, and commits only if it
// would load. A return before the commit leaves the old file in place. Returns 1 when saved;
// otherwise 0, with the reason in failure if it is not null.
int CMorvexSet::trySave(const char* name, std::string* failure) {
    char text[FAIL_REASON_SIZE];
    // An empty geometry line would be refused by readWord on the next load, so the save is turned
    // down before a file is opened.
    if (geometryName[0] == 0) {
        std::snprintf(text, sizeof text,
                      "Can't save models\\%s: the set has no geometry yet - import a scene first",
                      name);
        if (failure) *failure = text;
        return 0;
    }
    version = SET_FILE_VERSION;
    CSafeSave target("models", name);
    // Read as well as written: what was written is read back before it replaces the old file.
    std::FILE* file = target.open("w+");
    if (file != nullptr) {
        writeText(file);
        // C requires a flush or a reposition between writing and reading one stream, and checkFile
        // reads from the current position. A write error that shows at the flush counts as a
        // failed save.
        const bool rewound = std::fflush(file) == 0 && std::fseek(file, 0, SEEK_SET) == 0;
        std::string reason;
        if (rewound && !checkFile(file, name, this, &reason)) {
            std::snprintf(text, sizeof text, "Can't save %s (it would not load again)",
                          reason.c_str());
            if (failure) *failure = text;
            return 0;
        }
        if (rewound && target.commit()) {
            // The thumbnails are rebuilt only after the commit, so a refused save does not write
            // the table file.
            char tables[SET_FILE_NAME_SIZE + 4];
            thumbnailFileName(geometryName, ".zth", tables, int(sizeof tables));
            buildZThumbs(nullptr);
            saveZThumbs(tables);
            return 1;
        }
    }
    std::snprintf(text, sizeof text, "Can't create models\\%s", name);
    if (failure) *failure = text;
    return 0;
}

// Label lines are skipped whole by the reader, so their wording is free, but their number and
// place are not. Water comes from gWater, where load put it, so this writes the water in use at
// the moment.
void CMorvexSet::writeText(std::FILE* file) const {
    std::fprintf(file, "%d\n", SET_FILE_VERSION);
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
    // readFile expects this line whatever the flag says, so a set without a sky writes a filler.
    // Leaving it out would make the next label be read as the sky.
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
}
