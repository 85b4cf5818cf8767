// platformcourse_test.cpp - the platform's course chooser, answered through the editor toolkit:
// choosing a course file (a name too long for the platform is refused and the chooser comes
// back), and turning a course's ends into the manual poses.
#include "tests/ui/edtools_testutil.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/strutil.h"
#include "props/platform.h"
#include "tests/support/dialogs.h"
#include "tests/support/testhome.h"

namespace {

constexpr char LONG_NAME[] = "zz_a_course_name_far_too_long_to_keep.pth";

class PlatformCourse : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        edtest::CToolkitTest::SetUp();
        testhome::writeFile("data/line.pth", "// version\n1\n// len,loop\n3,0\n"
                                             "// frameList: pos(x,y,z), orient(w,x,y,z)\n"
                                             "0,1,0, 1,0,0,0\n0,1,5, 1,0,0,0\n2,1,10, 1,0,0,0\n");
        testhome::writeFile(std::string("data/") + LONG_NAME, "");
        copyString(mPlatform.name, sizeof mPlatform.name, "Lift");
    }

    CPlatform mPlatform;
};

} // namespace

TEST_F(PlatformCourse, AChosenCourseMustFitItsName) {
    dialogs::CDialogDriver driver;
    driver.on("Select a course for platform Lift", "end|enter")
        .on("too long", "enter")
        .on("Select a course for platform Lift", "home|enter");
    EXPECT_EQ(mPlatform.chooseCourse(), 1);
    ASSERT_TRUE(driver.finished()) << driver.pending();
    EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
    EXPECT_TRUE(equalFolded(mPlatform.courseFilename, "line.pth")) << mPlatform.courseFilename;
}

TEST_F(PlatformCourse, DroppingTheCourseKeepsItsEndsAsTheManualPoses) {
    copyString(mPlatform.courseFilename, sizeof mPlatform.courseFilename, "line.pth");
    mPlatform.course.load("line.pth");
    {
        dialogs::CDialogDriver driver;
        driver.on("Change course setting for platform Lift", "down|down|enter");
        EXPECT_EQ(mPlatform.chooseCourse(), 0) << "the third row does nothing";
        ASSERT_TRUE(driver.finished()) << driver.pending();
    }
    EXPECT_STREQ(mPlatform.courseFilename, "line.pth");
    dialogs::CDialogDriver driver;
    driver.on("Change course setting for platform Lift", "down|enter");
    EXPECT_EQ(mPlatform.chooseCourse(), 1);
    ASSERT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(mPlatform.courseFilename[0], 0);
    EXPECT_EQ(mPlatform.course.numFrames, 0);
    EXPECT_FLOAT_EQ(mPlatform.startPos.y, 1.0f);
    EXPECT_FLOAT_EQ(mPlatform.startPos.z, 0.0f);
    // Time 3 x 0.9999 on a course that does not loop: the last frame but a little.
    EXPECT_NEAR(mPlatform.endPos.z, 10.0f, 1e-2f);
    EXPECT_NEAR(mPlatform.endPos.x, 2.0f, 1e-2f);
}
