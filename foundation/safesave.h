// safesave.h - saving a file through a temporary file beside it: the new contents are written
// to a temporary file made for the save ("<path>.tmp", or a numbered name when that exists;
// foundation/fileio.h: openSaveTemp), every write and the close are checked, and only then is
// the temporary file renamed over the old one, so a failed save never loses the previous file.
// A read-only target is never replaced: the save fails as a write to it would, and a replaced
// file keeps its permission bits.
#pragma once

#include <cstdio>
#include <string>

class CSafeSave {
public:
    // path is a program path (the file layer maps it to the host).
    explicit CSafeSave(const char* path);
    // The save of folder\name for a content name (a plain name, joined by contentPath): open
    // makes the folder (one level) when it is missing, as openInDir's write mode does. With a
    // name that is not plain, or a path too long, open fails.
    CSafeSave(const char* folder, const char* name);
    // Removes the temporary file when the save was not committed.
    ~CSafeSave();
    CSafeSave(const CSafeSave&) = delete;
    CSafeSave& operator=(const CSafeSave&) = delete;

    // Creates the temporary file (tracked open, binary or text mode as given). Null on failure,
    // also when the target exists read-only.
    std::FILE* open(const char* mode);
    // Closes the temporary file and renames it over the target. False when a write failed (the
    // stream's error flag), the close failed, the target became read-only or the rename
    // failed; the old file then stays.
    bool commit();

private:
    std::string mPath;
    std::string mTemp;   // the temporary file's program path, once made
    std::string mFolder; // with the content form: the folder to make
    std::FILE* mFile = nullptr;
    bool mDone = false;
};
