// backdropfiles.cpp - reading, writing, removing and copying the camera editor's backdrop files.
#include "editors/sets/backdropfiles.h"

#include <cstdio>

#include "editors/sets/cameraeditor.h"
#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/safesave.h"

namespace {

// Reads, writes and removes whole files in one folder and, on top of that, copies image and
// palette pairs between names. Each name is checked by isPlainName before its file is touched.
// copyBackdrops stages its sources under temporary names before it writes the first target, so two
// cameras can swap backdrops in one call.
constexpr const char* FOLDER = "backdrop";

std::string fileName(const char* name, const char* extension) {
    return std::string(name) + extension;
}

// The name of the temporary copy of pair k's file of the extension.
std::string stagedName(size_t k, const char* extension) {
    return "~copy" + std::to_string(k) + extension;
}

} // namespace

bool readBackdropFile(const char* name, const char* extension, long size,
                      std::vector<uint8_t>& out) {
    if (!isPlainName(name) || size < 0) return false;
    std::FILE* file = openInDir(FOLDER, fileName(name, extension).c_str(), "rb");
    if (!file) return false;
    // Sized before the read, so after a short read out holds the bytes that came, then zeros, and
    // the result is false.
    out.assign(size_t(size), 0);
    const size_t got = size > 0 ? std::fread(out.data(), 1, size_t(size), file) : 0;
    DEBUG_FCLOSE(file);
    return got == size_t(size);
}

bool writeBackdropFile(const char* name, const char* extension, const std::vector<uint8_t>& data) {
    if (!isPlainName(name)) return false;
    CSafeSave save(FOLDER, fileName(name, extension).c_str());
    std::FILE* file = save.open("wb");
    if (!file) return false;
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), file);
    return save.commit();
}

void removeBackdropFile(const char* name, const char* extension) {
    if (!isPlainName(name)) return;
    removeInDir(FOLDER, fileName(name, extension).c_str());
}

std::vector<std::string> copyBackdrops(const std::vector<SBackdropCopy>& copies) {
    struct SPart {
        const char* extension;
        long size;
    };
    static const SPart PARTS[2] = {{".raw", BACKDROP_IMAGE_BYTES},
                                   {".act", BACKDROP_PALETTE_BYTES}};
    std::vector<std::string> missing;
    std::vector<bool> staged(copies.size(), false);
    std::vector<uint8_t> bytes;
    for (size_t k = 0; k < copies.size(); ++k) {
        // A target name that is not plain fails the pair before its source is read.
        bool ok = isPlainName(copies[k].to.c_str());
        for (const SPart& part : PARTS) {
            ok = ok && readBackdropFile(copies[k].from.c_str(), part.extension, part.size, bytes) &&
                 writeBackdropFile(stagedName(k, "").c_str(), part.extension, bytes);
        }
        staged[k] = ok;
        if (!ok) {
            // The image may already be staged when the palette fails, so both temporary files are
            // removed.
            for (const SPart& part : PARTS) removeBackdropFile(stagedName(k, "").c_str(), part.extension);
            bool listed = false;
            // One source may serve several targets; the search keeps it from being listed twice.
            for (const std::string& m : missing) listed = listed || m == copies[k].from;
            if (!listed) missing.push_back(copies[k].from);
        }
    }
    for (size_t k = 0; k < copies.size(); ++k) {
        if (!staged[k]) continue;
        for (const SPart& part : PARTS) {
            // For the pairs A to B and B to A, ~copy0 holds the old A and ~copy1 the old B by now,
            // so overwriting B first loses nothing.
            const std::string temp = stagedName(k, "");
            if (readBackdropFile(temp.c_str(), part.extension, part.size, bytes))
                writeBackdropFile(copies[k].to.c_str(), part.extension, bytes);
            removeBackdropFile(temp.c_str(), part.extension);
        }
    }
    return missing;
}
