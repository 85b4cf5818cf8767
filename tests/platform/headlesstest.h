// headlesstest.h - shared by the host layer tests: a fixture on the headless backend, reset
// before and after each test (plat::headless::reset), and the message queue drained.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless.h"
#include "platform/platform.h"

class CHeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat::isHeadless());
        plat::headless::reset();
    }
    void TearDown() override { plat::headless::reset(); }

    // Every message waiting in the queue, oldest first; the queue is empty afterwards.
    static std::vector<plat::SMessage> drain() {
        std::vector<plat::SMessage> out;
        plat::SMessage m;
        while (plat::peekMessage(m)) out.push_back(m);
        return out;
    }
};
