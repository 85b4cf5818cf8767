// setfixture.h - shared by the set editor tests on the toolkit's screen: the fixture that starts
// each test from an empty program folder and a set without lights or cameras.
#pragma once

#include "tests/ui/edtools_testutil.h"

#include "sets/set.h"
#include "tests/support/testhome.h"

namespace setedtest {

// The toolkit's screen (edtest::CToolkitTest) over an empty program folder, the set's lights
// reset and its light and camera counts 0. A fixture deriving from it calls this SetUp first.
class CSetEditorTest : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        gSet.resetLights();
        gSet.cameraCount = gSet.lightCount = 0;
    }
};

} // namespace setedtest
