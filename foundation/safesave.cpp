// safesave.cpp - saving a file through a temporary file and a rename.
#include "foundation/safesave.h"

#include "foundation/debugmem.h"
#include "foundation/fileio.h"

CSafeSave::CSafeSave(const char* path) : mPath(path ? path : "") {}

CSafeSave::CSafeSave(const char* folder, const char* name) {
    char path[MAX_PATH_SIZE];
    if (!folder || !*folder || !contentPath(path, folder, name)) return;
    mPath = path;
    mFolder = folder;
}

CSafeSave::~CSafeSave() {
    if (mFile) DEBUG_FCLOSE(mFile);
    if (!mDone && !mTemp.empty()) removeFile(mTemp.c_str());
}

std::FILE* CSafeSave::open(const char* mode) {
    if (mPath.empty() || mFile || !mTemp.empty()) return nullptr;
    // The content form makes its folder (one level) first, as openInDir's write mode does.
    if (!mFolder.empty()) makeFolder(mFolder.c_str());
    mFile = openSaveTemp(mPath.c_str(), mode, &mTemp);
    return mFile;
}

bool CSafeSave::commit() {
    if (!mFile) return false;
    const bool written = std::fflush(mFile) == 0 && !std::ferror(mFile);
    const bool closed = DEBUG_FCLOSE(mFile) == 0;
    mFile = nullptr;
    if (!written || !closed) return false;
    if (replaceWithTemp(mTemp.c_str(), mPath.c_str()) != 0) return false;
    mDone = true;
    return true;
}
