// fileio.h - the file access layer: program paths, the file-information hooks (archives before
// the disk), opening data files by folder, file sizes, times and attributes, path helpers.
//
// Program paths are 8-bit strings of at most 255 characters (every path buffer of this layer
// holds MAX_PATH_SIZE bytes), backslash-separated (a slash is accepted too) and matched without
// regard to case. A relative program path is relative to the program folder
// (plat::programFolder()); an absolute one is a host absolute path written with backslashes and
// no drive letter ("\home\me\grimholt\art"). Paths with a drive letter ("C:\...") name nothing on
// this host. hostPath() is the one place that turns a program path into a host path; every open,
// remove, rename and attribute change of the program goes through it. Its core (hostPathFrom)
// and the path strings belong to the base library that the dismount tool links too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct stat;

constexpr int MAX_PATH_SIZE = 256; // bytes of every path buffer (255 characters and the NUL)

// ---------------------------------------------------------------------------------------------
// Program paths -> host paths
// ---------------------------------------------------------------------------------------------

// Maps a program path to a host path in out (size bytes). Each component is matched against the
// existing folder entries without regard to ASCII case (an exact match wins; among several
// case variants the smallest name in byte order); "." components are dropped and ".." steps
// up one component. Components that do not exist keep the case the program gave, so a new file
// is created with that case inside existing folders whatever their case. The mapping is the same
// for reading and for creating. Returns false, with out emptied, for a null or empty path, a
// path with a drive letter, or a result that does not fit in size bytes. Thread-safe.
bool hostPath(const char* programPath, char* out, size_t size);
// The same, returning the host path ("" on failure).
std::string hostPathOf(const char* programPath);
// The core of hostPath: a relative program path is taken from baseFolder, a host absolute path
// ("/home/me/grimholt"), instead of the program folder. hostPath calls it with the program folder,
// the dismount tool with its current folder. Also false when the path is relative and baseFolder
// is null or empty.
bool hostPathFrom(const char* baseFolder, const char* programPath, char* out, size_t size);
// The same; standing (not null) receives what lstat tells of the result when the program path
// named an entry as it was written (no "..", every component of the right case), so that the
// mapping answered with one look-up; else its st_mode is 0. For the file layer.
bool hostPathFrom(const char* baseFolder, const char* programPath, char* out, size_t size,
                  struct stat* standing);
// Opens, with a reading mode, the host path that the program path names as it was written (no
// "..", every component of the right case, the result shorter than size bytes) when it is a
// regular file; null when it has a "..", is of another kind (a folder, a pipe: never opened
// here, so the open never waits) or cannot be opened so. Whenever it opens a file, the mapping
// gives that file's path: a read then needs no look-up before the open. opened (not null)
// receives the host path of the file opened, standing (not null) what fstat tells of it. For
// the file layer.
std::FILE* openStandingHostFile(const char* baseFolder, const char* programPath, const char* mode,
                                size_t size, std::string* opened = nullptr,
                                struct stat* standing = nullptr);

// Saving through a temporary file: the one way the program's saves (CSafeSave, the archive
// writer, the pod.ini writer) make and place their temporary files. Host paths; part of the
// base library.
//
// True when the host file exists as a regular file without its owner's write bit: the read-only
// mark, which holds for every user (root too), as the version control relies on it.
bool hostFileReadOnly(const char* hostFile);
// Creates a new empty file beside hostTarget for writing, exclusively, so that it never meets an
// existing file: "<target>.tmp", else "<target>.<n>.tmp" with the first n that is free. Returns
// its descriptor (the caller closes it) with its path in *hostTemp; -1 with errno set when the
// target is read-only (EACCES) or nothing could be created.
int createSaveTemp(const char* hostTarget, std::string* hostTemp);
// createSaveTemp with the descriptor opened as a C stream in the write mode; null (nothing left
// behind) on failure.
std::FILE* openHostSaveTemp(const char* hostTarget, const char* mode, std::string* hostTemp);
// Renames the temporary file over the target. An existing target passes its permission bits
// (and, where the host allows, its owner) to the new file; a read-only target is refused (false,
// errno EACCES, nothing moved). False when the rename fails; the caller removes the temporary
// file.
bool replaceWithSaveTemp(const char* hostTemp, const char* hostTarget);
// The program path of a temporary file made for programTarget: the target's folder as the
// program gave it, and the temporary file's own name.
std::string saveTempSibling(const char* programTarget, const char* hostTemp);

