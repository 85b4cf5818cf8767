// kfmcommands.cpp - the keyframed model editor's command table: one command per typed character,
// asking through the editor toolkit's boxes and prompts.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "editors/models/kfmeditorstate.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/readstop.h"
#include "foundation/strutil.h"
#include "scene/floatmath.h"
#include "scene/models/keyframedmodel.h"
#include "scene/models/kfmcopy.h"
#include "sets/course.h"
#include "shape/cram.h"
#include "shape/shapeeditor.h"
#include "ui/edtools.h"

namespace {

constexpr float PI = 3.1415926535f;
constexpr const char* MODEL_FOLDER = "models";
constexpr const char* ART_FOLDER = "art";
constexpr int SCALE_TEXT_SIZE = 101; // the scale answer: 100 characters

// A model counts as present once it has a frame. The commands that read the box of the shown frame
// rely on this test being made first.
bool hasModel(const CKeyFramedModel& model) { return model.frameCount >= 1; }

// The box of the frame shown.
const CBoundingBox3D& shownBox(const CKeyFramedModel& model, const SKfmEditorState& s) {
    // The frame number is cut to a whole number and clamped, so a position past the last frame
    // still finds a box. There must be at least one frame.
    return model.frameBounds[model.clampFrame(int32_t(s.frame))];
}

// The folder of a program path without its trailing separator (out: MAX_PATH_SIZE bytes).
void folderOf(const char* path, char* out) {
    // "c:\work\ship.kfm" gives "c:\work", and a bare file name gives an empty string.
    char drive[MAX_PATH_SIZE], folder[MAX_PATH_SIZE];
    splitPath(path, drive, folder, nullptr, nullptr);
    makePath(out, drive, folder, nullptr, nullptr);
    for (size_t n = std::strlen(out); n > 0 && (out[n - 1] == '\\' || out[n - 1] == '/');)
        out[--n] = '\0';
}

// One number as "%f" reads it: blanks and a sign before it; the end of the number in `end`.
bool scanNumber(const char*& text, float& value) {
    while (*text == ' ' || *text == '\t' || *text == '\n') ++text;
    const char* start = text;
    // from_chars takes no leading blanks and no plus sign, so both are passed over here. The plus
    // stays in front of a minus, which makes "+-5" fail as it should instead of reading as -5.
    if (*start == '+' && start[1] != '-') ++start;
    const std::from_chars_result r =
        std::from_chars(start, start + std::strlen(start), value, std::chars_format::general);
    // A number out of float's range is refused like text that is no number, and value keeps what
    // it had.
    if (r.ec != std::errc() || r.ptr == start) return false;
    text = r.ptr;
    return true;
}

// How many of "%f,%f,%f" the text matches, as the C library's scanner counts them.
int scanFactors(const char* text, float (&values)[3]) {
    // The comma must follow the number directly, while blanks may stand before the next number:
    // "2, 3, 4" gives 3, but "2 ,3,4" gives 1. Text behind the last match is ignored.
    int matched = 0;
    for (; matched < 3; ++matched) {
        if (matched > 0) {
            if (*text != ',') break;
            ++text;
        }
        if (!scanNumber(text, values[matched])) break;
    }
    return matched;
}

// --- Files ------------------------------------------------------------------------------------

void loadModel(CKeyFramedModel& model, SKfmEditorState& s) {
    char path[MAX_PATH_SIZE] = "";
    if (!gEdTools->chooseFile("Load Keyframed model", MODEL_FOLDER, "*.kfm", path, 0)) return;
    // A file the model reader refuses is reported; the model in the editor stays.
    std::string failure;
    if (!model.tryLoad(path, &failure)) {
        gEdTools->error("%s", failure.c_str());
        return;
    }
    // A model from a file counts as crammed, so saving it again asks no question. The load key is
    // not among the edits of runKfmEditorCommand, so the cleared changed flag stays cleared.
    s.crammed = true;
    s.changed = false;
}

void saveModel(CKeyFramedModel& model, SKfmEditorState& s) {
    if (!hasModel(model)) {
        gEdTools->error("Nothing to save!");
        return;
    }
    if (!s.crammed && !gEdTools->askYesNo("You haven't crammed this model.  Save anyway?")) return;
    // The name is edited in a copy, so cancelling the prompt leaves the model's own name alone.
    char name[EDTOOLS_FILENAME_SIZE];
    copyString(name, sizeof name, model.name);
    if (!gEdTools->inputFilename("Save Keyframed model", MODEL_FOLDER, "kfm", name, 1)) return;
    // A save that fails is the user's to mend (a name taken by a folder, a full disk): a box
    // naming the file, and the model stays as it is.
    std::string failure;
    if (!model.trySaveText(name, &failure)) {
        gEdTools->error("%s", failure.c_str());
        return;
    }
    // Reached only after a successful save. mayKfmEditorLeave reads the changed flag to learn
    // whether the work was really written.
    s.crammed = true;
    s.changed = false;
}

void importModel(CKeyFramedModel& model, SKfmEditorState& s) {
    char path[MAX_PATH_SIZE] = "models\\";
    if (!gEdTools->browseForFile("Import Keyframed model", "*.s3d", path, 1)) return;
    // The import replaces the model as it reads: a scene it refuses is reported and leaves no
    // model behind.
    std::string failure;
    if (!tryReading([&] { model.importS3D(path); }, &failure)) {
        model.freeMemory();
        gEdTools->error("%s", failure.c_str());
        return;
    }
    // Makes saveModel ask before it writes a model whose textures have not been packed since the
    // import. The changed flag is set by runKfmEditorCommand once this returns.
    s.crammed = false;
    // The model takes the name of the scene without its folder: "models\ship.s3d" becomes
    // "ship.kfm", which saveModel then offers.
    char name[MAX_PATH_SIZE];
    splitPath(path, nullptr, nullptr, name, nullptr);
    changeExtension(name, "kfm");
    copyString(model.name, sizeof model.name, name);
}

void exportModel(const CKeyFramedModel& model, SKfmEditorState& s) {
    if (!hasModel(model)) {
        gEdTools->error("Nothing to export!");
        return;
    }
    // The answer is kept in the editor's state, so the next export starts from it.
    if (gEdTools->inputString("Enter S3D filename", s.exportName, sizeof s.exportName, 1))
        model.exportS3D(s.exportName);
}

// --- The network folder -----------------------------------------------------------------------

void getFromNetwork(CKeyFramedModel& model, SKfmEditorState& s) {
    char path[MAX_PATH_SIZE];
    // Browsing works on a copy, so the path chosen here does not replace the one putToNetwork
    // offers.
    copyString(path, sizeof path, gKfmEditorSession.networkFolder);
    if (!gEdTools->browseForFile("Get model and textures from network", "*.kfm", path, 1)) return;
    char name[MAX_PATH_SIZE], extension[MAX_PATH_SIZE], fileName[MAX_PATH_SIZE];
    splitPath(path, nullptr, nullptr, name, extension);
    makePath(fileName, nullptr, nullptr, name, extension);
    char destination[MAX_PATH_SIZE];
    if (!contentPath(destination, MODEL_FOLDER, fileName)) {
        gEdTools->error("Can't create %s", fileName);
        return;
    }
    // A destination that is found inside a mounted pod stops the command before anything is
    // copied.
    SFileInfo info{};
    copyString(info.name, sizeof info.name, destination);
    if (fileExists(&info) && info.inArchive) {
        gEdTools->error("%s is in mounted pod %s", destination, info.containerPath);
        return;
    }
    if (!copyFileVerbose(path, destination, 1)) return;
    std::string failure;
    // Loads the local copy by its bare name, not the file on the network.
    if (!model.tryLoad(fileName, &failure)) {
        gEdTools->error("%s", failure.c_str());
        return;
    }
    s.crammed = true;
    s.changed = false;
    // The textures are expected beside the model file and go to the art folder. If one cannot be
    // copied the model is dropped, so the editor does not go on with one that lacks textures.
    char source[MAX_PATH_SIZE];
    folderOf(path, source);
    for (int32_t t = 0; t < model.textureCount; ++t)
        if (!copyTextureFiles(model.textures[t].name, source, ART_FOLDER)) {
            model.freeMemory();
            return;
        }
}

// Writes the model and its textures to a folder the user names, asking again until all of it
// succeeds or the user cancels. The editor's state is not passed in, so a model with unsaved
// changes still counts as changed afterwards.
void putToNetwork(CKeyFramedModel& model) {
    if (!hasModel(model)) {
        gEdTools->error("No model");
        return;
    }
    // This is the session's own buffer, so what is typed stays as the default for the next call.
    char* path = gKfmEditorSession.networkFolder;
    for (;;) {
        if (!gEdTools->inputString("Enter network model filename (*.KFM)", path,
                                   KFM_NETWORK_FOLDER_SIZE, 1))
            return;
        // The program's paths are backslash-separated; a typed '/' counts as one.
        std::replace(path, path + std::strlen(path), '/', '\\');
        char extension[MAX_PATH_SIZE];
        splitPath(path, nullptr, nullptr, nullptr, extension);
        // A path without an extension gets "kfm" and is shown once more for the user to confirm:
        // "n:\new\ship" comes back as "n:\new\ship.kfm".
        if (!extension[0]) {
            char named[MAX_PATH_SIZE];
            copyString(named, sizeof named, path);
            changeExtension(named, "kfm");
            copyString(path, KFM_NETWORK_FOLDER_SIZE, named);
            continue;
        }
        // saveText's own rule: a path without a colon or backslash is a name in models.
        char folder[MAX_PATH_SIZE] = "models";
        if (std::strpbrk(path, ":\\")) folderOf(path, folder);
        // A mistyped folder is the user's error: a box and the question again; so is a save that
        // cannot create or write the file.
        const int32_t attributes = folder[0] ? getFileAttributes(nullptr, folder) : eAttrFolder;
        // Negative attributes mean that nothing was found; a plain file of that name is refused as
        // well. An empty folder, left when only a separator was stripped, counts as existing.
        if (attributes < 0 || !(attributes & eAttrFolder)) {
            gEdTools->error("Can't create %s", path);
            continue;
        }
        std::string failure;
        if (!model.trySaveText(path, &failure)) {
            gEdTools->error("%s", failure.c_str());
            continue;
        }
        // Copying stops at the first texture that fails and the question returns. The model file
        // written just before stays in place.
        bool copied = true;
        for (int32_t t = 0; t < model.textureCount && copied; ++t)
            copied = copyTextureFiles(model.textures[t].name, ART_FOLDER, folder) != 0;
        if (copied) return;
    }
}

// --- Packing, reduction, cleanup --------------------------------------------------------------

void packTextures(CKeyFramedModel& model, SKfmEditorState& s) {
    if (!hasModel(model)) {
        gEdTools->error("Nothing to cram!");
        return;
    }
    int count = 1;
    if (!gEdTools->inputInt("Enter number of crams", &count, 1, 1, 4, 1)) return;
    char base[MAX_PATH_SIZE];
    splitPath(model.name, nullptr, nullptr, base, nullptr);
    // The suggested name is cut to the length the packer allows for this number of pages. A
    // negative length leaves it whole.
    const int length = cramMaxBaseNameLength(count);
    if (length >= 0 && size_t(length) < std::strlen(base)) base[length] = '\0';
    for (;;) {
        if (!gEdTools->inputString("Enter base name for cram", base, sizeof base, 1)) return;
        if (base[0]) break;
        gEdTools->error("Must enter something!");
    }
    int size = 64;
    for (;;) {
        // The prompt's range also lets through sizes such as 100, so the three permitted ones are
        // checked afterwards.
        if (!gEdTools->inputInt("Enter crams output size", &size, 1, 64, 256, 1)) return;
        if (size == 64 || size == 128 || size == 256) break;
        gEdTools->error("Cram size must be 64, 128, or 256");
    }
    if (!model.packTexturePages(base, count, size)) {
        // packTexturePages leaves its reason pending. It is cleared once shown, so that it cannot
        // turn up with a later, unrelated failure.
        gEdTools->error("Unable to cram: %s", pendingFailReason());
        clearFailReason();
        return;
    }
    s.crammed = true;
}

void reduceModel(CKeyFramedModel& model) {
    if (!hasModel(model)) {
        gEdTools->error("Nothing to reduce!");
        return;
    }
    float tolerance = 0.01f, degrees = 4.0f;
    if (!gEdTools->inputFloat("Enter vertex tolerance", &tolerance, 1, 0.0f, 2.0f, 1)) return;
    if (!gEdTools->inputFloat("Enter angle tolerance (degrees)", &degrees, 1, 0.0f, 90.0f, 1))
        return;
    // The prompt asks for degrees and reduce takes radians: the default of 4 becomes about 0.07.
    model.reduce(tolerance, degrees * PI / 180.0f);
}

// --- Placement --------------------------------------------------------------------------------

void biasManually(CKeyFramedModel& model, const SKfmEditorState& s) {
    // The caller has checked that there is a model. The dimensions are those of the frame shown,
    // but the bias moves every frame.
    const CBoundingBox3D& b = shownBox(model, s);
    char prompt[EDTOOLS_MESSAGE_SIZE];
    std::snprintf(prompt, sizeof prompt,
                  "Current dimensions on frame %d\nX: (%6.2f ... %6.2f), center = %g\n"
                  "Y: (%6.2f ... %6.2f), center = %g\nZ: (%6.2f ... %6.2f), center = %g\n\n"
                  "Enter x,y,z bias amount\n",
                  int(s.frame), b.minimum.x, b.maximum.x, (b.minimum.x + b.maximum.x) * 0.5,
                  b.minimum.y, b.maximum.y, (b.minimum.y + b.maximum.y) * 0.5, b.minimum.z,
                  b.maximum.z, (b.minimum.z + b.maximum.z) * 0.5);
    CVector offset(0.0f, 0.0f, 0.0f);
    if (gEdTools->inputVector(prompt, &offset, 0)) model.translate(offset);
}

void scaleModel(CKeyFramedModel& model, const SKfmEditorState& s) {
    const CBoundingBox3D& b = shownBox(model, s);
    char prompt[EDTOOLS_MESSAGE_SIZE];
    std::snprintf(prompt, sizeof prompt,
                  "Current dimensions on frame %d\nX: (%6.2f ... %6.2f), size = %g\n"
                  "Y: (%6.2f ... %6.2f), size = %g\nZ: (%6.2f ... %6.2f), size = %g\n\n"
                  "Enter uniform scale factor, or x,y,z scale factor\n",
                  int(s.frame), b.minimum.x, b.maximum.x, b.maximum.x - b.minimum.x, b.minimum.y,
                  b.maximum.y, b.maximum.y - b.minimum.y, b.minimum.z, b.maximum.z,
                  b.maximum.z - b.minimum.z);
    // The answer is kept between rounds, so a mistyped one can be corrected instead of typed
    // again.
    char answer[SCALE_TEXT_SIZE] = "";
    for (;;) {
        if (!gEdTools->inputString(prompt, answer, sizeof answer, 1)) return;
        float factors[3];
        const int matched = scanFactors(answer, factors);
        // Three numbers scale each axis by its own factor. One or two scale evenly by the first:
        // "2" and "2,3" both double the model.
        if (matched == 3) {
            model.scale(CVector(factors[0], factors[1], factors[2]));
            return;
        }
        if (matched >= 1) {
            model.scaleUniform(factors[0]);
            return;
        }
        gEdTools->error(
            "Please enter either a single scale factor, or x,y,z scale factors on each axis.");
    }
}

void placeOnCourse(CKeyFramedModel& model) {
    char name[MAX_PATH_SIZE] = "";
    if (!gEdTools->chooseFile("Reorient using course", "data", "*.pth", name, 0)) return;
    CCourse course;
    std::string failure;
    // A course that cannot be read is reported before any position is touched.
    if (!tryReading([&] { course.load(name); }, &failure)) {
        gEdTools->error("%s", failure.c_str());
        return;
    }
    CVector position, angles;
    // Takes the place and direction at distance 0 of the course as the model's new placement.
    course.getPosition(0.0f, position, angles);
    CXform placement;
    placement.set(position, angles);
    // The positions of all frames lie one after another, three integers each, so one loop covers
    // them. The count is formed in 64 bits because the product could exceed 32.
    const int64_t count = int64_t(model.frameCount) * model.vertexCount;
    for (int64_t i = 0; i < count; ++i) {
        int32_t* p = model.positions + i * 3;
        CVector placed;
        placement.transformPoint(placed, worldPointOf(p));
        const float v[3] = {placed.x, placed.y, placed.z};
        // Back to stored units of 1/256, cut toward zero and held within 32 bits: 1.5 becomes 384.
        for (int a = 0; a < 3; ++a) p[a] = clampedPosition(double(v[a]) * 256.0);
    }
    // The boxes must follow the moved positions, since the prompts, recenter and groundBias
    // measure by them.
    model.computeBounds();
}

void shapeEditorTrip(CKeyFramedModel& model) {
    if (model.frameCount >= 2) {
        gEdTools->error("Can't import multi-frame model into the zandrel shape editor...");
        return;
    }
    // If the export fails the shape editor is not opened and nothing is read back, so the model
    // stays as it is.
    if (!model.exportToZSE()) return;
    shapeEditorMain();
    model.importFromZSE();
}

} // namespace

