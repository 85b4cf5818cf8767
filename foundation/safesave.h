// safesave.h - saving a file through a temporary file beside it: the new contents are written
// to "<path>.tmp", every write and the close are checked, and only then is the temporary file
// renamed over the old one, so a failed save never loses the previous file.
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

    // Creates the temporary file (tracked open, binary or text mode as given). Null on failure.
    std::FILE* open(const char* mode);
    // Closes the temporary file and renames it over the target. False when a write failed (the
    // stream's error flag), the close failed or the rename failed; the old file then stays.
    bool commit();

private:
    std::string mPath;
    std::string mTemp;
    std::string mFolder;   // with the content form: the folder, and the temporary file's
    std::string mTempName; // name in it
    std::FILE* mFile = nullptr;
    bool mDone = false;
};
