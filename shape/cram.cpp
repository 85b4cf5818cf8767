// cram.cpp - the cram list and the texture packer's interface.
#include "shape/cram.h"

#include <algorithm>
#include <cstring>

#include "foundation/fileio.h"
#include "foundation/strutil.h"

SCramList gCramList = {0, CRAM_DEFAULT_MAX_NAME_LENGTH, 0, {}, 0};

namespace {

// The name as the list holds it: its extension replaced by ".TGA", cut to fit.
void listedName(char* out, const char* name) {
    char path[MAX_PATH_SIZE];
    copyString(path, sizeof path, name ? name : "");
    changeExtension(path, "TGA");
    copyString(out, CRAM_NAME_SIZE, path);
}

} // namespace

void cramListReset(int mode) {
    gCramList.mode = mode;
    gCramList.count = 0;
    gCramList.maxNameLength = CRAM_DEFAULT_MAX_NAME_LENGTH;
}

void cramSetMaxNameLength(int length) {
    gCramList.maxNameLength = std::clamp(length, 0, CRAM_MAX_NAME_LENGTH);
}

int cramMaxBaseNameLength(int count) {
    return gCramList.maxNameLength - 5 - (count > 1 ? 1 : 0) - (count > 9 ? 1 : 0);
}

int cramListAdd(const char* name, int32_t minU, int32_t minV, int32_t maxU, int32_t maxV) {
    const int found = cramListFind(name);
    if (found >= 0) {
        SCramEntry& e = gCramList.entries[found];
        e.minU = std::min(e.minU, minU);
        e.minV = std::min(e.minV, minV);
        e.maxU = std::max(e.maxU, maxU);
        e.maxV = std::max(e.maxV, maxV);
        return found;
    }
    if (gCramList.count >= CRAM_MAX_TEXTURES) return -1;
    SCramEntry& e = gCramList.entries[gCramList.count];
    listedName(e.name, name);
    e.minU = minU;
    e.minV = minV;
    e.maxU = maxU;
    e.maxV = maxV;
    return gCramList.count++;
}

int cramListFind(const char* name) {
    char wanted[CRAM_NAME_SIZE];
    listedName(wanted, name);
    for (int i = 0; i < gCramList.count; ++i)
        if (equalFolded(gCramList.entries[i].name, wanted)) return i;
    return -1;
}

void cramInitOptions(SCramOptions* options) {
    std::memset(options, 0, sizeof *options);
    options->padding = 2;
    options->coverage = 95;
    options->acceptableSize = 1;
    options->pageCount = 1;
    options->fillGaps = 1;
    options->showProgress = 1;
    options->paintBorders = 1;
    options->timeLimit = 0;
}

// STAND-IN: the texture packer (placing, quantising and writing the pages) replaces this; until
// it is built every cram is abandoned: no page is written and the last page count stays.
int cramTextureList(const SCramOptions*) { return 0; }

int cramGetPageCount() { return gCramList.pageCount; }

// STAND-IN: the texture packer's coordinate mapping replaces this; without pages no texture has
// a place to map onto, so u and v stay.
void fixupCramUV(int, float*, float*) {}

// STAND-IN: the texture packer's page table replaces this; without pages no texture went to one.
int cramGetPage(int) { return -1; }

// STAND-IN: the texture packer's page names replace this; without pages there is no name.
const char* cramGetPageName(int) { return ""; }

namespace {
const SKfmCramCalls PACKER_CALLS = {
    cramListReset,    cramSetMaxNameLength, cramListAdd, cramInitOptions, cramTextureList,
    cramGetPageCount, cramListFind,         fixupCramUV, cramGetPage,     cramGetPageName};
const SKfmCramCalls* sCalls = &PACKER_CALLS;
} // namespace

const SKfmCramCalls& kfmCramCalls() { return *sCalls; }

void setKfmCramCalls(const SKfmCramCalls* calls) { sCalls = calls ? calls : &PACKER_CALLS; }