// Opens a program path with a C library mode (untracked; used by the tracked open of the debug
// allocator and by the few opens that must not be tracked). Null when the path cannot be mapped
// or the open fails.
std::FILE* openHostFile(const char* programPath, const char* mode);

// The program side of a save through a temporary file. openSaveTemp creates the temporary file
// for programTarget (createSaveTemp) and opens it with the tracked open in the given write
// mode; its program path goes to *programTemp. Null on failure: a read-only target, a path that
// cannot be mapped, a refused create or open (nothing is left behind). The open-failure and
// write-failure hooks below apply to the temporary file's name.
std::FILE* openSaveTemp(const char* programTarget, const char* mode, std::string* programTemp);
// Puts the closed temporary file in place of the target (replaceWithSaveTemp): 0 on success, -1
// on failure (a read-only target, a failed rename, the rename-failure hook below); the caller
// removes the temporary file then.
int replaceWithTemp(const char* programTemp, const char* programTarget);

// remove() and rename() for program paths; 0 on success, -1 on failure (as the C library).
int removeFile(const char* programPath);
int renameFile(const char* fromProgramPath, const char* toProgramPath);
// Creates the folder (one level); 1 when it exists as a folder afterwards, else 0.
int makeFolder(const char* programPath);
// An advisory lock on the file of an open stream, shared (exclusive 0) or exclusive, held until
// the stream is closed: how files shared by several users (the version-control list and
// histories) keep each other out. 1 locked; 0 when another open of the file holds a lock that
// conflicts (the caller treats it as access denied and may try again); -1 when the stream has
// no lockable file. A stream of the write-failure test hook has no file descriptor: 1.
int lockFileStream(std::FILE* stream, int exclusive);

// Gives the file its owner write permission back (clears the read-only attribute). True when the
// file exists and is writable afterwards; false when it does not exist or cannot be changed, with
// the reason recorded (foundation/failreason.h).
bool makeFileWritable(const char* programPath);
// Test hook: while set, makeFileWritable fails (returns false) without touching the file.
void setMakeFileWritableFailure(bool fail);
// Test hooks: a failure armed for one file, named by the last component of its path (case
// ignored); null or "" disarms. Opens of the file through openHostFile (and so every tracked
// open) fail as a refused open would (null, errno EACCES); a stream opened on it for writing
// fails every write once afterBytes bytes went through (the stream's error flag is set); a
// rename to or from it fails (-1). A write-armed stream is the C library's custom stream, which
// has no file descriptor.
void setOpenFailure(const char* name);
void setWriteFailure(const char* name, long afterBytes);
void setRenameFailure(const char* name);

// ---------------------------------------------------------------------------------------------
// Names that come from content (camera, set, mission, texture, course and member names)
// ---------------------------------------------------------------------------------------------

// True when the name is a plain name: not empty, no "\" or "/", no drive (":"), not "." or "..".
bool isPlainName(const char* name);
// True when name, joined below a folder, stays inside it: relative, no drive, no leading
// separator and no ".." component. Subfolders are allowed ("sub\x.raw").
bool staysInsideFolder(const char* name);
// Joins a plain content name to its folder (out holds MAX_PATH_SIZE bytes). False, with out
// emptied, when the name is not plain or the result does not fit.
bool contentPath(char* out, const char* folder, const char* name);
// Removes folder\name; refused (-1, nothing removed) when the name would leave the folder.
int removeInDir(const char* folder, const char* name);

// ---------------------------------------------------------------------------------------------
// File information and the hooks
// ---------------------------------------------------------------------------------------------

// The answer of a file-information hook. The caller fills name; a hook that knows the file
// fills the rest and returns non-zero.
struct SFileInfo {
    char name[MAX_PATH_SIZE];          // the path asked for (folder joined with the name)
    char containerPath[MAX_PATH_SIZE]; // loose file: its absolute path; member: the archive's
    int32_t offset;                    // where the file's bytes begin in the container
    int32_t size;                      // bytes
    int32_t inArchive;                 // 0 loose file, 1 archive member
    int32_t time;                      // modification time, 32-bit calendar seconds
    int32_t containerTime;             // modification time of the container file
};

using PFileInfoHook = int (*)(SFileInfo* info);

constexpr int MAX_FILE_INFO_HOOKS = 5;

// Appends a hook (asked in registration order). A sixth stops with
// "addGetFileInfoHook - too many!".
void addGetFileInfoHook(PFileInfoHook hook);
// Test hook: forgets every registered hook (the program never removes one).
void resetFileInfoHooksForTest();

