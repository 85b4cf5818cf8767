// gensample.cpp - generates the sample program folder: copies the files kept under
// sample/files and writes the designed content that the modules of this folder make (the
// settings file, the screen palette, the font bitmaps, the pictures and cursor frames, the
// sample archive).
//
// Usage: gensample <files folder> <font folder> <output folder> [--report]. The font folder
// holds the DejaVu fonts of fonts-dejavu-core. The output folder is emptied first, so it holds
// exactly what this run produced. A build tool of the repository, not part of the engine.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "sample/clothmesh.h"
#include "sample/cursors.h"
#include "sample/fireeffects.h"
#include "sample/fontgen.h"
#include "sample/goreeffects.h"
#include "sample/inventoryart.h"
#include "sample/loadscreenart.h"
#include "sample/menuart.h"
#include "sample/palette.h"
#include "sample/pictures.h"
#include "sample/podwriter.h"
#include "sample/propmodels.h"
#include "sample/roomscene.h"
#include "sample/samplefiles.h"
#include "sample/skinnedmodel.h"

namespace fs = std::filesystem;

namespace {

// The settings file: every section header and only the values that differ from the program's
// defaults: a fresh installation runs the first-start monitor calibration. The program writes
// every other key back at shutdown.
void addSettings(SampleFiles& files) {
    addSampleFile(files, "system/grimholt.ini",
                  "[Graphics]\n"
                  "firstTimeFlag=1\n"
                  "[Sound]\n"
                  "[Control]\n"
                  "[Debug]\n"
                  "[Editor]\n");
}

// Folders the program writes into that start empty (fog: the cached quick colour map).
const char* const EMPTY_FOLDERS[] = {"fog"};

bool writeFile(const fs::path& path, const std::string& bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "gensample: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const bool report = argc == 5 && std::strcmp(argv[4], "--report") == 0;
    if (argc != 4 && !report) {
        std::fprintf(stderr,
                     "usage: gensample <files folder> <font folder> <output folder> [--report]\n");
        return 2;
    }
    const fs::path files = argv[1];
    const std::string fontFolder = argv[2];
    const fs::path out = argv[3];

    // Make everything first, so that a failure leaves the previous folder in place.
    SampleFiles generated;
    addSettings(generated);
    addScreenPalette(generated);
    addFontBitmaps(generated, fontFolder, report);
    addPictures(generated, fontFolder);
    addCursors(generated);
    addEnemyPod(generated);
    addSkinnedModel(generated);
    addPlayerModel(generated);
    addClothMesh(generated);
    addRoomScene(generated);
    addFireEffects(generated);
    addPropModels(generated);
    addGoreEffects(generated);
    addInventoryArt(generated);
    addLoadScreenArt(generated);
    addMenuArt(generated);

    std::error_code error;
    fs::remove_all(out, error);
    if (error) {
        std::fprintf(stderr, "gensample: cannot clear %s: %s\n", out.c_str(),
                     error.message().c_str());
        return 1;
    }
    fs::create_directories(out, error);
    if (error) {
        std::fprintf(stderr, "gensample: cannot create %s: %s\n", out.c_str(),
                     error.message().c_str());
        return 1;
    }

    if (fs::is_directory(files)) {
        fs::copy(files, out, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
                 error);
        if (error) {
            std::fprintf(stderr, "gensample: cannot copy %s: %s\n", files.c_str(),
                         error.message().c_str());
            return 1;
        }
    }

    for (const SSampleFile& file : generated)
        if (!writeFile(out / file.path, file.bytes)) return 1;
    for (const char* folder : EMPTY_FOLDERS) {
        fs::create_directories(out / folder, error);
        if (error) {
            std::fprintf(stderr, "gensample: cannot create %s: %s\n", (out / folder).c_str(),
                         error.message().c_str());
            return 1;
        }
    }
    return 0;
}
