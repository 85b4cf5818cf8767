// podwriter.cpp - enemy.pod for the sample folder, built by the archive writer with the
// generator's own user name and a fixed build time, so every build writes the same bytes.
#include "sample/podwriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "foundation/podbuild.h"

namespace fs = std::filesystem;

namespace {

// 2024-01-01 00:00:00 UTC: the member's time and the build's.
constexpr int32_t SAMPLE_TIME = 1704067200;
constexpr const char* SAMPLE_USER = "gensample";

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "gensample: enemy.pod: %s\n", what.c_str());
    std::exit(1);
}

// A folder of this run's own under the system's temporary folder, removed at the end.
class CWorkFolder {
public:
    CWorkFolder() {
        std::error_code error;
        const fs::path base = fs::temp_directory_path(error);
        if (error) fail("no temporary folder: " + error.message());
        std::string pattern = (base / "gensample-XXXXXX").string();
        if (!mkdtemp(pattern.data())) fail("cannot make a temporary folder under " + base.string());
        mPath = pattern;
    }
    ~CWorkFolder() {
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    CWorkFolder(const CWorkFolder&) = delete;
    CWorkFolder& operator=(const CWorkFolder&) = delete;
    const fs::path& path() const { return mPath; }

private:
    fs::path mPath;
};

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

void addEnemyPod(SampleFiles& files) {
    const std::string text = "Grimholt sample archive.\n"
                             "Its presence marks a complete installation: the program ends\n"
                             "without the exit screen.\n";
    CWorkFolder work;
    const fs::path source = work.path() / "enemy.txt";
    {
        std::ofstream out(source, std::ios::binary);
        out << text;
        if (!out.flush()) fail("cannot write " + source.string());
    }

    SPodBuildInput input;
    input.members.push_back({"ENEMY.TXT", source.string(), int32_t(text.size()), SAMPLE_TIME});
    input.volumeName = "Grimholt sample";
    input.userName = SAMPLE_USER;
    input.buildTime = SAMPLE_TIME;
    input.target = (work.path() / "enemy.pod").string();
    const SPodBuildResult result = writePod2Archive(input, hostPodBuildIo(), nullptr);
    if (result.error != ePodBuildDone) fail("the archive writer failed on " + result.file);
    addSampleFile(files, "enemy.pod", readWhole(input.target));
}