// With no hook registered asks the disk hook; otherwise asks each hook in order. 1 at the
// first that answers, 0 when none does.
int fileExists(SFileInfo* info);
// The disk hook: fills the record from the disk file named by info->name. 0 for a null or empty
// name, when the absolute path cannot be formed, when no regular file of that name exists or
// when it is 2 GB or larger.
int getDiskFileInfo(SFileInfo* info);

int32_t getFileSize(const char* folder, const char* name); // -1 when no hook knows it
int32_t getFileTime(const char* folder, const char* name); // 0 when no hook knows it
// Sets the modification time (keeps the access time). 1 on success.
int setFileTime(const char* path, int32_t time);

// Attribute bits of this layer.
enum EFileAttribute {
    eAttrArchive = 1, // a regular file
    eAttrHidden = 2,  // name begins with "." (other than "." and "..")
    eAttrFolder = 4,
    eAttrReadOnly = 8 // the owner may not write it
};
// Attribute bits of the disk file found by a directory search of folder\name (archives are not
// consulted); -1 when none exists.
int32_t getFileAttributes(const char* folder, const char* name);
// Only eAttrReadOnly counts: set removes every write permission, clear gives the owner write
// permission. 1 on success.
int setFileAttributes(const char* path, int32_t attributes);
// Truncates or extends an open file stream. 0 for a null stream, a stream without a host file
// or on failure; 1 on success.
int setFileLength(std::FILE* stream, int32_t length);
// Bytes from an open stream's position to its end, the position kept (0 when that cannot be
// told): the bound that counts and sizes read from a file are checked against.
long streamBytesLeft(std::FILE* stream);
// A place that readStreamPieces fills: bytes bytes at data.
struct SReadPiece {
    void* data;
    size_t bytes;
};
// Reads the pieces in order from a stream, until they are full or the stream delivers no more:
// with one read of its descriptor when it has one and no buffer that could hold bytes (it is
// unbuffered, setvbuf _IONBF, or nothing was read through it yet; no byte pushed back), else
// piece by piece through the stream. Returns the bytes read; *failed is set when a read failed.
// Either way the stream stands after the bytes read.
size_t readStreamPieces(std::FILE* stream, const SReadPiece* pieces, int count, bool* failed);
// A read stream over the size bytes at data (size at least 1; the bytes must outlive the
// stream), at their start, for a reader that takes a stream: positions count from 0 at data,
// the end of the bytes is the end of file. Closed with std::fclose. Null when none can be made.
std::FILE* openMemoryStream(const void* data, size_t size);
// The bytes a read stream holds in its buffer ahead of its position, for a reader that scans
// them in place instead of taking them one call at a time: their start, their count in *count
// (0 when the stream holds none, is writing, or the host's stream does not show its buffer; a
// byte taken through the stream then fills the buffer again). takeBufferedBytes moves the
// stream's position over count of them (at most what peekBufferedBytes gave). Unlocked, as
// getc_unlocked: the stream must belong to the calling thread alone.
const char* peekBufferedBytes(std::FILE* stream, size_t* count);
void takeBufferedBytes(std::FILE* stream, size_t count);
// Where in a 4 KB page a large destination of a read from the file offset fileOffset lets the
// system's copy run fastest (DEBUG_MALLOC_PLACED): half a page away from the bytes' place in
// their page. A copy whose loads and stores fall on the same or nearby offsets within their
// pages is slowed down by the processor (4 KB aliasing), up to several times over.
size_t readDestinationPageOffset(int64_t fileOffset);
// The page those places lie in, and the size from which a destination is worth placing: a
// placed block or piece takes up to a page more room.
constexpr size_t READ_PAGE_BYTES = 4096;
constexpr size_t PLACED_READ_BYTES = 64 * 1024;

// ---------------------------------------------------------------------------------------------
// Opening data files
// ---------------------------------------------------------------------------------------------

