// png.cpp - PNG writing and reading through libpng.
#include "platform/png.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <unistd.h>

namespace plat {
namespace {

// Builds messages such as "cannot read a.png: not a PNG file"; the colon part is left out when
// there is no reason, and a null error string means the caller wants no text.
void setError(HostString* error, const char* what, const char* path, const char* why) {
    if (!error) return;
    *error = what;
    *error += " ";
    *error += path;
    if (why && *why) {
        *error += ": ";
        *error += why;
    }
}

// libpng reports errors through a longjmp; the message is kept here for the caller.
struct SPngErrorSink {
    // An empty message means libpng reported nothing, and the callers then choose another reason.
    char message[256] = "";
};

// Must not return to libpng: the jump lands at the setjmp in writeRows or readRows, which then
// returns false. Longer messages are cut to 255 characters.
void onPngError(png_structp png, png_const_charp msg) {
    auto* sink = static_cast<SPngErrorSink*>(png_get_error_ptr(png));
    if (sink) std::snprintf(sink->message, sizeof(sink->message), "%s", msg ? msg : "error");
    png_longjmp(png, 1);
}

// Installed so that libpng does not print its warnings on standard error, as its default handler
// does.
void onPngWarning(png_structp, png_const_charp) {}

// Everything touched after setjmp lives in this record so that no local is clobbered.
struct SWriteJob {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep row = nullptr;
};

// Releases nothing itself: each handle goes into the job as soon as it exists, so writePng can
// clean up after a failure at any step.
bool writeRows(SWriteJob& job, SPngErrorSink& sink, int width, int height, const uint32_t* rgb) {
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, onPngError, onPngWarning);
    if (!job.png) return false;
    job.info = png_create_info_struct(job.png);
    if (!job.info) return false;
    // Has to come before the libpng calls below, since an error in any of them resumes here with a
    // nonzero result.
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_init_io(job.png, job.file);
    png_set_IHDR(job.png, job.info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job.png, job.info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* src = rgb + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            // The casts keep the low 8 bits, so 0x112233 becomes the bytes 0x11, 0x22, 0x33; the
            // top byte of the pixel is dropped.
            job.row[3 * x] = png_byte(src[x] >> 16);
            job.row[3 * x + 1] = png_byte(src[x] >> 8);
            job.row[3 * x + 2] = png_byte(src[x]);
        }
        png_write_row(job.png, job.row);
    }
    png_write_end(job.png, nullptr);
    return true;
}

} // namespace

bool writePng(const char* path, int width, int height, const uint32_t* rgb, HostString* error) {
    if (!path || !*path || width <= 0 || height <= 0 || !rgb) {
        setError(error, "cannot write", path ? path : "", "no picture");
        return false;
    }
    // The same folder means the same file system, which rename needs to replace the target in one
    // step.
    HostString temp = path;
    temp += ".tmp";
    SWriteJob job;
    job.file = std::fopen(temp.c_str(), "wb");
    if (!job.file) {
        setError(error, "cannot write", path, std::strerror(errno));
        return false;
    }
    job.row = static_cast<png_bytep>(std::malloc(size_t(width) * 3));
    SPngErrorSink sink;
    bool ok = job.row && writeRows(job, sink, width, height, rgb);
    if (job.png) png_destroy_write_struct(&job.png, job.info ? &job.info : nullptr);
    std::free(job.row);
    // Buffered data may fail to reach the disk only at this point, so flush and close both count
    // before the rename. The file is closed even when writing failed.
    bool flushed = std::fflush(job.file) == 0 && !std::ferror(job.file);
    bool closed = std::fclose(job.file) == 0;
    if (!ok || !flushed || !closed) {
        std::remove(temp.c_str());
        setError(error, "cannot write", path,
                 sink.message[0] ? sink.message : std::strerror(errno));
        return false;
    }
    if (std::rename(temp.c_str(), path) != 0) {
        // Saved first because remove may change errno.
        int e = errno;
        std::remove(temp.c_str());
        setError(error, "cannot write", path, std::strerror(e));
        return false;
    }
    return true;
}

