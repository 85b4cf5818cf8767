// fileio.cpp - the file layer's host side: program paths mapped from the program folder, the
// file-information hooks with the disk hook, opening data files by folder (archive members as
// streams of their own), sizes, times and attributes.
#include "foundation/fileio.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <stdio_ext.h>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "platform/platform.h"

// ---------------------------------------------------------------------------------------------
// Program paths -> host paths
// ---------------------------------------------------------------------------------------------

namespace {

// joinPath that refuses, instead of truncating, a result longer than 255 characters: a cut path
// would name another file.
bool joinWhole(char* out, const char* folder, const char* name) {
    size_t length = name ? std::strlen(name) : 0;
    if (folder && *folder) length += std::strlen(folder) + 1;
    if (length >= size_t(MAX_PATH_SIZE)) {
        out[0] = 0;
        return false;
    }
    joinPath(out, folder, name);
    return true;
}

std::atomic<bool> sFailMakeWritable{false};

// The armed failures of the test hooks: a file name each ("" none) and the write allowance.
struct SFailureHooks {
    std::mutex lock;
    std::string open, write, rename;
    long writeAllowance = 0;
};
SFailureHooks& failureHooks() {
    static SFailureHooks hooks;
    return hooks;
}

// The last component of a program or host path.
const char* lastComponent(const char* path) {
    const char* last = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') last = p + 1;
    return last;
}

bool armedFor(const std::string& armed, const char* path) {
    return !armed.empty() && path && equalFolded(armed.c_str(), lastComponent(path));
}

// A stream over a real one whose writes fail once the allowance is spent.
struct SLimitedStream {
    std::FILE* real;
    long allowance;
};

ssize_t limitedRead(void* cookie, char* buffer, size_t size) {
    auto* s = static_cast<SLimitedStream*>(cookie);
    const size_t got = std::fread(buffer, 1, size, s->real);
    return got == 0 && std::ferror(s->real) ? -1 : ssize_t(got);
}

ssize_t limitedWrite(void* cookie, const char* buffer, size_t size) {
    auto* s = static_cast<SLimitedStream*>(cookie);
    const size_t allowed = s->allowance < 0 ? 0 : std::min(size, size_t(s->allowance));
    const size_t put = allowed ? std::fwrite(buffer, 1, allowed, s->real) : 0;
    s->allowance -= long(put);
    if (put < size) {
        errno = ENOSPC;
        return put ? ssize_t(put) : -1;
    }
    return ssize_t(put);
}

int limitedSeek(void* cookie, off64_t* position, int whence) {
    auto* s = static_cast<SLimitedStream*>(cookie);
    if (std::fflush(s->real) != 0 || fseeko(s->real, *position, whence) != 0) return -1;
    *position = ftello(s->real);
    return 0;
}

int limitedClose(void* cookie) {
    auto* s = static_cast<SLimitedStream*>(cookie);
    const int result = std::fclose(s->real);
    delete s;
    return result;
}

std::FILE* limitWrites(std::FILE* real, long allowance, const char* mode) {
    auto* cookie = new SLimitedStream{real, allowance};
    const cookie_io_functions_t functions = {limitedRead, limitedWrite, limitedSeek, limitedClose};
    std::FILE* stream = fopencookie(cookie, mode, functions);
    if (!stream) {
        std::fclose(real);
        delete cookie;
    }
    return stream;
}

bool writesTo(const char* mode) { return std::strpbrk(mode, "wa+") != nullptr; }

} // namespace

void setOpenFailure(const char* name) {
    std::lock_guard<std::mutex> guard(failureHooks().lock);
    failureHooks().open = name ? name : "";
}

void setWriteFailure(const char* name, long afterBytes) {
    std::lock_guard<std::mutex> guard(failureHooks().lock);
    failureHooks().write = name ? name : "";
    failureHooks().writeAllowance = afterBytes;
}

void setRenameFailure(const char* name) {
    std::lock_guard<std::mutex> guard(failureHooks().lock);
    failureHooks().rename = name ? name : "";
}

bool hostPath(const char* programPath, char* out, size_t size) {
    return hostPathFrom(plat::programFolder(), programPath, out, size);
}

