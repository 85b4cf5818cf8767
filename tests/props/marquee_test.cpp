// marquee_test.cpp - the marquee: its bounds from the course, the Cursive and Ring animations,
// an empty course, a phase of 0, its stored block and extract line, and its bulbs in the game and
// in the mission editor against a golden image.
#include "tests/scene/scenerig.h"

#include <cstdio>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/mission.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "props/marquee.h"
#include "sets/course.h"
#include "tests/support/golden.h"
#include "tests/support/propworld.h"
#include "tests/support/testhome.h"

using propworld::CPropWorld;

namespace {

// Writes small course files, sets marquees up from them and checks which bulbs are lit as time
// passes. A marquee reads its course in setup(), takes its bounds from the bulbs there, and
// advances param with each step; isBulbLit() derives the pattern from param, type and phase. The
// course file must therefore exist before setup() runs. The last test draws one marquee twice, as
// in the game and as in the mission editor, and compares the picture with a stored image.
class Marquee : public CPropWorld {
protected:
    void TearDown() override {
        gSit->editing = 0;
        CPropWorld::TearDown();
        // The courses go with the test: other tests list the data folder's courses.
        for (const std::string& name : mCourses)
            std::remove(testhome::hostFile("data/" + name).c_str());
    }
    // data\<name>: bulbs along x, spacing apart, at y 1 and z 2.
    void writeCourse(const char* name, int bulbs, float spacing = 0.1f) {
        // Noted before the file is written, so it is removed even when the test stops early.
        mCourses.push_back(name);
        CCourse course;
        course.loop = 0;
        // An empty course gets no memory; its frame count of 0 keeps the loop below from touching
        // any.
        if (bulbs > 0) course.allocMemory(bulbs);
        course.numFrames = bulbs;
        for (int i = 0; i < bulbs; ++i)
            course.frames[i] = SCourseFrame{CVector(spacing * float(i), 1, 2), CQuat()};
        course.save(name);
    }
    CMarquee* marquee(const char* course, int bulbs, int32_t type, float spacing = 0.1f) {
        writeCourse(course, bulbs, spacing);
        auto* m = placeAs<CMarquee>("CMarquee", "Lights", CVector(0, 0, 0));
        copyString(m->courseName, sizeof m->courseName, course);
        m->type = type;
        m->setup();
        return m;
    }
    static int litCount(const CMarquee* m) {
        int lit = 0;
        for (int i = 0; i < m->course.numFrames; ++i) lit += m->isBulbLit(i) ? 1 : 0;
        return lit;
    }
    std::vector<std::string> mCourses; // written by this test, removed at its end
};

TEST_F(Marquee, ItsBoundsComeFromTheBulbs) {
    CMarquee* m = marquee("bulbs.pth", 50, MARQUEE_CURSIVE);
    EXPECT_FLOAT_EQ(m->boundsMin.x, 0.0f);
    // Fifty bulbs 0.1 apart: the last one is at 49 * 0.1 = 4.9.
    EXPECT_FLOAT_EQ(m->boundsMax.x, 4.9f);
    EXPECT_FLOAT_EQ(m->boundsMin.y, 1.0f);
    EXPECT_FLOAT_EQ(m->boundsMax.z, 2.0f);
}

TEST_F(Marquee, CursiveLightsFiveBulbsASecondAndStartsAgain) {
    CMarquee* m = marquee("bulbs.pth", 50, MARQUEE_CURSIVE);
    gFrameSeconds = 0.5f;
    // Two steps of 0.5 s make one second, which lights bulbs 0 to 4.
    for (int i = 0; i < 2; ++i) step(m);
    EXPECT_EQ(litCount(m), 5);
    EXPECT_TRUE(m->isBulbLit(4));
    EXPECT_FALSE(m->isBulbLit(5));
    // Twenty steps in all make 10 s, the time fifty bulbs need at five a second, so param is back
    // at 0.
    for (int i = 0; i < 18; ++i) step(m);
    EXPECT_EQ(litCount(m), 0) << "after 10 s the count starts again";
    EXPECT_FLOAT_EQ(m->param, 0.0f);
}

TEST_F(Marquee, RingDarkensEveryThirdBulbAndMovesItEachStep) {
    CMarquee* m = marquee("bulbs.pth", 9, MARQUEE_RING);
    // One second for each move of the pattern. With the default phase of 3, bulbs 0, 3 and 6 of
    // the nine start dark.
    m->totalTime = 1.0f;
    EXPECT_EQ(litCount(m), 6);
    EXPECT_FALSE(m->isBulbLit(0));
    EXPECT_FALSE(m->isBulbLit(3));
    gFrameSeconds = 0.5f;
    step(m);
    EXPECT_FALSE(m->isBulbLit(3)) << "within a step the pattern stays";
    // A full second has now passed, and the dark bulbs move down one place to 2, 5 and 8.
    step(m);
    EXPECT_TRUE(m->isBulbLit(3));
    EXPECT_FALSE(m->isBulbLit(2));
    // Two more seconds make three moves, one whole phase, so bulb 0 is dark again.
    for (int i = 0; i < 4; ++i) step(m);
    EXPECT_FALSE(m->isBulbLit(0)) << "after three steps it wraps";
    EXPECT_LT(m->param, 3.0f);
}

TEST_F(Marquee, APhaseOfZeroAndATimeOfZeroAreHarmless) {
    CMarquee* m = marquee("bulbs.pth", 9, MARQUEE_RING);
    m->phase = 0;
    m->totalTime = 0.0f;
    step(m);
    // A time of 0 counts as 0.001 s, so one frame adds 50. The wrap takes off a single phase for
    // each frame, here 1, and not as many as would fit.
    EXPECT_FLOAT_EQ(m->param, 49.0f) << "0.05 s of 0.001 s steps, less one phase";
    EXPECT_EQ(litCount(m), 0) << "a phase of 0 counts as 1: every bulb dark";
}

TEST_F(Marquee, ACourseWithoutBulbsIsNeverVisible) {
    CMarquee* m = marquee("empty.pth", 0, MARQUEE_CURSIVE);
    // The bounds start inside out and each bulb widens them; with no bulbs they stay that way, and
    // both render calls return 0.
    EXPECT_FLOAT_EQ(m->boundsMin.x, 9999.9f);
    EXPECT_FLOAT_EQ(m->boundsMax.y, -9999.9f);
    EXPECT_EQ(m->render(), 0);
    EXPECT_EQ(m->renderTransparent(), 0);
    step(m);
    EXPECT_EQ(m->param, 0.0f);
}

TEST_F(Marquee, TheBlockAndTheExtractLine) {
    CMarquee* m = marquee("bulbs.pth", 3, MARQUEE_RING);
    m->phase = 4;
    m->totalTime = 2.5f;
    auto* back = static_cast<CMarquee*>(loadBlock("CMarquee", savedText(m)));
    EXPECT_STREQ(back->courseName, "bulbs.pth");
    EXPECT_FLOAT_EQ(back->totalTime, 2.5f);
    EXPECT_EQ(back->phase, 4);
    EXPECT_EQ(back->type, MARQUEE_RING);
    const std::string path = testhome::hostFile("extract.txt");
    std::FILE* list = std::fopen(path.c_str(), "w");
    ASSERT_NE(list, nullptr);
    m->addFilesToExtractList(list);
    // Closed before reading, so that buffered text has reached the file.
    std::fclose(list);
    EXPECT_NE(testhome::readFile(path).find("DATA\\bulbs.pth\n"), std::string::npos);
}

// A camera that answers every box test with "visible".
class COpenCamera : public CMorvexCamera {
public:
    int isBoxVisible(const int32_t (*)[3]) override { return 1; }
};

TEST_F(Marquee, TheBulbsMatchTheirGoldenImage) {
    std::string texels(256 * 256, '\0');
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // A filled disc of radius 100 around (128, 128): row 29 of the middle column is inside
            // at distance 99, while row 28, at exactly 100, is outside.
            const int dx = x - 128, dy = y - 128;
            texels[size_t(y * 256 + x)] = char(dx * dx + dy * dy < 100 * 100 ? 250 : 0);
        }
    std::string palette(768, '\0');
    for (int i = 0; i < 256; ++i) {
        // Grey with the blue cut to a third: the disc's index 250 becomes (250, 250, 83), a
        // yellow.
        palette[size_t(i * 3)] = char(i);
        palette[size_t(i * 3 + 1)] = char(i);
        palette[size_t(i * 3 + 2)] = char(i / 3);
    }
    testhome::writeFile("art/SPARK.RAW", texels);
    testhome::writeFile("art/SPARK.act", palette);
    scenerig::CScreen screen(160, 120, 32);
    COpenCamera camera;
    camera.init(120);
    // Nine bulbs 0.6 apart span 4.8, so x 2.4 faces their middle, at their height of 1 and six
    // units in front of them.
    scenerig::place(camera, CVector(2.4f, 1, -4), CVector(0, 0, 0));
    camera.beginScene(0);
    CMarquee* m = marquee("bulbs.pth", 9, MARQUEE_RING, 0.6f);
    EXPECT_EQ(m->render(), 1);
    EXPECT_EQ(m->renderTransparent(), 1); // the ring: two of every three bulbs
    // The mission editor shows every bulb (the second string, a unit lower).
    m->setPosition(CVector(0, -1, 0), CVector(0, 0, 0));
    // Set between the two drawings, so a single image holds the ring pattern above and the full
    // string below.
    gSit->editing = 1;
    EXPECT_EQ(m->render(), 1);
    EXPECT_EQ(m->renderTransparent(), 1);
    camera.endScene();
    golden::expectImage("props/marquee_bulbs", 160, 120, screen.rgb());
}

} // namespace
