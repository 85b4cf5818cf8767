// scriptfixture.h - shared by the script's tests: the editor toolkit's headless display (so that
// the script's boxes can be answered) with the script's test mission around each test.
#pragma once

#include "tests/actors/scripttest.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_testutil.h"

namespace scripttest {

class CScriptFixture : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        edtest::CToolkitTest::SetUp();
        mWorld = new CScriptWorld();
    }
    void TearDown() override {
        delete mWorld;
        gGame->letterboxMode = 0;
        gNetGame.role = 0;
        edtest::CToolkitTest::TearDown();
    }
    static int counter(const char* name) { return gEventList.getCounter(name); }
    CScriptWorld* mWorld = nullptr;
};

} // namespace scripttest
