// safesave.cpp - saving a file through a temporary file and a rename.
#include "foundation/safesave.h"

#include "foundation/debugmem.h"
#include "foundation/fileio.h"

CSafeSave::CSafeSave(const char* path) : mPath(path ? path : ""), mTemp(mPath + ".tmp") {}

CSafeSave::CSafeSave(const char* folder, const char* name) {
    char path[MAX_PATH_SIZE];
    if (!folder || !*folder || !contentPath(path, folder, name)) return;
    mPath = path;
    mTemp = mPath + ".tmp";
    mFolder = folder;
    mTempName = std::string(name) + ".tmp";
}

CSafeSave::~CSafeSave() {
    if (mFile) DEBUG_FCLOSE(mFile);
    if (!mDone && !mPath.empty()) removeFile(mTemp.c_str());
}

std::FILE* CSafeSave::open(const char* mode) {
    if (mPath.empty() || mFile) return nullptr;
    // openInDir's write mode makes the folder first and opens through the tracked open too.
    mFile = mFolder.empty() ? DEBUG_FOPEN(mTemp.c_str(), mode)
                            : openInDir(mFolder.c_str(), mTempName.c_str(), mode);
    return mFile;
}

bool CSafeSave::commit() {
    if (!mFile) return false;
    const bool written = std::fflush(mFile) == 0 && !std::ferror(mFile);
    const bool closed = DEBUG_FCLOSE(mFile) == 0;
    mFile = nullptr;
    if (!written || !closed) return false;
    if (renameFile(mTemp.c_str(), mPath.c_str()) != 0) return false;
    mDone = true;
    return true;
}