// Runs the command for one typed key and then decides whether the model counts as changed. Letters
// are matched in upper case only, and an unknown key does nothing.
void runKfmEditorCommand(CKeyFramedModel& model, SKfmEditorState& s, int key) {
    const int32_t frame = int32_t(s.frame);
    switch (key) {
    case '1':
        loadModel(model, s);
        break;
    case '2':
        saveModel(model, s);
        break;
    case '3':
        importModel(model, s);
        break;
    case '4':
        getFromNetwork(model, s);
        break;
    case '5':
        putToNetwork(model);
        break;
    case '6':
        packTextures(model, s);
        break;
    case '7':
        reduceModel(model);
        break;
    case '8':
        if (!hasModel(model)) {
            gEdTools->error("Nothing to do!");
            break;
        }
        // Degenerate polygons go first, so the search for duplicates only has to deal with those
        // that remain.
        model.removeDegeneratePolys();
        model.removeDuplicatePolys();
        break;
    case '9':
        exportModel(model, s);
        break;
    case 'R':
        if (!hasModel(model))
            gEdTools->error("Nothing to recenter!");
        else
            model.recenter(frame);
        break;
    case 'G':
        if (!hasModel(model))
            gEdTools->error("Nothing to bias!");
        else
            model.groundBias(frame);
        break;
    case 'B':
        if (!hasModel(model))
            gEdTools->error("Nothing to bias!");
        else
            biasManually(model, s);
        break;
    case 'I':
        if (!hasModel(model))
            gEdTools->error("Nothing to bias!");
        else
            s.interactiveBias = !s.interactiveBias;
        // Only switches the mode; this command itself moves nothing.
        break;
    case 'S':
        if (!hasModel(model))
            gEdTools->error("Nothing to scale!");
        else
            scaleModel(model, s);
        break;
    case 'X':
        // reorient takes each angle to a quarter turn: 40 degrees become 0 and 50 become 90. The
        // angles are then reset because the turn is now in the positions, and a second press would
        // otherwise apply it again.
        model.reorient(CVector(s.pitch, s.heading, s.bank));
        s.heading = s.pitch = s.bank = 0.0f;
        break;
    case 'C':
        placeOnCourse(model);
        break;
    case 'D':
        shapeEditorTrip(model);
        break;
    case 'E':
        // The key works as a switch: an existing list is freed, otherwise one is built. It is not
        // counted as an edit.
        if (model.collisionTriangles) {
            model.freeCollisionTriList();
        } else {
            gEdTools->showStatus("Building exact collision list");
            model.buildCollisionTriList();
        }
        break;
    case 'T':
        model.transparentPixelFlag = !model.transparentPixelFlag;
        break;
    case 'V':
        s.vertexNumbers = !s.vertexNumbers;
        break;
    default:
        break;
    }
    // The import, the packing, the reduction, the clean-up, the placements, the shape editor
    // and the transparency edit the model (the interactive bias from its keys on).
    static constexpr char EDITS[] = "3678RGBSXDTI";
    // Key 0 is kept out because strchr would find the string's terminator. The test goes by key
    // and not by outcome, so a cancelled prompt also marks a present model as changed. Loading,
    // saving and fetching are left out, since they clear the flag themselves.
    if (key > 0 && std::strchr(EDITS, key) && hasModel(model)) s.changed = true;
}

bool mayKfmEditorLeave(CKeyFramedModel& model, SKfmEditorState& s) {
    // Without a model there is nothing to lose, whatever the flag says.
    if (!s.changed || !hasModel(model)) return true;
    return mayLeaveUnsavedWork("model file", [&] {
        saveModel(model, s);
        // saveModel reports no result, but it clears the flag only when the file was written. A
        // cancelled or failed save therefore gives false here.
        return !s.changed;
    });
}
