// course_test.cpp - courses: sampling at the ends, across the wrap and at tiny fractions; the
// ".pth" text written, read and written again byte for byte (CRLF read as LF); the ".CRS" and
// ".BON" imports with their error boxes; the fatal stops, each in a child process.
#include "tests/support/textdamage.h"
#include "tests/ui/edtools_testutil.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <string>

#include "foundation/fileio.h"
#include "sets/course.h"
#include "tests/support/fatalchild.h"
#include "tests/support/testhome.h"

namespace {

using testing::HasSubstr;

// A course of n frames: frame i at (10 i, i, -i), turned by 0.1 i about the vertical axis.
void makeCourse(CCourse& c, int32_t n, int32_t loop) {
    c.allocMemory(n);
    c.loop = loop;
    for (int32_t i = 0; i < n; ++i) {
        c.frames[i].position = CVector(10.0f * float(i), float(i), float(-i));
        c.frames[i].orient.setRotationY(0.1f * float(i));
    }
}

bool near(const CVector& a, const CVector& b) {
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f &&
           std::fabs(a.z - b.z) < 1e-4f;
}

TEST(CourseSample, EndsWrapAndFractions) {
    CCourse looping, held, single, three;
    makeCourse(looping, 4, 1);
    makeCourse(three, 3, 1);
    makeCourse(held, 4, 0);
    makeCourse(single, 1, 1);
    const struct {
        const CCourse* course;
        float t;
        CVector position; // expected
        bool exact;       // a frame's pose unchanged
    } cases[] = {
        {&looping, 4.0f, {0, 0, 0}, true},           // t = n gives frame 0
        {&looping, 9.0f, {10, 1, -1}, true},         // two turns and one frame
        {&looping, -0.5f, {15, 1.5f, -1.5f}, false}, // halfway between frames n - 1 and 0
        {&looping, -4.0f, {0, 0, 0}, true},
        {&looping, 2.25f, {22.5f, 2.25f, -2.25f}, false},
        {&held, 7.5f, {30, 3, -3}, true}, // beyond the end: the last frame
        {&held, -2.0f, {0, 0, 0}, true},  // below 0: the first
        {&held, 3.0f, {30, 3, -3}, true},
        {&held, 1.0005f, {10, 1, -1}, true}, // a fraction of 0.001 or less: the earlier frame
        {&held, 2.0009f, {20, 2, -2}, true},
        {&single, 0.7f, {0, 0, 0}, true}, // one frame looping: always that frame
        {&single, -3.3f, {0, 0, 0}, true},
        // Far from 0, where single precision no longer holds the wrapped time, and times that
        // are not finite (frame 0).
        {&three, 25165826.0f, {20, 2, -2}, true},
        {&three, -25165826.0f, {10, 1, -1}, true},
        {&three, 3.0e38f, {three.frames[int(std::fmod(double(3.0e38f), 3.0))].position}, true},
        {&three, NAN, {0, 0, 0}, true},
        {&three, INFINITY, {0, 0, 0}, true},
        {&three, -INFINITY, {0, 0, 0}, true},
        {&held, NAN, {0, 0, 0}, true},
        {&held, INFINITY, {0, 0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "t = " << c.t << " loop " << c.course->loop);
        CVector p;
        CQuat q;
        c.course->sample(c.t, p, q);
        EXPECT_TRUE(near(p, c.position)) << p.x << "," << p.y << "," << p.z;
        if (c.exact) {
            // Exactly one frame's pose, bit for bit.
            bool found = false;
            for (int32_t i = 0; i < c.course->numFrames; ++i) {
                const SCourseFrame& f = c.course->frames[i];
                found = found || (f.position.x == p.x && f.position.y == p.y &&
                                  f.position.z == p.z && f.orient.w == q.w && f.orient.y == q.y);
            }
            EXPECT_TRUE(found);
        }
    }
    // The halfway orientation across the wrap is halfway between 0.3 and 0 about the vertical.
    CVector p, angles;
    looping.getPosition(-0.5f, p, angles);
    EXPECT_NEAR(angles.y, 0.15f, 1e-4f);
    EXPECT_NEAR(angles.x, 0.0f, 1e-5f);
}

class CourseFiles : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
    }
    static std::string lastError() { return gEdToolsState.messages[eEdError]; }
};

TEST_F(CourseFiles, SaveLoadSaveGivesTheSameBytesAndCrlfReadsAsLf) {
    CCourse a;
    makeCourse(a, 5, 0);
    a.frames[2].position.x = 1.0f / 3.0f;
    a.save("first.pth");
    const std::string first = testhome::readFile("data/first.pth");
    EXPECT_THAT(first, testing::StartsWith("// version\n1\n// len,loop\n5,0\n// frameList: "
                                           "pos(x,y,z), orient(w,x,y,z)\n0,0,0, 1,0,0,0\n"));
    CCourse b;
    b.load("first.pth");
    EXPECT_EQ(b.numFrames, 5);
    EXPECT_EQ(b.loop, 0);
    b.save("second.pth");
    EXPECT_EQ(testhome::readFile("data/second.pth"), first);

    const std::string crlf = textdamage::withCrlf(first);
    testhome::writeFile("data/crlf.pth", crlf);
    CCourse c;
    c.load("crlf.pth");
    c.save("third.pth");
    EXPECT_EQ(testhome::readFile("data/third.pth"), first);
}