std::string hostPathOf(const char* programPath) {
    char buffer[4096];
    return hostPath(programPath, buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

std::FILE* openHostFile(const char* programPath, const char* mode) {
    constexpr size_t HOST_PATH_SIZE = 4096; // hostPathOf's room
    if (!mode) return nullptr;
    long allowance = -1;
    {
        SFailureHooks& hooks = failureHooks();
        std::lock_guard<std::mutex> guard(hooks.lock);
        if (armedFor(hooks.open, programPath)) {
            if (hostPathOf(programPath).empty()) return nullptr; // unmapped before armed
            errno = EACCES;
            return nullptr;
        }
        if (writesTo(mode) && armedFor(hooks.write, programPath)) allowance = hooks.writeAllowance;
    }
    // A read of a path written as it stands on the disk (the common case: the paths the program
    // builds from what it found) opens without looking each component up first.
    if (!writesTo(mode))
        if (std::FILE* stream =
                openStandingHostFile(plat::programFolder(), programPath, mode, HOST_PATH_SIZE))
            return stream;
    std::string host = hostPathOf(programPath);
    if (host.empty()) return nullptr;
    std::FILE* stream = std::fopen(host.c_str(), mode);
    if (stream && allowance >= 0) stream = limitWrites(stream, allowance, mode);
    return stream;
}

std::FILE* openSaveTemp(const char* programTarget, const char* mode, std::string* programTemp) {
    const std::string target = programTarget ? hostPathOf(programTarget) : std::string();
    if (target.empty() || !mode || !programTemp) return nullptr;
    std::string hostTemp;
    const int fd = createSaveTemp(target.c_str(), &hostTemp);
    if (fd < 0) return nullptr;
    close(fd);
    const std::string temp = saveTempSibling(programTarget, hostTemp.c_str());
    std::FILE* stream = hostPathOf(temp.c_str()) == hostTemp
                            ? debugFopen(temp.c_str(), nullptr, mode, __FILE__, __LINE__)
                            : nullptr;
    if (!stream) {
        const int error = errno;
        std::remove(hostTemp.c_str());
        errno = error;
        return nullptr;
    }
    *programTemp = temp;
    return stream;
}

int replaceWithTemp(const char* programTemp, const char* programTarget) {
    {
        SFailureHooks& hooks = failureHooks();
        std::lock_guard<std::mutex> guard(hooks.lock);
        if (armedFor(hooks.rename, programTemp) || armedFor(hooks.rename, programTarget)) return -1;
    }
    const std::string from = hostPathOf(programTemp);
    const std::string to = hostPathOf(programTarget);
    if (from.empty() || to.empty()) return -1;
    return replaceWithSaveTemp(from.c_str(), to.c_str()) ? 0 : -1;
}

int removeFile(const char* programPath) {
    std::string host = hostPathOf(programPath);
    if (host.empty()) return -1;
    return std::remove(host.c_str()) == 0 ? 0 : -1;
}

int renameFile(const char* fromProgramPath, const char* toProgramPath) {
    {
        SFailureHooks& hooks = failureHooks();
        std::lock_guard<std::mutex> guard(hooks.lock);
        if (armedFor(hooks.rename, fromProgramPath) || armedFor(hooks.rename, toProgramPath))
            return -1;
    }
    std::string from = hostPathOf(fromProgramPath);
    std::string to = hostPathOf(toProgramPath);
    if (from.empty() || to.empty()) return -1;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
}

int makeFolder(const char* programPath) {
    std::string host = hostPathOf(programPath);
    if (host.empty()) return 0;
    mkdir(host.c_str(), 0777);
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int lockFileStream(std::FILE* stream, int exclusive) {
    if (!stream) return -1;
    const int fd = fileno(stream);
    if (fd < 0) return 1;
    for (;;) {
        if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return 1;
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? 0 : -1;
    }
}

int removeInDir(const char* folder, const char* name) {
    if (!staysInsideFolder(name)) {
        std::fprintf(stderr, "removeInDir - refused: %s leaves the folder %s\n",
                     name ? name : "(null)", folder ? folder : "");
        return -1;
    }
    char joined[MAX_PATH_SIZE];
    if (!joinWhole(joined, folder, name)) return -1;
    return removeFile(joined);
}

void setMakeFileWritableFailure(bool fail) { sFailMakeWritable = fail; }

bool makeFileWritable(const char* programPath) {
    CFailReasonFile file(nullptr, programPath ? programPath : "");
    if (sFailMakeWritable) return failReason("its read-only attribute cannot be cleared");
    std::string host = hostPathOf(programPath);
    struct stat st;
    if (host.empty()) return failReason("the path names no file of this host");
    if (stat(host.c_str(), &st) != 0)
        return errno == ENOENT ? failReason("the file does not exist")
                               : failReason("cannot be examined (%s)", std::strerror(errno));
    if (!(st.st_mode & S_IWUSR) && chmod(host.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0)
        return failReason("its read-only attribute cannot be cleared (%s)", std::strerror(errno));
    if (access(host.c_str(), W_OK) == 0) return true;
    return failReason("cannot be written (%s)", std::strerror(errno));
}

int getFullPath(char* out, const char* name) {
    std::string host = name ? hostPathOf(name) : std::string();
    if (host.empty() || host.size() >= size_t(MAX_PATH_SIZE)) {
        joinPath(out, nullptr, name);
        return 0;
    }
    std::replace(host.begin(), host.end(), '/', '\\');
    std::memcpy(out, host.c_str(), host.size() + 1);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Hooks and file information
// ---------------------------------------------------------------------------------------------

namespace {
PFileInfoHook sHooks[MAX_FILE_INFO_HOOKS];
int sHookCount = 0;

// The hooks asked in order, the first that knows the file answering (the disk alone when none
// is set); disk() answers in getDiskFileInfo's place.
template <class FDisk>
int askHooks(SFileInfo* info, FDisk disk) {
    if (sHookCount == 0) return disk();
    for (int i = 0; i < sHookCount; ++i)
        if (sHooks[i] == getDiskFileInfo ? disk() : sHooks[i](info)) return 1;
    return 0;
}

// Fills the record of a loose file from its full path (written with backslashes or slashes)
// and its status; false, the record left as it was, when it is no regular file or 2 GB or
// larger.
bool fillLooseRecord(SFileInfo* info, const char* full, const struct stat& st) {
    if (!S_ISREG(st.st_mode) || st.st_size > INT32_MAX) return false;
    const size_t length = std::strlen(full);
    std::memcpy(info->containerPath, full, length + 1);
    std::replace(info->containerPath, info->containerPath + length, '/', '\\');
    info->offset = 0;
    info->size = int32_t(st.st_size);
    info->inArchive = 0;
    info->time = int32_t(st.st_mtime);
    info->containerTime = info->time;
    return true;
}
} // namespace

void addGetFileInfoHook(PFileInfoHook hook) {
    if (sHookCount >= MAX_FILE_INFO_HOOKS) GTFO("addGetFileInfoHook - too many!");
    sHooks[sHookCount++] = hook;
}

void resetFileInfoHooksForTest() { sHookCount = 0; }

int fileExists(SFileInfo* info) {
    return askHooks(info, [info] { return getDiskFileInfo(info); });
}

int getDiskFileInfo(SFileInfo* info) {
    if (!info || !info->name[0]) return 0;
    // One mapping: the full path is the host path written with backslashes, and mapping it
    // again gives the same host path unless a host name holds a backslash.
    char host[MAX_PATH_SIZE];
    struct stat st;
    if (!hostPathFrom(plat::programFolder(), info->name, host, sizeof host, &st)) return 0;
    char full[MAX_PATH_SIZE];
    std::memcpy(full, host, sizeof full);
    std::replace(full, full + std::strlen(full), '/', '\\');
    if (std::strchr(host, '\\')) {
        // A backslash in a host name: the full path maps apart from it.
        if (!hostPathFrom(plat::programFolder(), full, host, sizeof host, &st)) return 0;
    }
    // A standing path that is no symbolic link was looked up already.
    if (!S_ISREG(st.st_mode) && stat(host, &st) != 0) return 0;
    return fillLooseRecord(info, full, st) ? 1 : 0;
}

namespace {

// The disk look-up of an open for reading: the file that info->name names as it stands, opened
// at once and tracked, with the record filled as getDiskFileInfo fills it, so that a read looks
// its path up once. Null when it does not open so (a "..", another case, no such file), is no
// regular file, is 2 GB or larger, has a backslash in a host name or is armed to fail to open:
// getDiskFileInfo and the tracked open then decide as they always did.
std::FILE* openStandingDiskFile(SFileInfo* info, const char* mode) {
    if (writesTo(mode)) return nullptr;
    {
        SFailureHooks& hooks = failureHooks();
        std::lock_guard<std::mutex> guard(hooks.lock);
        if (armedFor(hooks.open, info->name)) return nullptr;
    }
    std::string host;
    struct stat st;
    std::FILE* stream = openStandingHostFile(plat::programFolder(), info->name, mode,
                                             sizeof info->containerPath, &host, &st);
    if (!stream) return nullptr;
    if (host.find('\\') != std::string::npos || !fillLooseRecord(info, host.c_str(), st)) {
        std::fclose(stream);
        return nullptr;
    }
    return debugTrackFile(stream, info->containerPath, nullptr, mode, __FILE__, __LINE__);
}

// fileExists for an open: the disk's look-up (its hook, or the disk alone when no hook is set)
// opens the file it finds as it stands when it can; *stream is then that tracked stream, else
// null (the caller opens what the record names).
int lookUpToOpen(SFileInfo* info, const char* mode, std::FILE** stream) {
    *stream = nullptr;
    return askHooks(info, [&] {
        *stream = openStandingDiskFile(info, mode);
        return *stream ? 1 : getDiskFileInfo(info);
    });
}

bool lookUp(const char* folder, const char* name, SFileInfo* info) {
    std::memset(info, 0, sizeof *info);
    return joinWhole(info->name, folder, name) && fileExists(info) != 0;
}
} // namespace

int32_t getFileSize(const char* folder, const char* name) {
    SFileInfo info;
    return lookUp(folder, name, &info) ? info.size : -1;
}

int32_t getFileTime(const char* folder, const char* name) {
    SFileInfo info;
    return lookUp(folder, name, &info) ? info.time : 0;
}

int setFileTime(const char* path, int32_t time) {
    std::string host = hostPathOf(path);
    if (host.empty()) return 0;
    struct timespec times[2];
    times[1].tv_sec = time;
    times[1].tv_nsec = 0;
    struct stat st;
    if (stat(host.c_str(), &st) == 0)
        times[0] = st.st_atim;
    else
        times[0] = times[1];
    return utimensat(AT_FDCWD, host.c_str(), times, 0) == 0 ? 1 : 0;
}

int32_t getFileAttributes(const char* folder, const char* name) {
    char joined[MAX_PATH_SIZE];
    if (!joinWhole(joined, folder, name)) return -1;
    CFileFinder finder;
    return finder.findFirst(joined) ? finder.attributes : -1;
}

int setFileAttributes(const char* path, int32_t attributes) {
    std::string host = hostPathOf(path);
    struct stat st;
    if (host.empty() || stat(host.c_str(), &st) != 0) return 0;
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & eAttrReadOnly) ? mode & ~mode_t(0222) : mode | S_IWUSR;
    return chmod(host.c_str(), mode) == 0 ? 1 : 0;
}

int setFileLength(std::FILE* stream, int32_t length) {
    if (!stream || length < 0) return 0;
    if (std::fflush(stream) != 0) return 0;
    int fd = fileno(stream);
    if (fd < 0) return 0;
    return ftruncate(fd, length) == 0 ? 1 : 0;
}

size_t readStreamPieces(std::FILE* stream, const SReadPiece* pieces, int count, bool* failed) {
    constexpr int MOST_PIECES = 16; // one read takes this many at a time
    size_t total = 0;
    // A stream with a buffer of more than one byte may hold bytes its descriptor is past.
    const int fd = stream && __fbufsize(stream) <= 1 ? fileno(stream) : -1;
    if (fd < 0) {
        for (int i = 0; stream && i < count; ++i) {
            const size_t got = std::fread(pieces[i].data, 1, pieces[i].bytes, stream);
            total += got;
            if (got < pieces[i].bytes) {
                if (std::ferror(stream)) *failed = true;
                break;
            }
        }
        return total;
    }
    iovec vector[MOST_PIECES];
    int next = 0;    // the first piece not yet full
    size_t done = 0; // bytes of it already read
    while (next < count) {
        if (pieces[next].bytes == done) { // full (or empty): no read for it
            ++next;
            done = 0;
            continue;
        }
        int n = 0;
        for (int i = next; i < count && n < MOST_PIECES; ++i, ++n) {
            const size_t skip = i == next ? done : 0;
            vector[n].iov_base = static_cast<uint8_t*>(pieces[i].data) + skip;
            vector[n].iov_len = pieces[i].bytes - skip;
        }
        const ssize_t got = readv(fd, vector, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) *failed = true;
            break;
        }
        total += size_t(got);
        size_t left = size_t(got);
        while (next < count && left >= pieces[next].bytes - done) {
            left -= pieces[next].bytes - done;
            done = 0;
            ++next;
        }
        done += left;
    }
    // The stream holds no bytes of its own: a flush drops its record of the position (which the
    // reads above passed by) without a system call, and its position is the descriptor's again.
    std::fflush(stream);
    return total;
}

size_t readDestinationPageOffset(int64_t fileOffset) {
    constexpr auto PAGE = int64_t(READ_PAGE_BYTES);
    return size_t(((fileOffset % PAGE) + PAGE + PAGE / 2) % PAGE);
}

std::FILE* openMemoryStream(const void* data, size_t size) {
    if (!data || size == 0) return nullptr;
    return fmemopen(const_cast<void*>(data), size, "r");
}

const char* peekBufferedBytes(std::FILE* stream, size_t* count) {
#if defined(__GLIBC__)
    // What getc_unlocked reads from: the stream's read pointers (a stream that writes keeps
    // them equal, so that getc_unlocked turns it back to reading first).
    if (stream->_IO_read_ptr < stream->_IO_read_end) {
        *count = size_t(stream->_IO_read_end - stream->_IO_read_ptr);
        return stream->_IO_read_ptr;
    }
#endif
    (void)stream;
    *count = 0;
    return nullptr;
}

void takeBufferedBytes(std::FILE* stream, size_t count) {
#if defined(__GLIBC__)
    stream->_IO_read_ptr += count;
#else
    (void)stream;
    (void)count;
#endif
}

long streamBytesLeft(std::FILE* stream) {
    // A regular file with no output waiting and not at its end: its size is where a seek to the
    // end would stand, and the stream keeps its buffer (a load asks this once per file).
    struct stat st;
    const int fd = fileno(stream);
    if (fd >= 0 && __fpending(stream) == 0 && !std::feof(stream) && fstat(fd, &st) == 0 &&
        S_ISREG(st.st_mode)) {
        const long at = std::ftell(stream);
        if (at < 0) return 0;
        return st.st_size > at ? long(st.st_size - at) : 0;
    }
    const long here = std::ftell(stream);
    if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return 0;
    const long end = std::ftell(stream);
    std::fseek(stream, here, SEEK_SET);
    return end > here ? end - here : 0;
}

// ---------------------------------------------------------------------------------------------
// Opening data files
// ---------------------------------------------------------------------------------------------

namespace {

bool writeAll(int fd, const char* data, size_t length) {
    while (length) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= size_t(n);
    }
    return true;
}

// A file descriptor of an anonymous file in memory (a deleted temporary file where the host
// has no memory files); -1 on failure.
int anonymousFile() {
    int fd = memfd_create("grim-member", MFD_CLOEXEC);
    if (fd >= 0) return fd;
    return open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

// Turns a freshly opened read stream into a stream over the bytes [offset, offset + size) of
// its file (size < 0: to the end of the file), with CR LF turned into LF when text is set. The
// bytes are copied into an anonymous memory file whose descriptor replaces the stream's, so the
// stream object stays the one the open-file tracker knows: positions count from 0, seeks and
// end of file are the range's. False when the range cannot be read in full.
bool restrictStream(std::FILE* stream, int64_t offset, int64_t size, bool text) {
    int fd = fileno(stream);
    if (fd < 0) return false;
    int copy = anonymousFile();
    if (copy < 0) return false;
    char buffer[16384];
    char out[sizeof buffer + 1]; // a lone CR held back from the block before, then the block
    bool pendingCr = false;
    int64_t done = 0;
    bool ok = true;
    while (size < 0 || done < size) {
        size_t want = sizeof buffer;
        if (size >= 0 && int64_t(want) > size - done) want = size_t(size - done);
        ssize_t n = pread(fd, buffer, want, offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) {
            ok = size < 0; // a range that ends early means the file changed under us
            break;
        }
        done += n;
        // A block without CR (and no CR held back) is copied as it is.
        if (!text || (!pendingCr && !std::memchr(buffer, '\r', size_t(n)))) {
            if (!writeAll(copy, buffer, size_t(n))) {
                ok = false;
                break;
            }
            continue;
        }
        size_t m = 0;
        for (ssize_t i = 0; i < n; ++i) {
            char c = buffer[i];
            if (pendingCr && c != '\n') out[m++] = '\r';
            pendingCr = c == '\r';
            if (!pendingCr) out[m++] = c;
        }
        if (!writeAll(copy, out, m)) {
            ok = false;
            break;
        }
    }
    if (ok && pendingCr) ok = writeAll(copy, "\r", 1);
    if (ok) ok = lseek(copy, 0, SEEK_SET) == 0 && dup2(copy, fd) == fd;
    close(copy);
    return ok && std::fseek(stream, 0, SEEK_SET) == 0;
}

// Why the last openInDir of this thread returned null, as an errno value (0: it did not).
thread_local int sOpenFailure = 0;

std::FILE* openFailed(int error) {
    sOpenFailure = error;
    return nullptr;
}

bool isWriteMode(const char* mode) {
    for (const char* p = mode; *p; ++p)
        if (upperAscii((unsigned char)*p) == 'W') return true;
    return false;
}

} // namespace

std::FILE* openInDir(const char* folder, const char* name, const char* mode, int64_t* size) {
    sOpenFailure = 0;
    if (!mode) return openFailed(EINVAL);
    char joined[MAX_PATH_SIZE];
    if (!joinWhole(joined, folder, name)) return openFailed(ENAMETOOLONG);

    if (isWriteMode(mode)) {
        if (folder && *folder) {
            if (!staysInsideFolder(name)) {
                std::fprintf(stderr, "openInDir - refused: %s leaves the folder %s\n",
                             name ? name : "(null)", folder);
                return openFailed(EINVAL);
            }
            std::string hostFolder = hostPathOf(folder);
            if (!hostFolder.empty()) mkdir(hostFolder.c_str(), 0777);
        }
        std::FILE* stream = debugFopen(joined, nullptr, mode, __FILE__, __LINE__);
        if (!stream) return openFailed(errno);
        errno = 0;
        return stream;
    }

    SFileInfo info;
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.name, joined, sizeof joined);
    std::FILE* stream = nullptr;
    if (!lookUpToOpen(&info, mode, &stream)) return openFailed(ENOENT);

    bool text = std::strchr(mode, 't') != nullptr;
    bool member = info.inArchive || info.offset != 0;
    bool modifies = std::strpbrk(mode, "+aA") != nullptr;
    if (member && modifies) return openFailed(EROFS); // a member is never written in place

    if (!stream)
        stream =
            debugFopen(info.containerPath, member ? info.name : nullptr, mode, __FILE__, __LINE__);
    if (!stream) return openFailed(errno);
    if (member || (text && !modifies)) {
        int64_t size = member ? int64_t(info.size) : -1;
        if (size < 0 && member) size = 0;
        if (!restrictStream(stream, member ? info.offset : 0, size, text)) {
            std::fprintf(stderr, "openInDir - can't read %s from %s\n", info.name,
                         info.containerPath);
            debugFclose(stream, __FILE__, __LINE__);
            return openFailed(EIO);
        }
    }
    errno = 0; // what failed before this open (a probe of another place) is not a failure now
    if (size) *size = info.size;
    return stream;
}

bool recordOpenFailure() {
    if (sOpenFailure == ENOENT) return failReason("not found in a mounted archive or on the disk");
    return failReason("cannot be opened (%s)", std::strerror(sOpenFailure ? sOpenFailure : EIO));
}
