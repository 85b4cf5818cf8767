// testend.h - shared test support: drops run when a test ends. What a shared helper sets up on a
// test's behalf (the toolkit's font, a display) it registers here, and it is gone before the
// next test of the program.
//
// Header only and free of GoogleTest, so that a benchmark may include it: every test program
// runs the drops at the end of each test (tests/support/testend.cpp); a program that runs no
// tests (a benchmark) never runs them. Main thread only.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace testend {

// The drops registered since the last test ended.
inline std::vector<std::function<void()>>& registeredDrops() {
    static std::vector<std::function<void()>> drops;
    return drops;
}

// Runs `drop` once when the test running now has ended (after its TearDown).
inline void dropAfterThisTest(std::function<void()> drop) {
    registeredDrops().push_back(std::move(drop));
}

// Runs the drops registered so far, latest first, and forgets them.
inline void runDrops() {
    std::vector<std::function<void()>> drops;
    drops.swap(registeredDrops());
    for (auto it = drops.rbegin(); it != drops.rend(); ++it) (*it)();
}

} // namespace testend