// Opens folder\name (folder may be null or empty). A mode with "w" (any case) creates the folder
// (one level; an existing one is no error) and opens the loose file through the tracked open;
// a name that would leave the folder is refused (null). Any other mode asks the hooks and opens
// what they found through the tracked open:
// - an archive member opens as a stream of its own: positions count from 0 at the member's first
//   byte, seeks and end of file are the member's; members cannot be opened for writing (a mode
//   with "+" or "a" gives null);
// - text modes ("t" in the mode) deliver LF only: a CR directly before an LF is dropped (for
//   members and loose files alike), so the stream may be shorter than getFileSize says; readers
//   that compare a position with a size must also stop at end of file.
// The stream is closed with DEBUG_FCLOSE. Null when the file cannot be found or opened. size
// (not null) receives the file's size as the look-up found it, for a reader that would ask the
// stream (a text stream may deliver fewer bytes).
std::FILE* openInDir(const char* folder, const char* name, const char* mode,
                     int64_t* size = nullptr);
// For a reader that refuses a file openInDir could not open: records (foundation/failreason.h)
// why this thread's last openInDir returned null, "not found in a mounted archive or on the
// disk" or the host's error. Returns false.
bool recordOpenFailure();

// ---------------------------------------------------------------------------------------------
// Path strings (pure string operations; both "\" and "/" count as separators)
// ---------------------------------------------------------------------------------------------

// out (MAX_PATH_SIZE bytes) = folder "\" name; with a null or empty folder out = name.
// Truncated to 255 characters.
void joinPath(char* out, const char* folder, const char* name);
// Splits into drive ("C:" or empty), folder (up to and including the last separator), name
// and extension (from the last "." of the name on). Each output may be null and holds
// MAX_PATH_SIZE bytes.
void splitPath(const char* path, char* drive, char* folder, char* name, char* extension);
// Joins the four parts (out: MAX_PATH_SIZE bytes): drive (":" added when missing), folder ("\"
// added when missing), name, extension ("." added when missing). Any part may be null.
void makePath(char* out, const char* drive, const char* folder, const char* name,
              const char* extension);
// splitPath and makePath without the 255-character bound of the path buffers, for the dismount
// tool, whose mount-list entries may be longer.
struct SPathParts {
    std::string drive, folder, name, extension;
};
SPathParts splitPathParts(const char* path);
std::string makePathString(const char* drive, const char* folder, const char* name,
                           const char* extension);
// Splits the drive off the path into driveOut and returns the rest in folderOut with a "\"
// appended when it is not empty and does not end with one. Both hold MAX_PATH_SIZE bytes.
void normalizePath(const char* path, char* driveOut, char* folderOut);
// Replaces the path's extension in place (extension null or "" removes it).
void changeExtension(char* path, const char* extension);
void removeExtension(char* path);
// Absolute program path of a name (out: MAX_PATH_SIZE bytes), backslash-separated, with the
// existing components in their host case. 1 on success; 0 (out = name) when it cannot be formed
// or does not fit.
int getFullPath(char* out, const char* name);

// ---------------------------------------------------------------------------------------------
// Directory search
// ---------------------------------------------------------------------------------------------

// One entry as the host lists it (input of CFileFinder::convertStruct).
struct SFindEntry {
    const char* name;
    bool folder;
    bool readOnly;
    int64_t size;
    int64_t modifiedUtc; // seconds since 1970-01-01 UTC
};

// One directory search over a wildcard program path such as "world\*.msn" ("*" any run, "?"
// one character, case ignored; a pattern ending in ".*" also matches names without a dot).
// Entries come in name order (ASCII case folded), "." and ".." included where they match.
class CFileFinder {
public:
    char name[MAX_PATH_SIZE]; // current entry's file name (no folder); empty when none
    int32_t attributes;       // EFileAttribute bits
    int32_t size;
    int32_t time;     // local wall time taken as standard time, calendar seconds
    int32_t openFlag; // 1 while the current entry is valid

    CFileFinder();
    ~CFileFinder();
    CFileFinder(const CFileFinder&) = delete;
    CFileFinder& operator=(const CFileFinder&) = delete;

    // Ends any open search, starts a new one and fills the first entry. 1 found, 0 none.
    int findFirst(const char* pattern);
    // Steps to the next entry; 1 while entries remain, 0 at the end (name emptied). Stops with
    // "CFileFinder::open - search not opened!" when no search is open.
    int open();
    // Ends an open search and empties the name.
    void close();
    // Fills name (at most 255 characters), attributes, size and time from a host entry. The time
    // is the UTC time converted to local time and read back with daylight saving flag 0 (0 when
    // a conversion fails). A size of 2 GB or more stops with
    // "CFileFinder::convertStruct - file too big!".
    void convertStruct(const SFindEntry& entry);

private:
    struct SSearch;
    SSearch* mSearch; // null while no search is open
};
