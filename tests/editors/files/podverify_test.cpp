// podverify_test.cpp - the archive checks in the editor toolkit's windows: the progress window
// over the members of a "POD2" archive and the list of the failing ones (golden image), the
// status line alone for a first-version archive, and writePodCrc's status line.
#include "tests/ui/edtools_testutil.h"

#include <string>

#include "foundation/podfile.h"
#include "foundation/podpatch.h"
#include "tests/foundation/podfile_testwriter.h"

namespace {

using edtest::CToolkitTest;

std::vector<podwriter::SMember> members() {
    std::vector<podwriter::SMember> out;
    for (int i = 0; i < 12; ++i)
        out.push_back({"ART\\TEX" + std::to_string(10 + i) + ".RAW",
                       std::string(size_t(2000 + 100 * i), char('a' + i)), 900000000 + i});
    return out;
}

class PodWindows : public CToolkitTest {
protected:
    void SetUp() override {
        CToolkitTest::SetUp();
        gEdToolsState.messages[eEdStatus][0] = 0;
    }
};

TEST_F(PodWindows, AChangedMemberShowsTheProgressThenTheFailureList) {
    std::string bytes = podwriter::buildPod2(members());
    bytes[bytes.find(std::string(2300, 'd')) + 7] ^= 1; // a byte of ART\TEX13.RAW
    testhome::writeFile("v2.pod", bytes);
    CPodFile pod;
    ASSERT_EQ(pod.openPodFile("v2.pod"), 1);
    script({{30, "key 1"}});
    EXPECT_EQ(pod.verifyPodCrc(), 0);
    // The progress window presented once per new percentage, then the list waited for Escape.
    EXPECT_GT(framesShown(), 12 + 3);
    EXPECT_STREQ(gEdToolsState.messages[eEdStatus], ""); // no whole-file check
    EXPECT_EQ(gEdToolsState.windowCount, 0);
    expectShown("podcheck_failures", 210, 200, 430, 280);
}

TEST_F(PodWindows, AFirstVersionShowsOnlyTheStatusLine) {
    testhome::writeFile("v1.pod", podwriter::buildPod1(members()));
    CPodFile pod;
    ASSERT_EQ(pod.openPodFile("v1.pod"), 1);
    EXPECT_EQ(pod.verifyPodCrc(), 1);
    EXPECT_EQ(framesShown(), 1);
    EXPECT_EQ(std::string(gEdToolsState.messages[eEdStatus]),
              "Verifying CRC for " + std::string(pod.path) + "...");
    EXPECT_EQ(verifyPodFile("missing.pod"), 0);

    testhome::writeFile("v2.pod", podwriter::buildPod2(members()));
    EXPECT_EQ(writePodCrc("v2.pod"), 1);
    EXPECT_STREQ(gEdToolsState.messages[eEdStatus], "Computing CRC over entire pod: v2.pod...");
    EXPECT_EQ(verifyPodFile("v2.pod"), 1);
    EXPECT_EQ(gEdToolsState.windowCount, 0);
}

} // namespace