TEST_F(CourseFiles, AFailedSaveKeepsTheOldFile) {
    testhome::writeFile("data/old.pth", "old");
    setWriteFailure("old.pth.tmp", 10);
    CCourse a;
    makeCourse(a, 3, 1);
    script({{3, "key 28"}});
    a.save("old.pth");
    setWriteFailure(nullptr, 0);
    EXPECT_EQ(lastError(), "Can't create data\\old.pth");
    EXPECT_EQ(testhome::readFile("data/old.pth"), "old");
}

// A ".CRS" text of n frames: frame i turned by 0.2 i about y (axes written unnormalised, scaled
// by 2) at (i, 2 i, 3 i).
std::string crsText(int n, const std::string& eol = "\n") {
    std::string s = "// CRS" + eol + "1" + eol + "// frames" + eol + std::to_string(n) + eol +
                    "// matrices" + eol;
    char line[128];
    for (int i = 0; i < n; ++i) {
        const float a = 0.2f * float(i), c = 2.0f * std::cos(a), sn = 2.0f * std::sin(a);
        std::snprintf(line, sizeof line, "%f,%f,%f%s", c, 0.0, -sn, eol.c_str());
        s += line;
        std::snprintf(line, sizeof line, "%f,%f,%f%s", 0.0, 2.0, 0.0, eol.c_str());
        s += line;
        std::snprintf(line, sizeof line, "%f,%f,%f%s", sn, 0.0, c, eol.c_str());
        s += line;
        std::snprintf(line, sizeof line, "%d,%d,%d%s", i, 2 * i, 3 * i, eol.c_str());
        s += line;
    }
    return s;
}

TEST_F(CourseFiles, ImportsReadTheMatrixFrames) {
    testhome::writeFile("path.crs", crsText(3, "\r\n"));
    std::string bon = "// BON\n1\n// bones,frames\n1,2\n// bones\nroot\n// matrices\n";
    bon += crsText(2).substr(crsText(0).size());
    testhome::writeFile("bone.bon", bon);
    CCourse c;
    ASSERT_EQ(c.importCRS("path.crs"), 1);
    ASSERT_EQ(c.numFrames, 3);
    EXPECT_TRUE(near(c.frames[2].position, CVector(2, 4, 6)));
    CVector p, angles;
    c.getPosition(2.0f, p, angles);
    EXPECT_NEAR(angles.y, 0.4f, 1e-4f); // the rotation re-orthonormalised, scale dropped
    EXPECT_NEAR(std::hypot(std::hypot(c.frames[1].orient.w, c.frames[1].orient.x),
                           std::hypot(c.frames[1].orient.y, c.frames[1].orient.z)),
                1.0f, 1e-5f);
    ASSERT_EQ(c.importBON("bone.bon"), 1);
    EXPECT_EQ(c.numFrames, 2);
}

TEST_F(CourseFiles, RefusedImportsLeaveTheCourse) {
    testhome::writeFile("two.bon", "// BON\n1\n// bones,frames\n2,1\n");
    CCourse c;
    makeCourse(c, 4, 1);
    script({{3, "key 28"}, {10, "key 28"}});
    EXPECT_EQ(c.importBON("two.bon"), 0);
    EXPECT_EQ(lastError(), "two.bon contains 2 nodes - must only contain 1!");
    EXPECT_EQ(c.importCRS("missing.crs"), 0);
    EXPECT_EQ(lastError(), "Can't open missing.crs");
    EXPECT_EQ(c.numFrames, 4);
    EXPECT_TRUE(near(c.frames[3].position, CVector(30, 3, -3)));
}

TEST_F(CourseFiles, FatalStops) {
    testhome::writeFile("short.crs", "// CRS\n1\n// frames\n1\n// m\n1,0,0\n0,1,0\n0,0,1\n1,2\n");
    testhome::writeFile("big.crs", "// CRS\n1\n// frames\n2000000000\n// m\n1,0,0\n");
    testhome::writeFile("data/neg.pth", "// v\n1\n// len,loop\n-3,1\n// f\n");
    testhome::writeFile("data/big.pth", "// v\n1\n// len,loop\n9,1\n// f\n0,0,0, 1,0,0,0\n");
    // A good course beside the data folder: a name that leaves the folder is a missing course.
    testhome::writeFile("outside.pth", "// v\n1\n// len,loop\n1,1\n// f\n0,0,0, 1,0,0,0\n");
    const struct {
        std::function<void(CCourse&)> run;
        const char* text;
    } cases[] = {
        {[](CCourse& c) { c.load("none.pth"); }, "CCourse::load - can't open data\\none.pth"},
        {[](CCourse& c) { c.load("..\\outside.pth"); },
         "CCourse::load - can't open data\\..\\outside.pth"},
        {[](CCourse& c) { c.importCRS("short.crs"); },
         "CCourse::importMatrices - file is corrupt on frame 0!"},
        {[](CCourse& c) { c.importCRS("big.crs"); }, "CCourse::import - big.crs is corrupt"},
        {[](CCourse& c) { c.load("neg.pth"); }, "CCourse::load - data\\neg.pth is corrupt"},
        {[](CCourse& c) { c.load("big.pth"); }, "CCourse::load - data\\big.pth is corrupt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_THAT(testhome::fatalTextOf([&] {
                        CCourse course;
                        c.run(course);
                    }),
                    HasSubstr(c.text));
    }
}

} // namespace
