// movie_fuzz.cpp - fuzz target of the movie decoder: each input is a movie file, opened as the
// opening movie would be and decoded for up to 12 frames at its own size and scaled.
#include <cstdint>
#include <string>

#include "platform/moviedecoder.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/testhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::putFile("video/fuzz.avi", std::string(reinterpret_cast<const char*>(data), size));
    static const std::string path = testhome::hostFile("video/fuzz.avi");
    fuzz::runInput([] {
        plat::CMovieDecoder movie;
        if (!movie.open(path.c_str())) return;
        for (int frame = 0; frame < 12; ++frame) {
            if (frame == 4) movie.setOutputSize(33, 17);
            const uint32_t* pixels = nullptr;
            double seconds = 0;
            if (movie.nextFrame(&pixels, &seconds) != plat::CMovieDecoder::eFrameReady) break;
            uint32_t sum = 0;
            for (int i = 0; i < movie.outputWidth() * movie.outputHeight(); ++i) sum += pixels[i];
            (void)sum;
        }
        movie.close();
    });
    return 0;
}

// The sample folder has no movie: two short ones are made with ffmpeg, as the opening movie
// would be encoded.
std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    testhome::CTempFolder folder;
    const struct {
        const char* name;
        const char* codec;
    } movies[] = {{"a.avi", "mjpeg"}, {"b.avi", "mpeg4"}};
    for (const auto& m : movies) {
        const std::string path = folder.file(m.name);
        if (testhome::ffmpegGenerate("testsrc=size=32x24:rate=10:duration=0.5",
                                     {"-c:v", m.codec, path}))
            seeds.push_back(testhome::readFile(path));
    }
    return seeds;
}