namespace {

// Unlike in SWriteJob, row holds the whole picture here, and rows points at the start of each line
// inside it.
struct SReadJob {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep row = nullptr;
    png_bytep* rows = nullptr;
};

bool readRows(SReadJob& job, SPngErrorSink& sink, int* width, int* height,
              HostVector<uint32_t>& rgb) {
    unsigned char sig[8];
    if (std::fread(sig, 1, 8, job.file) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
        std::snprintf(sink.message, sizeof(sink.message), "not a PNG file");
        return false;
    }
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, onPngError, onPngWarning);
    if (!job.png) return false;
    job.info = png_create_info_struct(job.png);
    if (!job.info) return false;
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_init_io(job.png, job.file);
    // The signature check has already consumed these 8 bytes, so libpng must not expect them
    // again.
    png_set_sig_bytes(job.png, 8);
    // A larger picture ends in onPngError. At the limit the RGB block takes 16384 * 16384 * 3 =
    // 805306368 bytes, and both sizes fit an int.
    png_set_user_limits(job.png, 16384, 16384);
    png_read_info(job.png, job.info);
    // Palette, low-depth grey, 16-bit and alpha inputs all come down to three 8-bit channels.
    // These requests must precede png_read_update_info, which makes the row size checked below
    // reflect them.
    png_set_expand(job.png);
    png_set_strip_16(job.png);
    png_set_strip_alpha(job.png);
    png_set_gray_to_rgb(job.png);
    png_set_interlace_handling(job.png);
    png_read_update_info(job.png, job.info);
    png_uint_32 w = png_get_image_width(job.png, job.info);
    png_uint_32 h = png_get_image_height(job.png, job.info);
    if (png_get_rowbytes(job.png, job.info) != size_t(w) * 3) {
        std::snprintf(sink.message, sizeof(sink.message), "unexpected row layout");
        return false;
    }
    // Interlaced files need every row at once.
    rgb.assign(size_t(w) * h, 0);
    job.row = static_cast<png_bytep>(std::malloc(size_t(w) * 3 * h));
    if (!job.row) return false;
    job.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
    if (!job.rows) return false;
    for (png_uint_32 y = 0; y < h; ++y) job.rows[y] = job.row + size_t(y) * w * 3;
    png_read_image(job.png, job.rows);
    // Reads on to the end of the file's chunks, so damage after the pixels also fails the read.
    png_read_end(job.png, nullptr);
    for (size_t i = 0; i < size_t(w) * h; ++i)
        rgb[i] = uint32_t(job.row[3 * i]) << 16 | uint32_t(job.row[3 * i + 1]) << 8 |
                 job.row[3 * i + 2];
    *width = int(w);
    *height = int(h);
    return true;
}

} // namespace

bool readPng(const char* path, int* width, int* height, HostVector<uint32_t>& rgb,
             HostString* error) {
    rgb.clear();
    SReadJob job;
    job.file = path ? std::fopen(path, "rb") : nullptr;
    if (!job.file) {
        setError(error, "cannot read", path ? path : "", std::strerror(errno));
        return false;
    }
    SPngErrorSink sink;
    int w = 0, h = 0;
    bool ok = readRows(job, sink, &w, &h, rgb);
    // Also runs after a failed readRows, when any of these may still be null.
    if (job.png) png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
    std::free(job.row);
    std::free(job.rows);
    std::fclose(job.file);
    if (!ok) {
        // readRows may already have sized the vector before failing; callers get it empty instead.
        rgb.clear();
        setError(error, "cannot read", path, sink.message[0] ? sink.message : "damaged PNG");
        return false;
    }
    // Either pointer may be null, and neither target is touched on failure.
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

} // namespace plat
