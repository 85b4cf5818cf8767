// gensample.cpp - generates the sample program folder: copies the files kept under
// sample/files and writes the generated files of the table below.
//
// Usage: gensample <files folder> <output folder>. The output folder is emptied first, so it
// holds exactly what this run produced. A build tool of the repository, not part of the engine.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// One generated file: its path in the program folder (forward slashes, lower case as the
// program's files are stored) and the function that makes its bytes.
struct SGeneratedFile {
    const char* path;
    std::string (*make)();
};

// The settings file: every section header, no keys, so every setting takes its default and
// the program writes its keys back at shutdown.
std::string makeSettings() {
    return "[Graphics]\n"
           "[Sound]\n"
           "[Control]\n"
           "[Debug]\n"
           "[Editor]\n";
}

// The screen palette art/vga.act: 768 bytes of red, green, blue. Index 0 is black, 1 white (the
// editors' cursor), 2..9 greys; 10..225 a 6 x 6 x 6 colour cube (the quick map searches 10..229);
// 226..247 a grey ramp; 248 white (the small font's ink); 249..255 strong primaries.
std::string makeVgaPalette() {
    std::string rgb(768, '\0');
    auto set = [&rgb](int i, int r, int g, int b) {
        rgb[size_t(i) * 3] = char(r);
        rgb[size_t(i) * 3 + 1] = char(g);
        rgb[size_t(i) * 3 + 2] = char(b);
    };
    set(1, 255, 255, 255);
    for (int i = 2; i <= 9; ++i) set(i, i * 28, i * 28, i * 28);
    for (int i = 0; i < 216; ++i) set(10 + i, (i / 36) * 51, (i / 6 % 6) * 51, (i % 6) * 51);
    for (int i = 226; i <= 247; ++i) set(i, (i - 225) * 11, (i - 225) * 11, (i - 225) * 11);
    set(248, 255, 255, 255);
    const int primaries[7][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0},
                                 {0, 255, 255}, {255, 0, 255}, {255, 128, 0}};
    for (int i = 0; i < 7; ++i) set(249 + i, primaries[i][0], primaries[i][1], primaries[i][2]);
    return rgb;
}

const SGeneratedFile GENERATED_FILES[] = {
    {"system/grimholt.ini", makeSettings},
    {"art/vga.act", makeVgaPalette},
};

// Folders the program writes into that start empty (fog: the cached quick colour map).
const char* const EMPTY_FOLDERS[] = {"fog"};

bool writeFile(const fs::path& path, const std::string& bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "gensample: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gensample <files folder> <output folder>\n");
        return 2;
    }
    const fs::path files = argv[1];
    const fs::path out = argv[2];
    std::error_code error;
    fs::remove_all(out, error);
    if (error) {
        std::fprintf(stderr, "gensample: cannot clear %s: %s\n", out.c_str(),
                     error.message().c_str());
        return 1;
    }
    fs::create_directories(out, error);
    if (error) {
        std::fprintf(stderr, "gensample: cannot create %s: %s\n", out.c_str(),
                     error.message().c_str());
        return 1;
    }

    if (fs::is_directory(files)) {
        fs::copy(files, out, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
                 error);
        if (error) {
            std::fprintf(stderr, "gensample: cannot copy %s: %s\n", files.c_str(),
                         error.message().c_str());
            return 1;
        }
    }

    for (const SGeneratedFile& file : GENERATED_FILES)
        if (!writeFile(out / file.path, file.make())) return 1;
    for (const char* folder : EMPTY_FOLDERS) {
        fs::create_directories(out / folder, error);
        if (error) {
            std::fprintf(stderr, "gensample: cannot create %s: %s\n", (out / folder).c_str(),
                         error.message().c_str());
            return 1;
        }
    }
    return 0;
}
