// course_fuzz.cpp - fuzz target of the course readers: the input's first byte chooses the
// reader (0 mod 3 the ".pth" text data\case.pth, 1 the ".CRS" import, 2 the ".BON" import), the
// rest is the file. Error boxes are answered with Enter on the headless display. A course read
// in whole is sampled at large and non-finite times and at the time whose bits are the file's
// first four bytes (little-endian; the ".pth" first line is a comment, so a seed can carry a time
// and stay a good course): non-finite times give frame 0. A finite course is then saved, read
// again and must sample to the same poses.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "sets/course.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

void pressEnter(uint32_t, void*) {
    constexpr int ENTER_KEY = 28;
    plat::headless::injectKey(ENTER_KEY, true);
    plat::headless::injectKey(ENTER_KEY, false);
}

bool samePose(const CCourse& a, const CCourse& b, float t) {
    CVector pa(0, 0, 0), pb(0, 0, 0);
    CQuat qa{1, 0, 0, 0}, qb{1, 0, 0, 0};
    a.sample(t, pa, qa);
    b.sample(t, pb, qb);
    auto close = [](float x, float y) {
        return x == y || (x != x && y != y) || std::abs(x - y) <= 1e-4f * (1 + std::abs(x));
    };
    return close(pa.x, pb.x) && close(pa.y, pb.y) && close(pa.z, pb.z) && close(qa.w, qb.w);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    fuzz::CInput input(data, size);
    const int kind = input.u8() % 3;
    const std::string file = input.rest();
    float inputTime = 0.0f;
    if (file.size() >= sizeof inputTime) std::memcpy(&inputTime, file.data(), sizeof inputTime);
    fuzz::putFile("data/case.pth", file, kind == 0);
    fuzz::putFile("case.crs", file, kind == 1);
    fuzz::putFile("case.bon", file, kind == 2);
    fuzz::runInput([kind, inputTime] {
        plat::headless::reset();
        plat::headless::setFrameHook(pressEnter, nullptr);
        fuzz::CToolkit toolkit;
        CCourse course;
        if (kind == 0) course.load("case.pth");
        if (kind == 1 && !course.importCRS("case.crs")) return;
        if (kind == 2 && !course.importBON("case.bon")) return;
        constexpr float INF = std::numeric_limits<float>::infinity();
        const float times[] = {inputTime, 25165826.0f, -25165826.0f,
                               3.0e38f,   -3.0e38f,    std::numeric_limits<float>::quiet_NaN(),
                               INF,       -INF};
        for (float t : times) {
            CVector p(0, 0, 0);
            CQuat q{1, 0, 0, 0};
            course.sample(t, p, q);
            if (course.numFrames > 0 && !std::isfinite(t) &&
                std::memcmp(&p, &course.frames[0].position, sizeof p) != 0)
                std::abort();
        }
        // Frames far outside the float range print as "inf"; only finite courses go round.
        for (int32_t i = 0; i < course.numFrames; ++i) {
            const SCourseFrame& f = course.frames[i];
            const float v[7] = {f.position.x, f.position.y, f.position.z, f.orient.w,
                                f.orient.x,   f.orient.y,   f.orient.z};
            for (float x : v)
                if (!(x > -1e30f && x < 1e30f)) return;
        }
        course.save("back.pth");
        CCourse again;
        again.load("back.pth");
        if (again.numFrames != course.numFrames || again.loop != course.loop) std::abort();
        for (float t : {0.0f, 0.5f, 1.25f, -0.75f, 7.0f, inputTime, 25165826.0f})
            if (!samePose(course, again, t)) std::abort();
    });
    return 0;
}

// A looping ".pth" of three frames, a ".CRS" of two frames with CRLF lines, a ".BON" of one
// bone and one frame.
std::vector<std::string> fuzzSeeds() {
    const std::string crsFrame = "1,0,0\r\n0,1,0\r\n0,0,1\r\n4.5,-2,1\r\n";
    return {std::string(1, '\0') +
                "// version\n1\n// len,loop\n3,1\n// frameList: pos(x,y,z), orient(w,x,y,z)\n"
                "0,0,0, 1,0,0,0\n10,2,-1, 0.707107,0,0.707107,0\n5,5,5, 0,0,1,0\n",
            std::string(1, '\1') + "// CRS\r\n1\r\n// frames\r\n2\r\n// m\r\n" + crsFrame +
                crsFrame,
            std::string(1, '\2') +
                "// BON\n1\n// bones,frames\n1,1\n// bones\nroot\n// m\n0,0,-1\n0,1,0\n1,0,0\n"
                "1,2,3\n"};
}
