// fuzzsupport.h - shared by the fuzz targets of the file readers: one input runs to its end or
// to a fatal stop (which ends that input, not the fuzzer), inputs made of several fields and
// files, the program folder's files, a screen to draw into, the editor toolkit's windows, and
// the seeds each target makes from the sample program folder.
//
// Every target is one file tests/fuzz/<reader>_fuzz.cpp that defines LLVMFuzzerTestOneInput and
// fuzzSeeds(). With clang the file becomes a libFuzzer program (`make fuzz`); with any compiler
// it becomes a replay program that runs the target's committed corpus (tests/fuzz/corpus/
// <reader>) and its seeds under the sanitizers (`make test`). A target's input is what the
// reader reads; where a reader needs more than one file or values its caller gives (a size, a
// first character), the input holds them as fields (CInput) in a layout the target describes.
//
// Every target program has a temporary program folder of its own (tests/support/testhome.h) and
// runs headless. A target must not crash, trip a sanitizer or hang on any input; a broken
// invariant it checks itself ends in std::abort().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The seeds of the target: inputs made from the sample program folder (the build's
// sample-home) and built in code where the sample holds no such file.
std::vector<std::string> fuzzSeeds();

namespace fuzz {

// Runs one input's work: the raster state reset first, the fatal reports turned into an end of
// the input; when one ended it, afterStop runs (a target lets go of globals that point into
// what the input built), then every block the input allocated and every file it opened through
// the debug allocator is released. Returns true when body ran to its end.
bool runInput(const std::function<void()>& body, const std::function<void()>& afterStop = {});

// How many runInput calls ran to their end and how many a fatal stop ended, so far.
struct SRunCounts {
    int finished = 0, stopped = 0;
};
SRunCounts runCounts();

// Reads the fields of an input in order, little-endian; past the end every field is 0 or empty.
class CInput {
public:
    CInput(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    // A u32 length (cut to what is left), then that many bytes.
    std::string part();
    // Everything not read yet.
    std::string rest();

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPosition = 0;
};

// Writes inputs in CInput's layout (the seeds).
class COutput {
public:
    COutput& u8(uint32_t v);
    COutput& u16(uint32_t v);
    COutput& u32(uint32_t v);
    COutput& part(const std::string& bytes);
    COutput& rest(const std::string& bytes);
    const std::string& bytes() const { return mBytes; }

private:
    std::string mBytes;
};

// A file of the program folder (relative path, '/' separated): written, or removed when
// `present` is false.
void putFile(const std::string& path, const std::string& bytes, bool present = true);
// The saved-block readers' round trip: read hands a file of the program folder, opened as text
// through the tracked open, to the reader; written runs the writer on a fresh file there and
// returns the bytes it wrote. A file that does not open aborts.
void readText(const char* path, const std::function<void(std::FILE*)>& read);
std::string writtenText(const char* path, const std::function<void(std::FILE*)>& write);
// A file of the build's sample program folder ("" when it cannot be read).
std::string sampleFile(const std::string& path);

// The screen mapped onto a buffer of its own for the object's life: a grey palette, the pixel
// format and colour tables of the depth, the whole buffer as the clip window.
class CScreen {
public:
    CScreen(int width, int height, int bitsPerPixel);
    ~CScreen();
    CScreen(const CScreen&) = delete;
    CScreen& operator=(const CScreen&) = delete;

private:
    std::vector<uint8_t> mPixels;
};

// The editor toolkit's windows at work for the object's life (readers that show progress or ask
// questions): the headless display at 320 x 240 at 8 bits per pixel and the test font as
// gEdFont. At the end, also when a fatal stop unwinds past it, the windows left open are closed
// and the display is freed. The font lives for the process: a target calls prepare() before
// its first runInput, so that no input's release takes it.
class CToolkit {
public:
    static void prepare();
    CToolkit();
    ~CToolkit();
    CToolkit(const CToolkit&) = delete;
    CToolkit& operator=(const CToolkit&) = delete;
};

} // namespace fuzz
