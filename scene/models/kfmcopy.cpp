// kfmcopy.cpp - copying model and texture files for the keyframed model system.
#include "scene/models/kfmcopy.h"

#include <cstdio>

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/safesave.h"
#include "foundation/strutil.h"
#include "ui/edtools.h"

namespace {

// Copies single files in 16 KB pieces, and a texture as a group of files sharing one base name.
// Both single-file functions open the source themselves and hand the open stream to copyOpened,
// which closes it on each of its paths; they turn its ECopyResult into 1 or 0, with or without
// messages. copyTextureFiles builds a source and a destination path per extension and sends them
// through copyFileVerbose.
enum ECopyResult { eCopied, eSourceMissing, eNotWritten };

// Copies an opened source into destination through a temporary file; closes the source.
ECopyResult copyOpened(std::FILE* in, const char* destination, bool verbose, const char* source) {
    CSafeSave save(destination);
    std::FILE* out = save.open("wb");
    if (!out) {
        DEBUG_FCLOSE(in);
        return eNotWritten;
    }
    if (verbose) gEdTools->showStatus("Copying %s -> %s", source, destination);
    char chunk[16384];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        if (std::fwrite(chunk, 1, got, out) != got) break;
    // fread gives 0 both at the end and on an error, so ferror has to tell them apart while the
    // stream is still open.
    const bool readWell = !std::ferror(in);
    DEBUG_FCLOSE(in);
    // A failed read skips the commit, so a cut-off copy does not replace the destination.
    return readWell && save.commit() ? eCopied : eNotWritten;
}

} // namespace

int copyFileQuiet(const char* source, const char* destination) {
    std::FILE* in = DEBUG_FOPEN(source, "rb");
    if (!in) return 0;
    return copyOpened(in, destination, false, source) == eCopied ? 1 : 0;
}

int copyFileVerbose(const char* source, const char* destination, int complain) {
    std::FILE* in = DEBUG_FOPEN(source, "rb");
    if (!in) {
        // Only a source that does not open is excused; a failed write below reports an error
        // whatever complain is.
        if (!complain) return 1;
        gEdTools->error("Can't open %s", source);
        return 0;
    }
    if (copyOpened(in, destination, true, source) == eCopied) return 1;
    gEdTools->error("Can't create %s", destination);
    return 0;
}

int copyTextureFiles(const char* textureName, const char* sourceFolder,
                     const char* destinationFolder) {
    char base[MAX_PATH_SIZE];
    copyString(base, sizeof base, textureName ? textureName : "");
    removeExtension(base);
    static const struct {
        const char* extension;
        int required;
    } FILES[] = {{"raw", 1}, {"act", 1}, {"opa", 0}};
    // For "wall.tga" this goes through wall.raw, wall.act and wall.opa in turn; files already
    // copied stay when a later one fails.
    for (const auto& f : FILES) {
        char name[MAX_PATH_SIZE], source[MAX_PATH_SIZE], destination[MAX_PATH_SIZE];
        copyString(name, sizeof name, base);
        changeExtension(name, f.extension);
        if (!contentPath(source, sourceFolder, name) ||
            !contentPath(destination, destinationFolder, name)) {
            gEdTools->error("Can't open %s", name); // not a plain name: it names no texture file
            return 0;
        }
        if (!copyFileVerbose(source, destination, f.required)) return 0;
    }
    return 1;
}
